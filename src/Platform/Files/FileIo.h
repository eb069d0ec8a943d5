#pragma once

// The dictation folder's files: lines appended with POSIX calls (so a failed
// open's errno can be logged), whole-file and tail reads, and atomic
// replacement, every file created or replaced with mode 0600.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <sys/types.h>

namespace Velto::Platform {

/// What one append did.
struct AppendResult {
    int openErrno = 0;  ///< the open's errno; 0 when the file was opened
    qint64 written = 0; ///< bytes written before the first call that wrote nothing or failed
    qint64 total = 0;   ///< bytes asked for
    bool opened() const { return openErrno == 0; }
    bool complete() const { return opened() && written == total; }
};

/// The last bytes of a file and its size.
struct TailRead {
    qint64 size = 0;
    QByteArray bytes; ///< empty when the file is missing, empty or unreadable
};

class FileIo {
public:
    virtual ~FileIo() = default;

    /// Creates the parent folders (failure ignored), opens with write-only,
    /// append and create (mode 0600), writes in a loop and closes. A short
    /// write is cut back to the file's size before it, so the next line does
    /// not join a partial one.
    virtual AppendResult append(const QString &path, const QByteArray &bytes) = 0;
    /// The whole file, or nullopt when it can't be read.
    virtual std::optional<QByteArray> readAll(const QString &path) = 0;
    /// The file's size and its last `max` bytes.
    virtual TailRead readTail(const QString &path, qint64 max) = 0;
    /// Writes a temporary file beside `path`, renames it over `path` and sets
    /// 0600. Returns the failure's description, nullopt on success.
    virtual std::optional<QString> replaceAtomically(const QString &path, const QByteArray &bytes) = 0;
    /// Removes the file; failures (a missing file included) are ignored.
    virtual void remove(const QString &path) = 0;
};

/// The real file system.
class PosixFileIo : public FileIo {
public:
    AppendResult append(const QString &path, const QByteArray &bytes) override;
    std::optional<QByteArray> readAll(const QString &path) override;
    TailRead readTail(const QString &path, qint64 max) override;
    std::optional<QString> replaceAtomically(const QString &path, const QByteArray &bytes) override;
    void remove(const QString &path) override;

protected:
    /// open(2) for append; -1 with errno set on failure. Doubles override it.
    virtual int openForAppend(const QByteArray &path);
    /// One write(2) call.
    virtual ssize_t writeSome(int fd, const char *data, size_t size);
};

} // namespace Velto::Platform
