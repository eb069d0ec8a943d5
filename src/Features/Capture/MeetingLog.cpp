#include "Features/Capture/MeetingLog.h"

namespace Velto {

MeetingLog::MeetingLog(const Platform::Paths &paths) : MeetingLog(paths.logsDir + QStringLiteral("/meetings.log")) {}

MeetingLog::MeetingLog(QString filePath) : m_writer(std::move(filePath), limitBytes) {}

QString MeetingLog::stamp(const QDateTime &moment)
{
    // Format strings ignore the locale: always Gregorian digits, no zone.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void MeetingLog::write(const QString &text)
{
    m_writer.write(stamp(QDateTime::currentDateTimeUtc()) + u' ' + text);
}

void MeetingLog::flush()
{
    m_writer.flush();
}

} // namespace Velto
