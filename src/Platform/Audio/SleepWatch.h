#pragma once

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

namespace Velto::Platform {

/// Tells when the machine is about to sleep.
class SleepWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    /// The machine is going to sleep; emitted on the main thread.
    void willSleep();
};

/// Listens for logind's PrepareForSleep(true) on the given bus (the system
/// bus in the app).
class LogindSleepWatch final : public SleepWatch {
    Q_OBJECT
public:
    explicit LogindSleepWatch(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);
    /// Whether the subscription was accepted by the bus.
    bool isWatching() const { return m_watching; }

private slots:
    void onPrepareForSleep(bool going);

private:
    bool m_watching = false;
};

} // namespace Velto::Platform
