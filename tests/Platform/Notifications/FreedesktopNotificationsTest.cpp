/*
 * Posts notifications from the client to a fake server over a private D-Bus and sends clicks back.
 * The client and the server each have their own connection, so every message passes through the
 * bus daemon. The test first posts one notification that is held back and one that is shown, then
 * waits for the server's replies, and only then sends clicks: malformed ones first, a proper one
 * last.
 */
#include "Platform/Notifications/FreedesktopNotifications.h"

#include "Support/DBusShapes.h"
#include "Support/PrivateBus.h"
#include "Support/RunTask.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

using namespace Velto::Platform;

using Velto::Testing::PrivateBus;

namespace {

/// A notification server on a private bus: records Notify calls and can
/// report a click.
class FakeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<QVariantList> calls;

public slots:
    // The parameter types make up the D-Bus signature of the call (`susssasa{sv}i`), so changing
    // one stops the client's call from reaching this slot.
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        // Keeps the arguments in call order; the test reads the summary at index 3, the body at 4
        // and the actions at 5.
        calls.append({app, replaces, icon, summary, body, actions, hints, timeout});
        // The count after the append serves as the id, so the first notification gets 1, the id
        // that the click below uses.
        return uint(calls.size());
    }
};

} // namespace

TEST(FreedesktopNotifications, PostsOverTheBusAndReportsTheClick)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("server"));
    FakeServer server;
    // The object is registered before the service name, so nobody can find the name while there is
    // nothing behind it.
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    FreedesktopNotifications notifications(QDBusConnection::connectToBus(bus.address, QStringLiteral("client")));
    notifications.appActive = [] { return true; };
    // Turns away just the note called `hidden`; the other one passes.
    notifications.willPresent = [](const QVariantMap &info) {
        return info.value(QStringLiteral("noteId")).toString() != QStringLiteral("hidden");
    };
    EXPECT_TRUE(notifications.available());
    EXPECT_EQ(Velto::Testing::runTask(notifications.authorizationStatus()), NotificationAuthorization::authorized);

    // Goes first on purpose: if it were posted, it would be `calls[0]` and the checks of the title
    // and body below would fail.
    notifications.add({QStringLiteral("note-ready-hidden"),
                       QStringLiteral("t"),
                       QStringLiteral("b"),
                       {{QStringLiteral("noteId"), QStringLiteral("hidden")}}});
    notifications.add({QStringLiteral("note-ready-n1"),
                       QStringLiteral("Your note is ready"),
                       QStringLiteral("Sync · Zoom"),
                       {{QStringLiteral("noteId"), QStringLiteral("n1")}}});
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return server.calls.size() == 1; }));
    EXPECT_EQ(server.calls[0][3].toString(), QStringLiteral("Your note is ready"));
    EXPECT_EQ(server.calls[0][4].toString(), QStringLiteral("Sync · Zoom"));
    // The first action key is `default`, the one that the click sends back.
    EXPECT_EQ(server.calls[0][5].toStringList().value(0), QStringLiteral("default"));

    QVariantMap clicked;
    int clicks = 0;
    QObject::connect(&notifications, &Notifications::received, [&](const QVariantMap &info) {
        clicked = info;
        ++clicks;
    });
    // The click names the notification by the id the server returned: wait
    // until the client has taken every reply (each post's watcher is gone).
    ASSERT_TRUE(
        Velto::Testing::waitUntil([&] { return notifications.findChildren<QDBusPendingCallWatcher *>().isEmpty(); }));
    // Takes variants, so that either argument can be given a wrong type; sent from the connection
    // that owns the service name.
    const auto invoked = [&](const QVariant &id, const QVariant &action) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        serverBus.send(signal);
    };
    // A click of another shape is none, and crashes nothing.
    for (const auto &shape : Velto::Testing::dbusShapes()) {
        // An unsigned integer is the right type for the id and would make a real click, so that
        // shape is left out; a string is left out below for the same reason.
        if (qstrcmp(shape.signature, "u") != 0)
            invoked(shape.value, QStringLiteral("default"));
        if (qstrcmp(shape.signature, "s") != 0)
            invoked(QVariant::fromValue(1u), shape.value);
    }
    // Sent last on the same connection, so the malformed clicks have been handled by the time this
    // one arrives.
    invoked(QVariant::fromValue(1u), QStringLiteral("default"));
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked.value(QStringLiteral("noteId")).toString(), QStringLiteral("n1"));
    // Exactly one: none of the malformed signals was taken for a click.
    EXPECT_EQ(clicks, 1);
}

#include "FreedesktopNotificationsTest.moc"
