#pragma once

#include "Platform/Files/FileIo.h"

#include <cerrno>
#include <optional>

namespace Velto::Platform::Sim {

/// The real file system with two faults to order: the next append's open
/// fails with a given errno, or its write stops after a given number of
/// bytes (as a full disk would).
class FaultyFileIo final : public PosixFileIo {
public:
    void failNextOpen(int error) { m_openErrno = error; }
    void shortWriteNext(qint64 bytes) { m_shortAfter = bytes; }

protected:
    int openForAppend(const QByteArray &path) override
    {
        if (m_openErrno) {
            errno = *m_openErrno;
            m_openErrno.reset();
            return -1;
        }
        return PosixFileIo::openForAppend(path);
    }
    ssize_t writeSome(int fd, const char *data, size_t size) override
    {
        if (!m_shortAfter)
            return PosixFileIo::writeSome(fd, data, size);
        const qint64 allowed = *m_shortAfter;
        if (allowed <= 0) {
            m_shortAfter.reset();
            errno = ENOSPC;
            return -1;
        }
        const size_t n = std::min<size_t>(size, size_t(allowed));
        const ssize_t written = PosixFileIo::writeSome(fd, data, n);
        if (written > 0)
            *m_shortAfter -= written;
        return written;
    }

private:
    std::optional<int> m_openErrno;
    std::optional<qint64> m_shortAfter;
};

} // namespace Velto::Platform::Sim
