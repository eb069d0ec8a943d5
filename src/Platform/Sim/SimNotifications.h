/*
 * Keeps notifications in memory: add() appends to a list unless the foreground check turns the
 * request down, and click() emits the signal a real click would lead to.
 */
#pragma once

#include "Platform/Notifications/Notifications.h"

namespace Velto::Platform::Sim {

/// Records what is posted; clicks and the active state are set by the test.
class SimNotifications final : public Notifications {
    Q_OBJECT
public:
    using Notifications::Notifications;

    bool isAvailable = true;
    bool appActive = false;
    NotificationAuthorization status = NotificationAuthorization::notDetermined;
    int authorizationRequests = 0;
    QList<NotificationRequest> posted;

    bool available() const override { return isAvailable; }
    QCoro::Task<NotificationAuthorization> authorizationStatus() override { co_return status; }
    QCoro::Task<> requestAuthorization() override
    {
        ++authorizationRequests;
        co_return;
    }
    void add(const NotificationRequest &request) override
    {
        // A request is dropped only when the app is active and a set willPresent returns false;
        // without that callback it is posted.
        if (appActive && willPresent && !willPresent(request.userInfo))
            return;
        posted << request;
    }
    void click(const QVariantMap &userInfo) { emit received(userInfo); }
};

} // namespace Velto::Platform::Sim
