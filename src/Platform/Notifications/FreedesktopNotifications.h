#pragma once

#include "Platform/Notifications/Notifications.h"

#include <QtCore/QHash>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace Velto::Platform {

/// Notifications through org.freedesktop.Notifications on the session bus.
/// The desktop has no permission model: the status reads authorized and a
/// request changes nothing. A click arrives as the "default" action.
class FreedesktopNotifications final : public Notifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool available() const override;
    QCoro::Task<NotificationAuthorization> authorizationStatus() override;
    QCoro::Task<> requestAuthorization() override;
    void add(const NotificationRequest &request) override;

    /// Whether the app is the active one (the only time willPresent is asked).
    std::function<bool()> appActive;

private slots:
    void onActionInvoked(const QDBusMessage &signal);

private:
    QDBusConnection m_bus;
    QHash<uint, QVariantMap> m_posted;
};

} // namespace Velto::Platform
