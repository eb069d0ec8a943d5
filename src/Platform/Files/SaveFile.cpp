#include "Platform/Files/SaveFile.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Velto::Platform {

namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

std::optional<QString> saveFile(const QString &path, const QByteArray &bytes, FileAccess access)
{
    return saveFile(
        path,
        [&bytes](QIODevice &out) -> std::optional<QString> {
            if (out.write(bytes) != bytes.size())
                return out.errorString();
            return std::nullopt;
        },
        access);
}

std::optional<QString> saveFile(const QString &path, const std::function<std::optional<QString>(QIODevice &)> &write,
                                FileAccess access)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (access == FileAccess::ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    std::optional<QString> failure = write(file);
    // Qt 6.4's commit() pushes out its buffer without checking the result
    // and then renames whatever reached the disk (often nothing) over the
    // good file. Flush and sync here, where a failure can still cancel.
    if (!failure && (!file.flush() || file.error() != QFileDevice::NoError))
        failure = file.errorString();
    if (!failure && ::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        failure = errnoText(errno);
    if (failure) {
        file.cancelWriting();
        return failure->isEmpty() ? QStringLiteral("Unknown error") : *failure;
    }
    if (!file.commit())
        return file.errorString();
    if (access == FileAccess::ownerOnly)
        ::chmod(QFile::encodeName(path).constData(), 0600);
    return std::nullopt;
}

bool isDiskFull(const QString &failure)
{
    // A file that may grow no further (EFBIG) is out of room just the same.
    for (const int error : {ENOSPC, EDQUOT, EFBIG})
        if (failure.contains(errnoText(error)))
            return true;
    return false;
}

} // namespace Velto::Platform
