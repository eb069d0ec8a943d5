#pragma once

#include "Platform/LogWriter.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>

namespace Velto {

/// The uploads log, "uploads.log" beside the other logs: each line is the
/// time of the call in UTC ("yyyy-MM-dd HH:mm:ss.SSS", no zone), a space and
/// the text. Past 1,000,000 bytes the file moves to "uploads.1.log". Writing
/// never waits for the disk and never fails; any thread.
class UploadLog {
public:
    static constexpr qint64 limitBytes = 1'000'000;
    using Now = std::function<QDateTime()>;

    /// `logsDir` holds the file; `now` stamps the lines (the system clock).
    explicit UploadLog(const QString &logsDir, Now now = {});

    void write(const QString &text);
    /// Waits until every line so far is on disk (tests, shut-down).
    void flush() { m_writer.flush(); }
    QString filePath() const { return m_writer.filePath(); }

    /// "2026-03-04 10:11:12.345" for that instant, whatever the zone.
    static QString stamp(const QDateTime &at);

private:
    Now m_now;
    Platform::LogWriter m_writer;
};

} // namespace Velto
