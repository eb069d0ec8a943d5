// The desktop's remote keyboard (the RemoteDesktop portal) against a
// stand-in portal on a private D-Bus bus, and the key poster over it.

#include "Platform/Keys/PortalRemoteKeyboard.h"
#include "Platform/Keys/RemoteKeyPoster.h"
#include "Platform/Sim/FakeRemoteKeyboard.h"

#include "Support/DBusShapes.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <csignal>
#include <functional>
#include <optional>
#include <string_view>

using namespace Velto::Platform::Keys;

namespace Velto::Platform::Keys {
void PrintTo(const KeyTally &t, std::ostream *os)
{
    *os << "{accepted " << t.accepted << ", taken " << t.taken << ", lost " << t.lost << '}';
}
} // namespace Velto::Platform::Keys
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
    uint version = 2;             ///< the RemoteDesktop interface's; 0: no backend implements it
    bool closesOnRefusal = false; ///< a refused Start closes its session too, as GNOME's does
    bool holdKeys = false;        ///< keep the answers to keys until answerKey
    QList<QDBusMessage> heldKeys; ///< keys not answered yet
    /// Instead of the session path: another value, or none at all (invalid).
    std::optional<QVariant> sessionHandle;
    /// Instead of "token-N" as Start's restore token.
    std::optional<QString> restoreToken;
    bool oddResponse = false;     ///< CreateSession's Response is (us), not (ua{sv})
    bool secondResponse = false;  ///< CreateSession's request answers twice, the second with another session
    QStringList selectedSessions; ///< the session each SelectDevices named
    QStringList startParents;     ///< the parent window each Start named

    /// Answers the oldest held key, with an error when `fails`.
    void answerKey(const QDBusConnection &connection, bool fails = false)
    {
        const QDBusMessage key = heldKeys.takeFirst();
        connection.send(fails ? key.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                     QStringLiteral("no such session"))
                              : key.createReply());
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            // The portal exports RemoteDesktop only when a backend implements it.
            const bool offered = version != 0 && message.member() == QLatin1String("Get")
                                 && message.arguments().value(0).toString()
                                        == QLatin1String("org.freedesktop.portal.RemoteDesktop")
                                 && message.arguments().value(1).toString() == QLatin1String("version");
            connection.send(offered ? message.createReply(QVariant::fromValue(QDBusVariant(version)))
                                    : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                               QStringLiteral("No such interface")));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session")) {
            closed << message.path();
            connection.send(message.createReply());
            return true;
        }
        calls << message.member();
        if (message.member() == QLatin1String("NotifyKeyboardKeysym")) {
            const QVariantList args = message.arguments();
            keys.append({args.at(2).toInt(), args.at(3).toUInt()});
            if (holdKeys)
                heldKeys.append(message);
            else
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
            const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/s%1").arg(++sessions);
            if (!sessionHandle)
                results.insert("session_handle", session);
            else if (sessionHandle->isValid())
                results.insert("session_handle", *sessionHandle);
            if (oddResponse) {
                QDBusMessage odd = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                              QStringLiteral("Response"));
                odd << 0u << session;
                connection.send(odd);
                return true;
            }
        } else if (message.member() == QLatin1String("SelectDevices")) {
            selected << options;
            selectedSessions << qdbus_cast<QDBusObjectPath>(message.arguments().value(0)).path();
        } else if (message.member() == QLatin1String("Start")) {
            startParents << message.arguments().value(1).toString();
            response = startResponses.isEmpty() ? 0 : startResponses.takeFirst();
            if (response == 0) {
                results.insert("devices", devices);
                results.insert("restore_token", restoreToken.value_or(QStringLiteral("token-%1").arg(sessions)));
            }
        }
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
        if (secondResponse && message.member() == QLatin1String("CreateSession")) {
            QDBusMessage again = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                            QStringLiteral("Response"));
            again << 0u
                  << QVariantMap{{"session_handle", QStringLiteral("/org/freedesktop/portal/desktop/session/forged")}};
            connection.send(again);
        }
        if (response != 0 && closesOnRefusal && message.member() == QLatin1String("Start")) {
            const QString session = qdbus_cast<QDBusObjectPath>(message.arguments().at(0)).path();
            connection.send(QDBusMessage::createSignal(session, QStringLiteral("org.freedesktop.portal.Session"),
                                                       QStringLiteral("Closed")));
        }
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
        // A bus of its own whose services are only those a test puts in
        // `services`: a session bus's usual folders would start the real portal.
        ASSERT_TRUE(folder.isValid() && QDir(folder.path()).mkdir(QStringLiteral("services")));
        const QString config = folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
                   + folder.path().toUtf8() + "</listen><auth>EXTERNAL</auth><servicedir>"
                   + folder.filePath(QStringLiteral("services")).toUtf8()
                   + "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        bus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
        if (!bus.waitForReadyRead(5000))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon did not start");
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        portalBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("rd-portal")));
        clientBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("rd-client")));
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
        QFile started(folder.filePath(QStringLiteral("started")));
        if (started.open(QIODevice::ReadOnly))
            ::kill(started.readAll().trimmed().toInt(), SIGTERM);
    }

    /// Lets the bus start the portal on demand, as GNOME's does: what the
    /// bus runs only says it was asked (and stays, as a portal would); the
    /// test then serves the portal's name.
    void offerToStart()
    {
        const QString script = folder.filePath(QStringLiteral("portal.sh"));
        QFile run(script);
        ASSERT_TRUE(run.open(QIODevice::WriteOnly));
        run.write("#!/bin/sh\necho $$ > '" + folder.filePath(QStringLiteral("started")).toUtf8()
                  + "'\nexec sleep 60\n");
        run.close();
        run.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile service(folder.filePath(QStringLiteral("services/org.freedesktop.portal.Desktop.service")));
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=" + script.toUtf8() + "\n");
        service.close();
        const QDBusMessage reload = clientBus->call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
        ASSERT_EQ(reload.type(), QDBusMessage::ReplyMessage) << reload.errorMessage().toStdString();
    }

    bool startedOnDemand() const { return QFile::exists(folder.filePath(QStringLiteral("started"))); }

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

    QTemporaryDir folder;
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
    keyboard.start(QStringLiteral("x11:4a00003"));
    EXPECT_EQ(keyboard.state(), RemoteKeyboard::State::starting);
    ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
    ASSERT_EQ(keyboard.state(), RemoteKeyboard::State::ready) << keyboard.problem().toStdString();
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession", "SelectDevices", "Start"}));
    EXPECT_EQ(portal.startParents, QStringList{"x11:4a00003"}) << "the dialog goes over Velto's window";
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
    EXPECT_EQ(portal.keys,
              (QList<QPair<int, uint>>{{0x68, 1}, {0x68, 0}, {0xffe3, 1}, {0x76, 1}, {0x76, 0}, {0xffe3, 0}}));

    // The next run hands the token back, so the desktop need not ask again.
    PortalRemoteKeyboard again(*clientBus, tokens());
    again.start({});
    ASSERT_TRUE(waitUntil([&] { return settled(again); }));
    ASSERT_EQ(portal.selected.size(), 2);
    EXPECT_EQ(portal.selected.at(1).value("restore_token").toString(), "token-1");
    EXPECT_EQ(savedToken, "token-2") << "a token is good once: the new one is kept";
}

// xdg-desktop-portal handles each call in a thread of its own: keys sent
// back to back reached KWin shuffled ("Please send" typed as "Please dthe").
TEST_F(PortalRemoteKeyboardTest, AKeyGoesOnlyOnceThePortalAnsweredTheLastAndAFailedKeyDropsTheRest)
{
    serve();
    PortalRemoteKeyboard keyboard(*clientBus, tokens());
    keyboard.start({});
    ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
    ASSERT_EQ(keyboard.state(), RemoteKeyboard::State::ready);
    portal.holdKeys = true;
    RemoteKeyPoster poster(keyboard);
    for (const char32_t c : std::u32string_view(U"send"))
        ASSERT_TRUE(poster.typeScalar(c));

    const QList<QPair<int, uint>> typed{{0x73, 1}, {0x73, 0}, {0x65, 1}, {0x65, 0}, {0x6e, 1}, {0x6e, 0}};
    for (qsizetype sent = 1; sent <= typed.size(); ++sent) {
        ASSERT_TRUE(waitUntil([&] { return portal.keys.size() == sent; }));
        // Nothing more comes while the last key is unanswered.
        EXPECT_FALSE(waitUntil([&] { return portal.keys.size() > sent; }, std::chrono::milliseconds(30)));
        EXPECT_EQ(portal.keys, typed.first(sent));
        portal.answerKey(*portalBus);
    }
    // The portal refuses the next key ("d" down): the text would have a
    // hole in it, so its release and whatever follows stay unsent, and
    // the tally says which keys were taken and which lost.
    ASSERT_TRUE(waitUntil([&] { return portal.keys.size() == typed.size() + 1; }));
    EXPECT_EQ(poster.tally(), (KeyTally{8, 6, 0}));
    portal.answerKey(*portalBus, true);
    ASSERT_TRUE(waitUntil([&] { return poster.tally().waiting() == 0; }));
    EXPECT_EQ(poster.tally(), (KeyTally{8, 6, 2}));
    EXPECT_FALSE(waitUntil([&] { return portal.keys.size() > typed.size() + 1; }, std::chrono::milliseconds(100)));

    // A session that refused a key is not trusted with the next text: it is
    // closed, and the next start (the consent's, once the dictation is
    // over) opens a new one.
    const QString refused = QStringLiteral("/org/freedesktop/portal/desktop/session/s1");
    EXPECT_EQ(keyboard.state(), RemoteKeyboard::State::off);
    EXPECT_TRUE(waitUntil([&] { return portal.closed.contains(refused); }));
    EXPECT_FALSE(poster.typeScalar(U'x')) << "nothing typed into the refused session";
    portal.holdKeys = false;
    EXPECT_FALSE(poster.canPost());
    EXPECT_EQ(portal.sessions, 1) << "the poster never asks the desktop itself";
    keyboard.start({});
    ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
    ASSERT_TRUE(poster.canPost()) << keyboard.problem().toStdString();
    EXPECT_EQ(portal.sessions, 2);
    ASSERT_TRUE(poster.typeScalar(U'x'));
    ASSERT_TRUE(waitUntil([&] { return portal.keys.size() == typed.size() + 3; }));
    EXPECT_EQ(portal.keys.last(), (QPair<int, uint>{0x78, 0}));
    ASSERT_TRUE(waitUntil([&] { return poster.tally().waiting() == 0; }));
    EXPECT_EQ(poster.tally(), (KeyTally{10, 8, 2}));
}

// The desktop closing the session (the user revoked it) drops the keys
// still waiting: they are counted lost, not forgotten.
TEST_F(PortalRemoteKeyboardTest, KeysWaitingWhenTheDesktopClosesTheSessionAreCountedLost)
{
    serve();
    PortalRemoteKeyboard keyboard(*clientBus, tokens());
    keyboard.start({});
    ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
    portal.holdKeys = true;
    RemoteKeyPoster poster(keyboard);
    for (const char32_t c : std::u32string_view(U"hi"))
        ASSERT_TRUE(poster.typeScalar(c));
    ASSERT_TRUE(waitUntil([&] { return portal.keys.size() == 1; }));
    portal.answerKey(*portalBus);
    ASSERT_TRUE(waitUntil([&] { return portal.keys.size() == 2; }));
    portalBus->send(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop/session/s1"),
                                               QStringLiteral("org.freedesktop.portal.Session"),
                                               QStringLiteral("Closed")));
    ASSERT_TRUE(waitUntil([&] { return keyboard.state() == RemoteKeyboard::State::off; }));
    EXPECT_EQ(poster.tally(), (KeyTally{4, 1, 2})) << "the key in flight is still the portal's to answer";
    portal.answerKey(*portalBus, true);
    ASSERT_TRUE(waitUntil([&] { return poster.tally().waiting() == 0; }));
    EXPECT_EQ(poster.tally(), (KeyTally{4, 1, 3}));
    EXPECT_EQ(portal.keys.size(), 2);
}

TEST_F(PortalRemoteKeyboardTest, AStartThatFailsIsTriedOnceMoreWithANewSessionThenSaysWhy)
{
    struct Case {
        const char *name;
        QList<uint> responses;
        RemoteKeyboard::State state;
        int sessions;
        const char *problem; ///< a word the problem must hold
        RemoteKeyboard::Refusal refusal;
    };
    const Case cases[] = {
        {"fails once", {2}, RemoteKeyboard::State::ready, 2, "", RemoteKeyboard::Refusal::none},
        {"fails twice", {2, 2}, RemoteKeyboard::State::failed, 2, "Sign out", RemoteKeyboard::Refusal::failing},
        {"declined", {1}, RemoteKeyboard::State::failed, 1, "declined", RemoteKeyboard::Refusal::declined},
    };
    serve();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = portal.sessions;
        portal.startResponses = c.responses;
        savedToken = QStringLiteral("stale");
        PortalRemoteKeyboard keyboard(*clientBus, tokens());
        portal.startParents.clear();
        keyboard.start(QStringLiteral("x11:1e00005"));
        ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
        EXPECT_EQ(keyboard.state(), c.state);
        EXPECT_EQ(portal.sessions - before, c.sessions);
        EXPECT_EQ(portal.startParents, QStringList(c.sessions, QStringLiteral("x11:1e00005"))) << "a retry too";
        EXPECT_TRUE(keyboard.problem().contains(QLatin1String(c.problem))) << keyboard.problem().toStdString();
        EXPECT_EQ(keyboard.refusal(), c.refusal);
        EXPECT_FALSE(keyboard.problem().contains(QLatin1String("Restart"))) << "asked again without a restart";
        if (c.sessions == 2) {
            // The failed session is closed and its stale token not offered again.
            const QString failed = QStringLiteral("/org/freedesktop/portal/desktop/session/s%1").arg(before + 1);
            EXPECT_TRUE(waitUntil([&] { return portal.closed.contains(failed); }));
            EXPECT_FALSE(portal.selected.last().contains("restore_token"));
        }
        portal.selected.clear();
    }
}

// GNOME starts its portal at the first call to it: at Velto's start it
// isn't running yet, and is still the desktop's portal.
TEST_F(PortalRemoteKeyboardTest, APortalTheBusStartsOnDemandIsUsed)
{
    offerToStart();
    PortalRemoteKeyboard keyboard(*clientBus, tokens());
    keyboard.start({});
    EXPECT_EQ(keyboard.state(), RemoteKeyboard::State::starting) << keyboard.problem().toStdString();
    bool served = false;
    ASSERT_TRUE(waitUntil([&] {
        if (!served && startedOnDemand()) {
            serve();
            served = true;
        }
        return settled(keyboard);
    }));
    EXPECT_TRUE(served) << "the bus started the portal";
    ASSERT_EQ(keyboard.state(), RemoteKeyboard::State::ready) << keyboard.problem().toStdString();
    EXPECT_TRUE(keyboard.problem().isEmpty());
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession", "SelectDevices", "Start"}));
    RemoteKeyPoster poster(keyboard);
    ASSERT_TRUE(poster.typeScalar(U'a'));
    ASSERT_TRUE(waitUntil([&] { return portal.keys.size() == 2; }));
}

TEST_F(PortalRemoteKeyboardTest, WithoutAPortalOrAKeyboardItSaysWhatIsMissing)
{
    PortalRemoteKeyboard none(*clientBus, tokens());
    none.start({});
    EXPECT_EQ(none.state(), RemoteKeyboard::State::failed);
    EXPECT_TRUE(none.problem().contains("xdg-desktop-portal")) << none.problem().toStdString();
    RemoteKeyPoster poster(none);
    EXPECT_FALSE(poster.canPost());
    EXPECT_EQ(poster.cantPost(), none.problem());

    // A portal whose backends don't implement remote desktop says the same,
    // and is not asked for a session.
    portal.version = 0;
    serve();
    PortalRemoteKeyboard noBackend(*clientBus, tokens());
    noBackend.start({});
    ASSERT_TRUE(waitUntil([&] { return settled(noBackend); }));
    EXPECT_EQ(noBackend.state(), RemoteKeyboard::State::failed);
    EXPECT_EQ(noBackend.problem(), none.problem());
    EXPECT_TRUE(portal.calls.isEmpty()) << portal.calls.join(u' ').toStdString();
    portal.version = 2;

    portal.devices = 2; // a pointer, no keyboard
    PortalRemoteKeyboard pointerOnly(*clientBus, tokens());
    pointerOnly.start({});
    ASSERT_TRUE(waitUntil([&] { return settled(pointerOnly); }));
    EXPECT_EQ(pointerOnly.state(), RemoteKeyboard::State::failed);
    EXPECT_FALSE(pointerOnly.problem().isEmpty());
}

// Whoever owns the portal's name may answer in any shape: only a session
// handle that is one of the portal's session paths opens a session, a
// Response of another shape ends the request, only a request's first
// Response counts, and no token longer than a portal's is kept or sent.
TEST_F(PortalRemoteKeyboardTest, AnswersOfAnotherShapeOpenNoSessionAndAreNotKept)
{
    struct Case {
        const char *name;
        std::function<void(FakeRemoteDesktop &)> answer;
        bool ready;
    };
    QList<Case> cases{
        {"a Response of another signature", [](FakeRemoteDesktop &p) { p.oddResponse = true; }, false},
        {"a second Response with another session", [](FakeRemoteDesktop &p) { p.secondResponse = true; }, true},
        {"a restore token of 1 MiB", [](FakeRemoteDesktop &p) { p.restoreToken = QString(1 << 20, u't'); }, true},
    };
    for (const Velto::Testing::SessionHandleShape &shape :
         Velto::Testing::sessionHandleShapes(QStringLiteral("/org/freedesktop/portal/desktop/session/o1")))
        cases.append(
            {shape.name, [value = shape.value](FakeRemoteDesktop &p) { p.sessionHandle = value; }, shape.names});
    serve();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal.sessionHandle.reset();
        portal.restoreToken.reset();
        portal.oddResponse = portal.secondResponse = false;
        portal.selectedSessions.clear();
        savedToken.clear();
        c.answer(portal);
        PortalRemoteKeyboard keyboard(*clientBus, tokens());
        keyboard.start({});
        ASSERT_TRUE(waitUntil([&] { return settled(keyboard); })) << "still waiting for the desktop";
        EXPECT_EQ(keyboard.state() == RemoteKeyboard::State::ready, c.ready) << keyboard.problem().toStdString();
        if (!c.ready) {
            EXPECT_FALSE(keyboard.problem().contains("xdg-desktop-portal")) << "a portal answered";
            EXPECT_TRUE(portal.selectedSessions.isEmpty());
            continue;
        }
        ASSERT_EQ(portal.selectedSessions.size(), 1);
        EXPECT_TRUE(portal.selectedSessions.constFirst().startsWith("/org/freedesktop/portal/desktop/session/"));
        EXPECT_NE(portal.selectedSessions.constFirst(), "/org/freedesktop/portal/desktop/session/forged");
        EXPECT_LE(savedToken.size(), 4096);
    }

    // A token that large already kept from an earlier run is not sent back.
    savedToken = QString(1 << 20, u't');
    portal.restoreToken.reset();
    portal.sessionHandle.reset();
    portal.selected.clear();
    PortalRemoteKeyboard keyboard(*clientBus, tokens());
    keyboard.start({});
    ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
    ASSERT_FALSE(portal.selected.isEmpty());
    EXPECT_FALSE(portal.selected.constLast().contains("restore_token"));
}

// A declined request is asked again in the same run, the kept answer
// telling whether the desktop would ask the user.
TEST_F(PortalRemoteKeyboardTest, ADeclinedKeyboardIsAskedAgainWithoutARestart)
{
    serve();
    portal.startResponses = {1};
    portal.closesOnRefusal = true;
    PortalRemoteKeyboard keyboard(*clientBus, tokens());
    EXPECT_FALSE(keyboard.remembersConsent()) << "no answer kept: the desktop asks the user";
    keyboard.start({});
    ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
    ASSERT_EQ(keyboard.refusal(), RemoteKeyboard::Refusal::declined);
    // The session's end that follows the refusal leaves it one: nothing
    // asks again unbidden.
    EXPECT_FALSE(
        waitUntil([&] { return keyboard.state() != RemoteKeyboard::State::failed; }, std::chrono::milliseconds(300)));
    keyboard.start({});
    EXPECT_EQ(keyboard.state(), RemoteKeyboard::State::starting);
    EXPECT_EQ(keyboard.refusal(), RemoteKeyboard::Refusal::none);
    ASSERT_TRUE(waitUntil([&] { return settled(keyboard); }));
    EXPECT_EQ(keyboard.state(), RemoteKeyboard::State::ready) << keyboard.problem().toStdString();
    EXPECT_TRUE(keyboard.problem().isEmpty());
    EXPECT_EQ(portal.sessions, 2);
    EXPECT_TRUE(keyboard.remembersConsent());
}

// Asking for the keyboard shows the desktop's dialog, which takes the
// keyboard: never from the poster, which types in mid-dictation.
TEST(RemoteKeyPoster, NeverAsksForTheKeyboardAndSaysWhatItWaitsFor)
{
    FakeRemoteKeyboard keyboard;
    RemoteKeyPoster poster(keyboard);
    EXPECT_FALSE(poster.canPost());
    EXPECT_EQ(keyboard.starts, 0);
    EXPECT_TRUE(poster.cantPost().contains("hasn't lent")) << poster.cantPost().toStdString();
    keyboard.startsAs = RemoteKeyboard::State::starting;
    keyboard.start({});
    EXPECT_TRUE(poster.cantPost().contains("Answer your desktop's request")) << poster.cantPost().toStdString();
    keyboard.set(RemoteKeyboard::State::ready);
    EXPECT_TRUE(poster.canPost());
    EXPECT_TRUE(poster.cantPost().isEmpty());
    keyboard.set(RemoteKeyboard::State::off); // the desktop closed the session
    EXPECT_FALSE(poster.canPost());
    EXPECT_EQ(keyboard.starts, 1);
}

} // namespace
