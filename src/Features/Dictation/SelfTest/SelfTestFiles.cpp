/*
 * Writes bytes to a file only after checking what was actually opened.
 */
#include "Features/Dictation/SelfTest/SelfTestFiles.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velto::SelfTestFiles {

bool writeOwn(const QString &path, const QByteArray &bytes, bool append)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    // The checks run on the open descriptor and come before the truncation, so a file that fails
    // them keeps its content; that is why O_TRUNC is not among the flags.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()
              && (append || ::ftruncate(fd, 0) == 0);
    qsizetype done = 0;
    // A write may be partial: after 4 of 10 bytes the next starts at offset 4.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        ok = n > 0;
        done += ok ? n : 0;
    }
    ::close(fd);
    return ok;
}

} // namespace Velto::SelfTestFiles
