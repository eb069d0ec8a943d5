// Meeting sensing against real services: a private PulseAudio server, an
// Xvfb display and a private session bus with the accessibility bus, all
// started here.

#include "Features/Meetings/MeetingSensing.h"

#include "DesktopSession.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Sim/FakeBrowserWindows.h"
#include "Platform/Sim/SimSystemAudio.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>

#include <unistd.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

const QString zoom = QStringLiteral("us.zoom.xos");
const QString firefox = QStringLiteral("org.mozilla.firefox");

// A client of the sound server that is no descendant of this test: the
// launcher forks twice, so the client's parent is not us.
class DetachedClient {
public:
    DetachedClient(const QString &program, const QStringList &args, const QString &server, bool feedSilence)
    {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server);
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        if (feedSilence)
            p.setStandardInputFile(QStringLiteral("/dev/zero"));
        qint64 pid = 0;
        if (p.startDetached(&pid))
            m_pid = qint32(pid);
    }
    ~DetachedClient()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }
    qint32 pid() const { return m_pid; }

private:
    qint32 m_pid = 0;
};

class PulseSensing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = server.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        // A null source as the microphone: the default source is no monitor.
        if (!server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                           QStringLiteral("source_name=velto_mic")})
            || !server.pactl({QStringLiteral("set-default-source"), QStringLiteral("velto_mic")}))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("pulseaudio refused the null source");
        pacat = QStandardPaths::findExecutable(QStringLiteral("pacat"));
        if (pacat.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("pacat is not installed");
    }

    // pacat under another name, so the server and /proc know it by that.
    QString renamed(const QString &name)
    {
        const QString path = bin.path() + u'/' + name;
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(pacat, path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return path;
    }

    MeetingSnapshot snap() { return sensing.snapshot({}, std::nullopt, false, 1); }

    static const SensedProcess *find(const MeetingSnapshot &s, qint32 pid)
    {
        for (const SensedProcess &p : s.processes)
            if (p.pid == pid)
                return &p;
        return nullptr;
    }

    PulseTestServer server;
    QString pacat;
    QTemporaryDir bin;
    Platform::PulseMeetingSensors audio;
    Platform::Sim::FakeBrowserWindows browsers;
    MeetingSensing sensing{audio, Platform::Processes::ProcessTree(), browsers};
};

} // namespace

TEST_F(PulseSensing, AMeetingAppRecordingIsInputAndMakesTheMicrophoneActive)
{
    EXPECT_FALSE(snap().micActive) << "nobody records yet";
    DetachedClient zoomApp(renamed(QStringLiteral("zoom")),
                           {QStringLiteral("--record"), QStringLiteral("--raw"), QStringLiteral("--device=velto_mic")},
                           server.address(), false);
    ASSERT_GT(zoomApp.pid(), 0);
    MeetingSnapshot s;
    ASSERT_TRUE(waitUntil([&] {
        s = snap();
        return find(s, zoomApp.pid()) && s.micActive;
    })) << describe(s).toStdString();
    EXPECT_EQ(*find(s, zoomApp.pid()), (SensedProcess{zoomApp.pid(), zoom, true, false}));
}

TEST_F(PulseSensing, OurOwnRecordingChildIsNeverListedAndLeavesTheMicrophoneIdle)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.address());
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(renamed(QStringLiteral("zoom")),
                {QStringLiteral("--record"), QStringLiteral("--raw"), QStringLiteral("--device=velto_mic")});
    ASSERT_TRUE(child.waitForStarted());
    const qint32 pid = qint32(child.processId());
    // The server sees it record...
    ASSERT_TRUE(waitUntil([&] {
        const auto all = audio.audioProcesses();
        return std::any_of(all.begin(), all.end(), [&](const SensedProcess &p) { return p.pid == pid && p.input; })
            && audio.defaultInputRunning();
    }));
    // ...but it is ours.
    const MeetingSnapshot s = snap();
    EXPECT_EQ(find(s, pid), nullptr);
    EXPECT_FALSE(s.micActive);
    child.kill();
    child.waitForFinished();
}

TEST_F(PulseSensing, APlayingBrowserIsOutputOnlyAndCapturesOfAMonitorAreNoInput)
{
    DetachedClient browser(renamed(QStringLiteral("firefox")),
                           {QStringLiteral("--playback"), QStringLiteral("--raw")}, server.address(), true);
    DetachedClient tap(renamed(QStringLiteral("obs")),
                       {QStringLiteral("--record"), QStringLiteral("--raw"),
                        QStringLiteral("--device=%1.monitor").arg(QLatin1String(PulseTestServer::othersSinkName))},
                       server.address(), false);
    ASSERT_GT(browser.pid(), 0);
    ASSERT_GT(tap.pid(), 0);
    std::vector<SensedProcess> all;
    ASSERT_TRUE(waitUntil([&] {
        all = audio.audioProcesses();
        return std::count_if(all.begin(), all.end(), [&](const SensedProcess &p) {
                   return p.pid == browser.pid() || p.pid == tap.pid();
               }) == 2;
    }));
    for (const SensedProcess &p : all) {
        if (p.pid == browser.pid())
            EXPECT_EQ(p, (SensedProcess{browser.pid(), firefox, false, true}));
        if (p.pid == tap.pid())
            EXPECT_EQ(p, (SensedProcess{tap.pid(), QStringLiteral("proc:obs"), false, false}));
    }
    const MeetingSnapshot s = snap();
    ASSERT_NE(find(s, browser.pid()), nullptr) << "a known application's sound";
    EXPECT_EQ(find(s, tap.pid()), nullptr);
    EXPECT_FALSE(s.micActive);
}

// ---------------------------------------------------------------------------
// The front application under Xvfb.

namespace {

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

} // namespace

TEST(FrontApplication, TheActiveWindowsProcessAndClassNameTheFrontApp)
{
    DesktopSession session;
    if (!session.failure().isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(session.failure().toStdString());
    session.enter();
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(session.display().constData(), &screenNumber);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const quint32 pid = 4242;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const char wmClass[] = "zoom\0zoom";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(wmClass),
                        wmClass);
    xcb_map_window(c, window);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, internAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &window);
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip: the server has it all

    Platform::Accessibility::AtspiDesktop desktop;
    const auto front = desktop.frontmost();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->pid, 4242);
    EXPECT_EQ(front->bundleId, zoom);
    const QList<SensedApp> apps =
        MeetingSensing::watchedApps({{firefox, QStringLiteral("firefox"), 77}}, front);
    EXPECT_EQ(apps, (QList<SensedApp>{{firefox, QStringLiteral("Firefox"), 77, false},
                                      {zoom, QStringLiteral("Zoom"), 4242, true}}));
    xcb_disconnect(c);
}

// ---------------------------------------------------------------------------
// A browser on the accessibility bus: a stand-in peer answering AT-SPI.

namespace {

// An AT-SPI object reference (so).
struct AtspiRef {
    QString bus;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &a, const AtspiRef &r)
{
    a.beginStructure();
    a << r.bus << r.path;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, AtspiRef &r)
{
    a.beginStructure();
    a >> r.bus >> r.path;
    a.endStructure();
    return a;
}

} // namespace

Q_DECLARE_METATYPE(AtspiRef)

namespace {

// Two windows: the first shows an ordinary page, the second (active) a
// meeting; each window holds one web document.
class StandInBrowser final : public QDBusVirtualObject {
public:
    StandInBrowser(QString busName, QString address) : m_bus(std::move(busName)), m_address(std::move(address)) {}
    std::atomic<bool> stall{false};
    std::atomic<bool> titleOnly{false}; // the meeting shows in the title alone
    std::atomic<int> titleReads{0};

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (stall)
            return true; // takes the call and never answers
        const QString path = message.path();
        const QString member = message.member();
        QDBusMessage reply;
        if (member == QLatin1String("GetChildren")) {
            QList<AtspiRef> refs;
            if (path == QLatin1String("/org/a11y/atspi/accessible/root"))
                refs = {{m_bus, QDBusObjectPath(QStringLiteral("/w/0"))}, {m_bus, QDBusObjectPath(QStringLiteral("/w/1"))}};
            else if (!path.endsWith(QLatin1String("/doc")))
                refs = {{m_bus, QDBusObjectPath(path + QStringLiteral("/doc"))}};
            reply = message.createReply(QVariant::fromValue(refs));
        } else if (member == QLatin1String("GetState")) {
            const bool active = path == QLatin1String("/w/1");
            reply = message.createReply(QVariant::fromValue(QList<uint>{active ? 2u : 0u, 0u}));
        } else if (member == QLatin1String("GetRole")) {
            reply = message.createReply(uint(path.endsWith(QLatin1String("/doc")) ? 95 : 23));
        } else if (member == QLatin1String("GetAttributeValue") && path.endsWith(QLatin1String("/doc"))
                   && message.arguments().value(0).toString() == QLatin1String("DocURL")) {
            const bool meeting = path.startsWith(QLatin1String("/w/1")) && !titleOnly;
            reply = message.createReply(meeting ? m_address : QStringLiteral("https://example.org/"));
        } else {
            if (member == QLatin1String("Get") || member == QLatin1String("GetName"))
                ++titleReads;
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
        }
        connection.send(reply);
        return true;
    }

private:
    QString m_bus;
    QString m_address;
};

// The stand-in on a connection and thread of its own, embedded in the
// accessibility registry like a toolkit's bridge.
class StandInPeer {
public:
    explicit StandInPeer(const QString &meeting)
    {
        qDBusRegisterMetaType<AtspiRef>();
        qDBusRegisterMetaType<QList<AtspiRef>>();
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return;
        m_conn = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(reply.arguments().value(0).toString(), QStringLiteral("velto-standin")));
        if (!m_conn->isConnected())
            return;
        m_thread.start();
        browser = std::make_unique<StandInBrowser>(m_conn->baseService(), meeting);
        browser->moveToThread(&m_thread);
        m_conn->registerVirtualObject(QStringLiteral("/"), browser.get(), QDBusConnection::SubPath);
        QDBusMessage embed = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"),
            QStringLiteral("org.a11y.atspi.Socket"), QStringLiteral("Embed"));
        embed << QVariant::fromValue(
            AtspiRef{m_conn->baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))});
        m_ok = m_conn->call(embed, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
    ~StandInPeer()
    {
        if (m_conn)
            m_conn->unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        m_thread.quit();
        m_thread.wait();
        browser.reset();
        m_conn.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("velto-standin"));
    }
    bool ok() const { return m_ok; }
    std::unique_ptr<StandInBrowser> browser;

private:
    std::unique_ptr<QDBusConnection> m_conn;
    QThread m_thread;
    bool m_ok = false;
};

void setAccessibility(bool on)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Set"));
    m << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
}

} // namespace

TEST(BrowserRooms, TheStandInBrowsersActiveWindowGivesItsMeetingFocused)
{
    DesktopSession session;
    if (!session.failure().isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(session.failure().toStdString());
    session.enter();
    setAccessibility(false);

    Platform::Accessibility::AtspiBrowserWindows windows;
    EXPECT_FALSE(windows.trusted());
    setAccessibility(true);
    ASSERT_TRUE(waitUntil([&] { return windows.trusted(); })) << "the change is followed, not polled";

    const QString meeting = QStringLiteral("https://meet.google.com/abc-defg-hij?authuser=0");
    StandInPeer peer(meeting);
    if (!peer.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the accessibility registry did not take the stand-in");

    // The stand-in answers for this process; the sensing is asked as for a
    // browser of that process (the own-process rule is the snapshot's, and
    // is tested against the doubles).
    Platform::Sim::SimMeetingSensors audio;
    const qint32 pid = qint32(::getpid());
    struct Run {
        MeetingSnapshot snapshot;
        qint64 ms = 0;
    };
    auto probe = [&](const QString &browser) {
        // Off the main thread, as the detector takes its snapshots.
        Run run;
        std::thread worker([&] {
            // A table that knows no process: the stand-in lives in this
            // process, which must not count as ours here.
            MeetingSensing sensing(audio, Platform::Processes::ProcessTree(QStringLiteral("/nonexistent"), 999999),
                                   windows);
            QElapsedTimer t;
            t.start();
            run.snapshot = sensing.snapshot({{browser, QStringLiteral("Firefox"), pid, true}}, browser, true, 1);
            run.ms = t.elapsed();
        });
        worker.join();
        return run;
    };

    const Run found = probe(firefox);
    ASSERT_EQ(found.snapshot.rooms.size(), 1) << describe(found.snapshot).toStdString();
    EXPECT_EQ(found.snapshot.rooms[0].room.identity, QStringLiteral("meet.google.com/abc-defg-hij"));
    EXPECT_TRUE(found.snapshot.rooms[0].isFocused);
    EXPECT_EQ(found.snapshot.rooms[0].appName, QStringLiteral("Firefox"));
    EXPECT_EQ(peer.browser->titleReads, 0) << "window titles are never read";
    std::cout << "snapshot probing a browser: " << found.ms << " ms\n";

    peer.browser->titleOnly = true;
    EXPECT_TRUE(probe(firefox).snapshot.rooms.isEmpty());
    peer.browser->titleOnly = false;

    peer.browser->stall = true;
    const Run stalled = probe(firefox);
    EXPECT_TRUE(stalled.snapshot.rooms.isEmpty());
    EXPECT_LT(stalled.ms, 1000) << "one call runs out, the browser is left";
    peer.browser->stall = false;

    setAccessibility(false);
    ASSERT_TRUE(waitUntil([&] { return !windows.trusted(); }));
    EXPECT_TRUE(probe(firefox).snapshot.rooms.isEmpty());
}
