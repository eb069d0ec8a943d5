#pragma once

// A folder on a small file system of its own, to fill up. As root, the test
// process moves into a private mount namespace before main (while it still
// has one thread, so every thread sees the same mounts) and mounts a tmpfs
// there that vanishes with the process. Without that right, the process's
// file size limit stands in for the full disk: writes past a few bytes fail
// as they would with no space left.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Velto::Testing {

namespace detail {
inline const bool privateMounts = [] {
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();
} // namespace detail

class SmallDisk {
public:
    /// Mounts `bytes` of tmpfs on `folder` (made if missing) when it can.
    explicit SmallDisk(const QString &folder, qint64 bytes = 512 * 1024) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (detail::privateMounts) {
            const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
            m_mounted = ::mount("velto-test", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData())
                        == 0;
        }
    }
    ~SmallDisk()
    {
        release();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    /// A real small file system; false: the file size limit stands in.
    bool mounted() const { return m_mounted; }
    /// How the disk is made full, for the test's record.
    const char *how() const { return m_mounted ? "a full tmpfs" : "the file size limit"; }

    /// Takes every free byte.
    void fill()
    {
        if (m_mounted) {
            const int fd =
                ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            const QByteArray block(4096, 'x');
            for (qsizetype size = block.size(); size > 0; size /= 2)
                while (::write(fd, block.constData(), size_t(size)) == ssize_t(size)) {
                }
            ::close(fd);
            return;
        }
        if (m_limited)
            return;
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit tight{16, m_saved.rlim_max};
        m_limited = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    /// Gives the space back.
    void release()
    {
        if (m_mounted)
            ::unlink(QFile::encodeName(filler()).constData());
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
            m_limited = false;
        }
    }

private:
    QString filler() const { return m_folder + QStringLiteral("/.filler"); }

    QString m_folder;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_saved{};
};

} // namespace Velto::Testing
