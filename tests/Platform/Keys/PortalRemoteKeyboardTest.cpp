// The desktop's remote keyboard (the RemoteDesktop portal) against a
// stand-in portal on a private D-Bus bus, and the key poster over it.

#include "Platform/Keys/PortalRemoteKeyboard.h"
#include "Platform/Keys/RemoteKeyPoster.h"
#include "Platform/Sim/FakeRemoteKeyboard.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVirtualObject>

using namespace Velto::Platform::Keys;
using Velto::Platform::Sim::FakeRemoteKeyboard;
using Velto::Testing::waitUntil;

namespace {

const QString desktopService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers the remote desktop's calls the way the portal does: a request
// handle at once, the result later as a Response signal.
class FakeRemoteDesktop final : public QDBusVirtualObject {
public:
    QStringList calls;
    QList<QVariantMap> selected;  ///< SelectDevices' options, per session
    QList<uint> startResponses;   ///< taken one per Start; then 0
    uint devices = 1;             ///< what Start grants
    QList<QPair<int, uint>> keys; ///< keysym, state
    QStringList closed;
    int sessions = 0;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session")) {
            closed << message.path();
            connection.send(message.createReply());
            return true;
        }
        calls << message.member();
        if (message.member() == QLatin1String("NotifyKeyboardKeysym")) {
            const QVariantList args = message.arguments();
            keys.append({args.at(2).toInt(), args.at(3).toUInt()});
            connection.send(message.createReply());
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().last());
        QString sender = message.service();
        sender.remove(0, 1).replace(u'.', u'_');
        const QString request =
            desktopPath + QStringLiteral("/request/") + sender + u'/' + options.value("handle_token").toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        uint response = 0;
        if (message.member() == QLatin1String("CreateSession")) {
            results.insert("session_handle", QStringLiteral("/org/freedesktop/portal/desktop/session/s%1").arg(++sessions));
        } else if (message.member() == QLatin1String("SelectDevices")) {
            selected << options;
        } else if (message.member() == QLatin1String("Start")) {
            response = startResponses.isEmpty() ? 0 : startResponses.takeFirst();
            if (response == 0) {
                results.insert("devices", devices);
                results.insert("restore_token", QStringLiteral("token-%1").arg(sessions));
            }
        }
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
        return true;
    }
};

class PortalRemoteKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!bus.waitForReadyRead(5000))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon did not start");
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        portalBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("rd-portal")));
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("rd-client")));
        ASSERT_TRUE(portalBus->isConnected() && clientBus->isConnected());
    }

    void TearDown() override
    {
        portalBus.reset();
        clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("rd-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("rd-client"));
        bus.kill();
        bus.waitForFinished();
    }

    void serve()
    {
        ASSERT_TRUE(portalBus->registerVirtualObject(desktopPath, &portal, QDBusConnection::SubPath));
        ASSERT_TRUE(portalBus->registerService(desktopService));
    }

    PortalRemoteKeyboard::TokenStore tokens()
    {
        return {[this] { return savedToken; }, [this](const QString &t) { savedToken = t; }};
    }

    static bool settled(const RemoteKeyboard &k)
    {
        return k.state() == RemoteKeyboard::State::ready || k.state() == RemoteKeyboard::State::failed;
    }

    QProcess bus;
    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<QDBusConnection> clientBus;
    FakeRemoteDesktop portal;
    QString savedToken;
};

TEST_F(PortalRemoteKeyboardTest, AsksForTheKeyboardOnlyKeepsTheRestoreTokenAndTypesKeysyms)
{
    serve();
    PortalRemoteKeyboard keyboard(*clientBus, tokens());
    EXPECT_FALSE(keyboard.keysym(0x61, true)) << "nothing typed before the desktop lent its keyboard";
    keyboard.start();
    EXPECT_EQ(keyboard.state(), RemoteKeyboard::State::starting);
    ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
    ASSERT_EQ(keyboard.state(), RemoteKeyboard::State::ready) << keyboard.problem().toStdString();
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession", "SelectDevices", "Start"}));
    ASSERT_EQ(portal.selected.size(), 1);
    EXPECT_EQ(portal.selected.at(0).value("types").toUInt(), 1u) << "the keyboard, no pointer";
    EXPECT_EQ(portal.selected.at(0).value("persist_mode").toUInt(), 2u);
    EXPECT_FALSE(portal.selected.at(0).contains("restore_token")) << "none kept yet";
    EXPECT_EQ(savedToken, "token-1");

    RemoteKeyPoster poster(keyboard);
    ASSERT_TRUE(poster.canPost());
    EXPECT_TRUE(poster.typeScalar(U'h'));
    EXPECT_TRUE(poster.chord({PostKey::sym(Keysym::controlL)}, PostKey::sym(Keysym::v)));
    EXPECT_FALSE(poster.post(PostKey::code(38), true)) << "key codes are the desktop's to know";
    ASSERT_TRUE(waitUntil([&] { return portal.keys.size() == 6; }));
    EXPECT_EQ(portal.keys, (QList<QPair<int, uint>>{{0x68, 1}, {0x68, 0}, {0xffe3, 1}, {0x76, 1}, {0x76, 0}, {0xffe3, 0}}));

    // The next run hands the token back, so the desktop need not ask again.
    PortalRemoteKeyboard again(*clientBus, tokens());
    again.start();
    ASSERT_TRUE(waitUntil([&] { return settled(again); }));
    ASSERT_EQ(portal.selected.size(), 2);
    EXPECT_EQ(portal.selected.at(1).value("restore_token").toString(), "token-1");
    EXPECT_EQ(savedToken, "token-2") << "a token is good once: the new one is kept";
}

TEST_F(PortalRemoteKeyboardTest, AStartThatFailsIsTriedOnceMoreWithANewSessionThenSaysWhy)
{
    struct Case {
        const char *name;
        QList<uint> responses;
        RemoteKeyboard::State state;
        int sessions;
        const char *problem; ///< a word the problem must hold
    };
    const Case cases[] = {
        {"fails once", {2}, RemoteKeyboard::State::ready, 2, ""},
        {"fails twice", {2, 2}, RemoteKeyboard::State::failed, 2, "Sign out"},
        {"declined", {1}, RemoteKeyboard::State::failed, 1, "declined"},
    };
    serve();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = portal.sessions;
        portal.startResponses = c.responses;
        savedToken = QStringLiteral("stale");
        PortalRemoteKeyboard keyboard(*clientBus, tokens());
        keyboard.start();
        ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
        EXPECT_EQ(keyboard.state(), c.state);
        EXPECT_EQ(portal.sessions - before, c.sessions);
        EXPECT_TRUE(keyboard.problem().contains(QLatin1String(c.problem))) << keyboard.problem().toStdString();
        if (c.sessions == 2) {
            // The failed session is closed and its stale token not offered again.
            const QString failed = QStringLiteral("/org/freedesktop/portal/desktop/session/s%1").arg(before + 1);
            EXPECT_TRUE(waitUntil([&] { return portal.closed.contains(failed); }));
            EXPECT_FALSE(portal.selected.last().contains("restore_token"));
        }
        portal.selected.clear();
    }
}

TEST_F(PortalRemoteKeyboardTest, WithoutAPortalOrAKeyboardItSaysWhatIsMissing)
{
    PortalRemoteKeyboard none(*clientBus, tokens());
    none.start();
    EXPECT_EQ(none.state(), RemoteKeyboard::State::failed);
    EXPECT_TRUE(none.problem().contains("xdg-desktop-portal")) << none.problem().toStdString();
    RemoteKeyPoster poster(none);
    EXPECT_FALSE(poster.canPost());
    EXPECT_EQ(poster.cantPost(), none.problem());

    portal.devices = 2; // a pointer, no keyboard
    serve();
    PortalRemoteKeyboard pointerOnly(*clientBus, tokens());
    pointerOnly.start();
    ASSERT_TRUE(waitUntil([&] { return settled(pointerOnly); }));
    EXPECT_EQ(pointerOnly.state(), RemoteKeyboard::State::failed);
    EXPECT_FALSE(pointerOnly.problem().isEmpty());
}

TEST(RemoteKeyPoster, AskesForAKeyboardTheDesktopClosedAndSaysWhileItWaits)
{
    FakeRemoteKeyboard keyboard;
    keyboard.startsAs = RemoteKeyboard::State::starting;
    RemoteKeyPoster poster(keyboard);
    EXPECT_FALSE(poster.canPost());
    EXPECT_EQ(keyboard.starts, 1);
    EXPECT_TRUE(poster.cantPost().contains("answer its request")) << poster.cantPost().toStdString();
    keyboard.set(RemoteKeyboard::State::ready);
    EXPECT_TRUE(poster.canPost());
    EXPECT_TRUE(poster.cantPost().isEmpty());
    keyboard.set(RemoteKeyboard::State::off); // the desktop closed the session
    keyboard.startsAs = RemoteKeyboard::State::ready;
    EXPECT_TRUE(poster.canPost());
    EXPECT_EQ(keyboard.starts, 2);
}

} // namespace
