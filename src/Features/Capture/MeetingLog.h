#pragma once

#include "Platform/LogWriter.h"
#include "Platform/Paths.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace Velto {

/// The meetings log: what meeting detection senses and decides, and what the
/// recording capture notices, one line each. write() returns at once and never
/// fails; lines reach "<logs>/meetings.log" on the log's own writer thread.
/// Each line is "yyyy-MM-dd HH:mm:ss.SSS" in UTC (taken when write() is
/// called), a space and the text. A file larger than 2,000,000 bytes moves to
/// "meetings.1.log" (replacing the older one) before the next line.
///
/// The root object owns one and hands it to the capture store, the recording
/// engine and the meeting detector; a null log writes nothing.
///
/// Meeting detection's lines print candidates and snapshots with describe(),
/// which lives beside those types so this log stays below the capture store.
class MeetingLog {
public:
    static constexpr qint64 limitBytes = 2'000'000;

    explicit MeetingLog(const Platform::Paths &paths);
    explicit MeetingLog(QString filePath);

    void write(const QString &text);
    /// Blocks until every line queued so far is on disk (tests, shut-down).
    void flush();

    QString file() const { return m_writer.filePath(); }

    /// The 23-character UTC stamp written in front of a line.
    static QString stamp(const QDateTime &moment);

private:
    Platform::LogWriter m_writer;
};

} // namespace Velto
