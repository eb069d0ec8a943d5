#pragma once

#include <QtCore/QString>

namespace Velto {

/// The timestamped dictation log. write() returns at once and never fails;
/// the line reaches the file later, on that file's writer thread. Lines look
/// like "2026-01-15 09:00:00.123 text" (local time, 24-hour clock, whatever
/// the user's locale). A file past 5,000,000 bytes moves to "<name>.1.log"
/// before the next line. The log records timings and verdicts, never the
/// words said.
class DictationLog {
public:
    static constexpr qint64 limitBytes = 5'000'000;

    /// Appends "<stamp> <text>" to `file` (the dictation log by default).
    static void write(const QString &text);
    static void write(const QString &text, const QString &file);

    /// The file write(text) appends to. Lines come from many libraries and
    /// threads with no owner in common, so the log is the one process-wide
    /// destination: the root object points it at its DictationFiles' log.
    /// Until then it is the user's "<state>/Velto/logs/dictation.log", or,
    /// in a test process (VELTO_UNDER_TEST set), "<tmp>/VeltoTests/Logs/
    /// dictation.log", away from the user's log.
    static void setFile(const QString &file);
    static QString file();

    /// The stamp of the current local time, as written in front of each line.
    static QString stamp();

    /// Blocks until every line queued so far is on disk (tests, shut-down).
    static void flush();
};

} // namespace Velto
