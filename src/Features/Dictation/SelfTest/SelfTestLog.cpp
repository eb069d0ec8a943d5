/*
 * Builds the self-test's log lines and keeps the tally behind the result line. check() picks the
 * word, counts it and hands the text of checkLine() to log(), which stamps the time and writes
 * through appendTo(); result() goes the same way with the counters. clear() empties the file but
 * leaves the counters as they are.
 */
#include "Features/Dictation/SelfTest/SelfTestLog.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/SelfTestFiles.h"
#include "Platform/LogWriter.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace Velto {

namespace {

void appendTo(const QString &path, const QByteArray &bytes, bool replace = false)
{
    // Done at each write, so a folder removed during the run is made again.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SelfTestFiles::writeOwn(path, bytes, !replace);
}

} // namespace

SelfTestLog::SelfTestLog(QString file, DictationLog *copy, QString prefix, std::function<QTime()> now)
    : m_file(std::move(file)), m_copy(copy), m_prefix(std::move(prefix)), m_now(std::move(now))
{
}

void SelfTestLog::log(const QString &text)
{
    // The file's line gets the time and goes through oneLine(); the copy gets the prefix and the
    // text as given.
    appendTo(m_file, (timeOfDay(m_now()) + u' ' + Platform::LogWriter::oneLine(text) + u'\n').toUtf8());
    if (m_copy)
        m_copy->append(m_prefix + text);
}

void SelfTestLog::check(const QString &name, bool passed, const QString &detail, bool soft)
{
    QString word;
    if (passed) {
        ++m_passed;
        // `soft` matters on a miss alone: a soft check that passes is counted as a PASS.
        word = QStringLiteral("PASS");
    } else if (!soft) {
        ++m_failed;
        word = QStringLiteral("FAIL");
    } else {
        word = QStringLiteral("SKIP");
    }
    log(checkLine(word, name, detail));
}

void SelfTestLog::result()
{
    log(resultLine(m_passed, m_failed));
}

void SelfTestLog::clear()
{
    appendTo(m_file, {}, true);
}

QString SelfTestLog::checkLine(const QString &word, const QString &name, const QString &detail)
{
    QString line = word + u' ' + name;
    if (!detail.isEmpty())
        line += QStringLiteral("  [") + detail + u']';
    return line;
}

QString SelfTestLog::resultLine(qint64 passed, qint64 failed)
{
    // With no checks at all this reads "RESULT PASS: 0 passed, 0 failed".
    return QStringLiteral("RESULT %1: %2 passed, %3 failed")
        .arg(failed > 0 ? QStringLiteral("FAIL") : QStringLiteral("PASS"))
        .arg(passed)
        .arg(failed);
}

QString SelfTestLog::timeOfDay(const QTime &time, const QLocale &locale)
{
    // The locale's short form lacks seconds and its long form adds a time
    // zone: the standard form is the short one with seconds after minutes.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's')) {
        const qsizetype at = format.indexOf(QStringLiteral("mm"));
        if (at >= 0) {
            // The seconds reuse the mark before the minutes: "HH.mm" becomes "HH.mm.ss" and "h:mm
            // AP" becomes "h:mm:ss AP". Where "mm" comes first or follows a letter, a colon is
            // used.
            const QChar separator = at > 0 && !format[at - 1].isLetter() ? format[at - 1] : QChar(u':');
            format.insert(at + 2, separator + QStringLiteral("ss"));
        }
    }
    return locale.toString(time, format);
}

} // namespace Velto
