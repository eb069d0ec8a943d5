#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QTime>

#include <functional>

namespace Velto {

class DictationLog;

/// A self-test's own log and its verdict counters: one line per event, the
/// time of day in the user's locale, a space and the text; every line is
/// also copied into the dictation log after a prefix. A self-test makes one
/// for its run; its counters only grow. Main thread only.
class SelfTestLog {
public:
    /// `file` is the self-test log (its folder is made on the first line);
    /// `copy`, when given, gets each text after `prefix`. `now` gives the
    /// time of day of each line.
    SelfTestLog(
        QString file, DictationLog *copy, QString prefix = QStringLiteral("selftest: "),
        std::function<QTime()> now = [] { return QTime::currentTime(); });

    QString file() const { return m_file; }
    qint64 passed() const { return m_passed; }
    qint64 failed() const { return m_failed; }

    /// Appends one line; a file that can't be written loses it silently.
    void log(const QString &text);
    /// Counts and logs one verdict: PASS, FAIL or, when `soft`, SKIP (which
    /// counts neither way); the detail follows in brackets when not empty.
    void check(const QString &name, bool passed, const QString &detail = {}, bool soft = false);
    /// Logs the result line of the counts so far.
    void result();
    /// Empties the file (a run starts on a fresh log).
    void clear();

    /// "PASS name", "FAIL name" or "SKIP name", then "  [detail]" when the
    /// detail is not empty.
    static QString checkLine(const QString &word, const QString &name, const QString &detail);
    /// "RESULT PASS: 3 passed, 0 failed"; FAIL when anything failed.
    static QString resultLine(qint64 passed, qint64 failed);
    /// The time of day in `locale`'s standard form with seconds, no date.
    static QString timeOfDay(const QTime &time, const QLocale &locale = QLocale());

private:
    QString m_file;
    DictationLog *m_copy;
    QString m_prefix;
    std::function<QTime()> m_now;
    qint64 m_passed = 0;
    qint64 m_failed = 0;
};

} // namespace Velto
