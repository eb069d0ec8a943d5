/*
 * Posts notifications with an asynchronous Notify call on the given bus and turns a click back
 * into the userInfo it was posted with. add() drops a request when the bus is down or willPresent
 * refuses it, and otherwise sends it without waiting. The server's reply brings the notification's
 * id, under which m_posted keeps the userInfo. onActionInvoked() looks that id up and emits
 * received().
 */
#include "Platform/Notifications/FreedesktopNotifications.h"

#include "Platform/DBusAnswer.h"

#include <QCoro/QCoroDBusPendingReply>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingReply>
#include <QtGui/QGuiApplication>

namespace Velto::Platform {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : Notifications(parent), m_bus(std::move(bus))
{
    appActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(QDBusMessage)));
}

bool FreedesktopNotifications::available() const
{
    return m_bus.isConnected();
}

QCoro::Task<NotificationAuthorization> FreedesktopNotifications::authorizationStatus()
{
    co_return NotificationAuthorization::authorized;
}

QCoro::Task<> FreedesktopNotifications::requestAuthorization()
{
    co_return;
}

void FreedesktopNotifications::add(const NotificationRequest &request)
{
    if (!available())
        return;
    // An unset willPresent or appActive lets the note through; the answer counts only while the
    // app is in front.
    if (willPresent && appActive && appActive() && !willPresent(request.userInfo))
        return;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velto"));
    if (request.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // D-Bus matches a call by its exact types, hence uint and int. Id 0 asks for a new
    // notification rather than replacing one, and -1 leaves the expiry to the server.
    call << QStringLiteral("Velto") << uint(0) << QString() << request.title << request.body
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Copied for the lambda, which runs after the caller's request may be gone.
    const QVariantMap userInfo = request.userInfo;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, userInfo](QDBusPendingCallWatcher *w) {
        // A failed post is dropped: the note is still in the list.
        QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            m_posted.insert(reply.value(), userInfo);
        w->deleteLater();
    });
}

void FreedesktopNotifications::onActionInvoked(const QDBusMessage &signal)
{
    // Read in the signal's own types: a slot typed uint and QString makes
    // QtDBus abort on a container in their place.
    const auto id = DBus::argument<uint>(signal, 0);
    const auto action = DBus::argument<QString>(signal, 1);
    if (!id || !action)
        return;
    // The signal can also be about another program's notification; an id that isn't in m_posted is
    // ignored.
    auto it = m_posted.constFind(*id);
    if (it == m_posted.constEnd() || *action != u"default")
        return;
    emit received(*it);
}

} // namespace Velto::Platform

#include "moc_FreedesktopNotifications.cpp"
