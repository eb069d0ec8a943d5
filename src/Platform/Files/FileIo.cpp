/*
 * Appends to, reads, replaces and removes files, partly with POSIX calls and partly through Qt.
 * append() goes through the virtual openForAppend() and writeSome(), so a subclass can make either
 * step fail, while replaceAtomically() hands its work to saveFile(). Nothing is kept between
 * calls, and failures show in the returned value, except in remove(), which drops them.
 */
#include "Platform/Files/FileIo.h"

#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velto::Platform {

int PosixFileIo::openForAppend(const QByteArray &path)
{
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

ssize_t PosixFileIo::writeSome(int fd, const char *data, size_t size)
{
    return ::write(fd, data, size);
}

AppendResult PosixFileIo::append(const QString &path, const QByteArray &bytes)
{
    AppendResult result;
    result.total = bytes.size();
    QDir().mkpath(QFileInfo(path).path());
    const int fd = openForAppend(QFile::encodeName(path));
    if (fd < 0) {
        // An openErrno of 0 means the file was opened, so a failed open must never report 0.
        result.openErrno = errno ? errno : EIO;
        return result;
    }
    struct stat before {};
    // Without a known size there is no cut later: st_size would still be 0, and truncating to it
    // would wipe the file.
    const bool sized = ::fstat(fd, &before) == 0;
    while (result.written < result.total) {
        const ssize_t n = writeSome(fd, bytes.constData() + result.written, size_t(result.total - result.written));
        if (n <= 0)
            break;
        result.written += n;
    }
    // A partial line would swallow the next good one; take it back out.
    if (result.written < result.total && result.written > 0 && sized) {
        // With 100 bytes before and 25 of 40 written, this cuts 125 back to 100. The result still
        // says 25 written, so complete() stays false.
        if (::ftruncate(fd, before.st_size) != 0) {
            // Could not cut it: end the partial line so the next one stands alone.
            const char lf = '\n';
            (void)writeSome(fd, &lf, 1);
        }
    }
    ::close(fd);
    return result;
}

std::optional<QByteArray> PosixFileIo::readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    // readAll() also returns what it got before an error; only the error state tells a partial
    // read from a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

TailRead PosixFileIo::readTail(const QString &path, qint64 max)
{
    TailRead out;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        out.size = st.st_size;
        // A size of 1000 and a max of 300 start at 700; a max above the size starts at 0.
        const qint64 from = std::max<qint64>(0, out.size - max);
        if (::lseek(fd, off_t(from), SEEK_SET) == off_t(from)) {
            QByteArray buffer(out.size - from, Qt::Uninitialized);
            qint64 got = 0;
            while (got < buffer.size()) {
                const ssize_t n = ::read(fd, buffer.data() + got, size_t(buffer.size() - got));
                if (n <= 0)
                    break;
                got += n;
            }
            // The file may have shrunk since fstat, so the part of the buffer never filled is
            // dropped.
            buffer.truncate(got);
            out.bytes = std::move(buffer);
        }
    }
    ::close(fd);
    return out;
}

std::optional<QString> PosixFileIo::replaceAtomically(const QString &path, const QByteArray &bytes)
{
    return saveFile(path, bytes, FileAccess::ownerOnly);
}

void PosixFileIo::remove(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace Velto::Platform
