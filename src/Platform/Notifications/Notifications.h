#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QVariantMap>

#include <functional>

namespace Velto::Platform {

enum class NotificationAuthorization { notDetermined, denied, authorized };

struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    QVariantMap userInfo;
    bool sound = true;
};

/// Desktop notifications. Posting never fails to its caller.
class Notifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Whether notifications can be posted at all.
    virtual bool available() const = 0;
    virtual QCoro::Task<NotificationAuthorization> authorizationStatus() = 0;
    virtual QCoro::Task<> requestAuthorization() = 0;
    virtual void add(const NotificationRequest &request) = 0;

    /// Asked, only while the app is the active one, whether a notification
    /// posted now is shown; answering false drops it. Unset: always shown.
    std::function<bool(const QVariantMap &userInfo)> willPresent;

signals:
    /// The user clicked a delivered notification.
    void received(const QVariantMap &userInfo);
};

} // namespace Velto::Platform
