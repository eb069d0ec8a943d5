#pragma once

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusUnixFileDescriptor>

namespace Velto::Platform {

/// Tells when the machine is about to sleep and when it woke, and can hold
/// the sleep back for a moment while something is put away.
class SleepWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Asks the system to wait for us before it sleeps, until released (or
    /// at most the system's own delay limit). Taking it twice holds one.
    virtual void holdSleep() {}
    /// Lets the system sleep again.
    virtual void releaseSleep() {}
    /// Whether a hold is in place now.
    virtual bool holdingSleep() const { return false; }

signals:
    /// The machine is going to sleep; emitted on the main thread.
    void willSleep();
    /// The machine woke up; emitted on the main thread.
    void didWake();
};

/// Listens for logind's PrepareForSleep(true/false) on the given bus (the
/// system bus in the app) and holds sleep with a "delay" inhibitor.
class LogindSleepWatch final : public SleepWatch {
    Q_OBJECT
public:
    explicit LogindSleepWatch(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);
    ~LogindSleepWatch() override;
    /// Whether the subscription was accepted by the bus.
    bool isWatching() const { return m_watching; }

    void holdSleep() override;
    void releaseSleep() override;
    bool holdingSleep() const override { return m_wanted && m_inhibitor.isValid(); }

signals:
    /// The inhibitor's descriptor arrived (or the request failed).
    void holdSettled(bool held);

private slots:
    void onPrepareForSleep(const QDBusMessage &signal);

private:
    QDBusConnection m_bus;
    bool m_watching = false;
    bool m_wanted = false;
    bool m_asking = false;
    QDBusUnixFileDescriptor m_inhibitor;
};

} // namespace Velto::Platform
