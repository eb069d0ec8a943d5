#pragma once

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>

namespace Velto {

namespace Platform {
class LogWriter;
}

/// The timestamped dictation log: one file, written by whatever it is handed
/// to. append() returns at once and never fails; the line reaches the file
/// later, on the file's writer thread. Lines look like
/// "2026-01-15 09:00:00.123 text" (local time, 24-hour clock, whatever the
/// user's locale). A file past 5,000,000 bytes moves to "<name>.1.log" before
/// the next line. The log records timings and verdicts, never the words said.
///
/// The app makes one, on its DictationFiles' log(), and passes it to each
/// part that writes it; a test makes its own on a folder of its own. Safe to
/// append to from any thread.
class DictationLog {
public:
    static constexpr qint64 limitBytes = 5'000'000;

    explicit DictationLog(QString file);
    ~DictationLog(); ///< Writes what is queued, then stops.

    DictationLog(const DictationLog &) = delete;
    DictationLog &operator=(const DictationLog &) = delete;

    /// Queues "<stamp> <text>". The file and its folder are made with the
    /// first line.
    void append(const QString &text);
    QString file() const { return m_file; }
    /// Blocks until every line queued so far is on disk (tests, shut-down).
    void flush();

    /// The stamp of the current local time, as written in front of each line.
    static QString stamp();

private:
    const QString m_file;
    QMutex m_mutex;
    std::unique_ptr<Platform::LogWriter> m_writer;
};

} // namespace Velto
