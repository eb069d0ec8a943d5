#include "Platform/Audio/SleepWatch.h"

namespace Velto::Platform {

LogindSleepWatch::LogindSleepWatch(QDBusConnection bus, QObject *parent) : SleepWatch(parent)
{
    m_watching = bus.isConnected()
                 && bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                this, SLOT(onPrepareForSleep(bool)));
}

void LogindSleepWatch::onPrepareForSleep(bool going)
{
    // The same signal says false on wake-up; only the way down matters.
    if (going)
        emit willSleep();
}

} // namespace Velto::Platform
