/*
 * Appends time-stamped lines to the dictation log. The writer is created by the first append, so a
 * log that is never written to opens none, and the mutex guards its creation, use and release.
 */
#include "Features/Dictation/Foundation/DictationLog.h"

#include "Platform/LogWriter.h"

#include <QtCore/QDateTime>

namespace Velto {

DictationLog::DictationLog(QString file) : m_file(std::move(file)) {}

DictationLog::~DictationLog()
{
    QMutexLocker lock(&m_mutex);
    m_writer.reset();
}

QString DictationLog::stamp()
{
    // QDateTime's format strings ignore the locale: always Gregorian digits.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void DictationLog::append(const QString &text)
{
    const QString line = stamp() + u' ' + text;
    QMutexLocker lock(&m_mutex);
    if (!m_writer)
        m_writer = std::make_unique<Platform::LogWriter>(m_file, limitBytes);
    m_writer->write(line);
}

void DictationLog::flush()
{
    QMutexLocker lock(&m_mutex);
    // Without a writer nothing has been appended yet, so there is nothing to flush.
    if (m_writer)
        m_writer->flush();
}

} // namespace Velto
