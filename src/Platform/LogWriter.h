#pragma once

#include <QtCore/QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Velto::Platform {

/// Appends lines to one log file on a thread of its own, so a caller never
/// waits for the disk and never sees a failure. When the file has grown past
/// `limitBytes`, it is moved to "<name>.1.log" (replacing the older one)
/// before the next line is written.
///
/// The caller formats the whole line, time stamp included, so the time is
/// that of the call and not of the write.
class LogWriter {
public:
    LogWriter(QString filePath, qint64 limitBytes);
    ~LogWriter(); ///< Writes what is queued, then stops.

    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    /// Queues one line (oneLine()); a line break is added.
    void write(const QString &line);
    /// Blocks until every line queued so far is on disk (tests, shut-down).
    void flush();

    QString filePath() const { return m_path; }
    /// "<dir>/<name>.1.log" for "<dir>/<name>.log".
    static QString rotatedPath(const QString &path);
    /// `line` as one line of a log, whatever outside text it holds (a
    /// window title, an application's name): line breaks are written "\n"
    /// and "\r", the other control characters, the line and paragraph
    /// separators and the direction controls (which turn text around in a
    /// viewer) "\xHH" or "\uHHHH"; tabs stay.
    static QString oneLine(const QString &line);

private:
    void run();
    void append(const QByteArray &bytes);

    const QString m_path;
    const qint64 m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<QByteArray> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace Velto::Platform
