/*
 * Stamps each line with the time write() was called, in UTC and to the millisecond, and leaves the
 * file and its size limit to the LogWriter.
 */
#include "Features/Uploads/UploadLog.h"

namespace Velto {

UploadLog::UploadLog(const QString &logsDir, Now now)
    : m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })),
      m_writer(logsDir + QStringLiteral("/uploads.log"), limitBytes)
{
}

void UploadLog::write(const QString &text)
{
    m_writer.write(stamp(m_now()) + QLatin1Char(' ') + text);
}

QString UploadLog::stamp(const QDateTime &at)
{
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace Velto
