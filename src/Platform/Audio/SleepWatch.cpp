#include "Platform/Audio/SleepWatch.h"

#include "Platform/DBusAnswer.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

namespace Velto::Platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

LogindSleepWatch::LogindSleepWatch(QDBusConnection bus, QObject *parent) : SleepWatch(parent), m_bus(std::move(bus))
{
    m_watching = m_bus.isConnected()
                 && m_bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                                  SLOT(onPrepareForSleep(QDBusMessage)));
}

LogindSleepWatch::~LogindSleepWatch() = default;

void LogindSleepWatch::onPrepareForSleep(const QDBusMessage &signal)
{
    // A slot typed bool would make QtDBus abort on a container in its place.
    const auto going = DBus::argument<bool>(signal, 0);
    if (!going)
        return;
    if (*going)
        emit willSleep();
    else
        emit didWake();
}

void LogindSleepWatch::holdSleep()
{
    m_wanted = true;
    if (m_inhibitor.isValid() || m_asking || !m_bus.isConnected())
        return;
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Velto")
         << QStringLiteral("Closing the recording's audio before sleep") << QStringLiteral("delay");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_asking = false;
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        // The descriptor closes when the last copy goes: dropping it is the
        // release, so a hold released while it was asked for lets go here.
        if (!reply.isError() && m_wanted)
            m_inhibitor = reply.value();
        emit holdSettled(m_inhibitor.isValid());
    });
}

void LogindSleepWatch::releaseSleep()
{
    m_wanted = false;
    m_inhibitor = QDBusUnixFileDescriptor();
}

} // namespace Velto::Platform

#include "moc_SleepWatch.cpp"
