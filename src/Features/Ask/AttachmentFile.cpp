/*
 * Reads a file into memory through one descriptor: open it, check its type, then read chunks until
 * the end or one byte past the limit. Once the file is open, each return is preceded by a close.
 */
#include "Features/Ask/AttachmentFile.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Velto {

AttachmentFile AttachmentFile::read(const QString &path, qint64 limit)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so opening a FIFO without a writer returns at once.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {Kind::unreadable, {}};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {Kind::unreadable, {}};
    }
    // The extra byte tells a file of exactly `limit` bytes from a longer one: with a limit of 10,
    // reading stops at 11 bytes, and 11 > 10 gives tooLarge.
    const qint64 cap = limit + 1;
    QByteArray bytes;
    bytes.reserve(qsizetype(std::clamp<qint64>(info.st_size, 0, cap)));
    char chunk[64 * 1024];
    while (bytes.size() < cap) {
        const ssize_t n = ::read(fd, chunk, size_t(std::min<qint64>(qint64(sizeof chunk), cap - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return {Kind::unreadable, {}};
        }
        if (n == 0)
            break;
        bytes.append(chunk, qsizetype(n));
    }
    ::close(fd);
    if (bytes.size() > limit)
        return {Kind::tooLarge, {}};
    return {Kind::read, bytes};
}

} // namespace Velto
