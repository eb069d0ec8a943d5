#include "Platform/Files/PrivateFolder.h"

#include <QtCore/QDir>

namespace Velto::Platform {

std::unique_ptr<QTemporaryDir> makePrivateFolder(const QString &prefix, QString parent)
{
    if (parent.isEmpty())
        parent = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (parent.isEmpty() || !QDir(parent).exists())
        parent = QDir::tempPath();
    // QTemporaryDir makes its folder with mode 0700 and a name nobody chose.
    auto dir = std::make_unique<QTemporaryDir>(parent + u'/' + prefix + QStringLiteral("-XXXXXX"));
    return dir->isValid() ? std::move(dir) : nullptr;
}

} // namespace Velto::Platform
