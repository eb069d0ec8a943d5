#include "Features/Update/UpdateReceipt.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace Velto {

QString UpdateReceipt::url(const Platform::Paths &paths)
{
    return file(paths.dataDir);
}

QString UpdateReceipt::file(const QString &dataDir)
{
    return dataDir + QStringLiteral("/updated-to");
}

std::optional<QString> UpdateReceipt::take(const Platform::Paths &paths)
{
    return take(url(paths));
}

std::optional<QString> UpdateReceipt::take(const QString &path)
{
    if (QFileInfo(path).isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    file.remove();
    // Invalid UTF-8 becomes U+FFFD, which is not numeric, so it is refused.
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty() || text.size() > 31)
        return std::nullopt;
    for (const QChar c : text) {
        // ASCII digits only: other scripts' digits are numbers to Unicode too.
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return std::nullopt;
    }
    return text;
}

} // namespace Velto
