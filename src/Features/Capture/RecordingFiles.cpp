#include "Features/Capture/RecordingFiles.h"

namespace Velto {

QString RecordingFiles::root() const
{
    return m_paths.dataDir + QStringLiteral("/Recordings");
}

QString RecordingFiles::clock(qint64 ms)
{
    const qint64 totalSeconds = qMax<qint64>(ms, 0) / 1000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    if (ms < 3'600'000)
        return QString::asprintf("%02lld:%02lld", totalSeconds / 60, seconds);
    return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, seconds);
}

} // namespace Velto
