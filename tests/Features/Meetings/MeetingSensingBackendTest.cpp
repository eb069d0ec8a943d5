// Meeting sensing against real services: a private PulseAudio server, an
// Xvfb display and a private session bus with the accessibility bus, all
// started here.

#include "Features/Meetings/MeetingResolver.h"
#include "Features/Meetings/MeetingSenses.h"
#include "Features/Meetings/MeetingSensing.h"
#include "MeetingSnapshotBuilder.h"
#include "StandInBrowser.h"

#include "DesktopSession.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Sim/FakeBrowserWindows.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimSystemAudio.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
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

TEST_F(PulseSensing, OnAComputerWithoutAMicrophoneRecordingTheDefaultMonitorIsInput)
{
    // No microphone: the only sources are sinks' monitors, and the default
    // source is one of them. A call application records from it.
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("set-default-source"), QLatin1String(PulseTestServer::sinkName) + QStringLiteral(".monitor")}));
    DetachedClient zoomApp(renamed(QStringLiteral("zoom")), {QStringLiteral("--record"), QStringLiteral("--raw")},
                           server.address(), false);
    // Another monitor than the default one is still what the computer plays.
    DetachedClient tap(renamed(QStringLiteral("obs")),
                       {QStringLiteral("--record"), QStringLiteral("--raw"),
                        QStringLiteral("--device=%1.monitor").arg(QLatin1String(PulseTestServer::othersSinkName))},
                       server.address(), false);
    ASSERT_GT(zoomApp.pid(), 0);
    ASSERT_GT(tap.pid(), 0);
    MeetingSnapshot s;
    ASSERT_TRUE(waitUntil([&] {
        s = snap();
        return find(s, zoomApp.pid()) && s.micActive;
    })) << describe(s).toStdString();
    EXPECT_EQ(*find(s, zoomApp.pid()), (SensedProcess{zoomApp.pid(), zoom, true, false}));
    EXPECT_EQ(find(s, tap.pid()), nullptr) << describe(s).toStdString();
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
    DetachedClient browser(renamed(QStringLiteral("firefox")), {QStringLiteral("--playback"), QStringLiteral("--raw")},
                           server.address(), true);
    DetachedClient tap(renamed(QStringLiteral("obs")),
                       {QStringLiteral("--record"), QStringLiteral("--raw"),
                        QStringLiteral("--device=%1.monitor").arg(QLatin1String(PulseTestServer::othersSinkName))},
                       server.address(), false);
    ASSERT_GT(browser.pid(), 0);
    ASSERT_GT(tap.pid(), 0);
    // The tap records once the server lists its stream.
    ASSERT_TRUE(waitUntil([&] {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server.address());
        pactl.setProcessEnvironment(env);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
        pactl.waitForFinished(3000);
        return pactl.readAllStandardOutput().contains(
            QStringLiteral("application.process.id = \"%1\"").arg(tap.pid()).toUtf8());
    }));
    std::vector<SensedProcess> all;
    ASSERT_TRUE(waitUntil([&] {
        all = audio.audioProcesses();
        return std::any_of(all.begin(), all.end(), [&](const SensedProcess &p) { return p.pid == browser.pid(); });
    }));
    for (const SensedProcess &p : all) {
        if (p.pid == browser.pid()) {
            EXPECT_EQ(p, (SensedProcess{browser.pid(), firefox, false, true}));
        }
        EXPECT_NE(p.pid, tap.pid()) << "recording what the computer plays is not input";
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

// One desktop for the tests below: this process's session bus connection
// can't be pointed at a second one.
class Desktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = new DesktopSession; }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    void SetUp() override
    {
        if (!session->failure().isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(session->failure().toStdString());
        session->enter();
    }
    static inline DesktopSession *session = nullptr;
};

TEST_F(Desktop, TheActiveWindowsProcessAndClassNameTheFrontApp)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(session->display().constData(), &screenNumber);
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
    EXPECT_EQ(MeetingSensing::frontIdentifier(front), zoom);
    const QList<SensedApp> apps = MeetingSensing::watchedApps({{firefox, QStringLiteral("firefox"), 77}}, front);
    EXPECT_EQ(apps, (QList<SensedApp>{{firefox, QStringLiteral("Firefox"), 77, false},
                                      {zoom, QStringLiteral("Zoom"), 4242, true}}));

    // The answer is kept between reads; the window manager naming another
    // active window makes the next read find that one.
    const xcb_window_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const quint32 otherPid = 5151;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, other, internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &otherPid);
    const char otherClass[] = "slack\0Slack";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, other, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(otherClass),
                        otherClass);
    xcb_map_window(c, other);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, internAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &other);
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // The announcement reaches the reader's own connection on its own time.
    std::optional<Platform::Accessibility::Frontmost> now;
    EXPECT_TRUE(waitUntil([&] {
        now = desktop.frontmost();
        return now && now->pid == 5151;
    })) << "still "
        << (now ? now->pid : 0);
    EXPECT_EQ(now ? now->name : QString(), QStringLiteral("Slack"));
    xcb_disconnect(c);
}

// ---------------------------------------------------------------------------
// A browser on the accessibility bus: a stand-in peer answering AT-SPI.

TEST_F(Desktop, TheStandInBrowsersActiveWindowGivesItsMeetingFocused)
{
    setAccessibility(false);

    Platform::Accessibility::AtspiBrowserWindows windows;
    EXPECT_FALSE(windows.accessibilityOn());
    setAccessibility(true);
    ASSERT_TRUE(waitUntil([&] { return windows.accessibilityOn(); })) << "the change is followed, not polled";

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
    ASSERT_TRUE(waitUntil([&] { return !windows.accessibilityOn(); }));
    EXPECT_TRUE(probe(firefox).snapshot.rooms.isEmpty());
}

// ---------------------------------------------------------------------------
// Imitations of the Linux call clients on one desktop: each is a sound
// server client under the client's own process name and application name,
// with a window of the client's class and title, as `pactl list
// source-outputs` and `xprop` show them for the real ones.

namespace {

struct Client {
    const char *name;
    /// The process (binary) name, the sound server's application.name and
    /// stream name.
    const char *binary, *appName, *streamName;
    bool alsoPlays; ///< a second process of the same name plays (a huddle)
    const char *instance, *wmClass, *title;
    MeetingPlatform platform;
};

const Client kClients[] = {
    // Zoom's desktop client: /opt/zoom/zoom, its voice engine's streams.
    {"zoom", "zoom", "ZOOM VoiceEngine", "recStream", false, "zoom", "zoom", "Zoom Meeting", MeetingPlatform::zoom},
    // Google Meet in Chromium: the browser's record stream, the room in the
    // active tab's title.
    {"meet", "chromium", "Chromium", "RecordStream", false, "chromium", "Chromium", "Meet - abc-defg-hij - Chromium",
     MeetingPlatform::googleMeet},
    // Teams on the web in Firefox (its Linux app is gone).
    {"teams", "firefox-esr", "Firefox", "AudioCallbackDriver", false, "Navigator", "firefox-esr",
     "Meeting with Ada | Microsoft Teams \u2014 Mozilla Firefox", MeetingPlatform::teams},
    // Webex on the web in Chrome.
    {"webex", "chrome", "Google Chrome", "RecordStream", false, "google-chrome", "Google-chrome",
     "Webex Meeting - Google Chrome", MeetingPlatform::webex},
    // A Slack huddle in the desktop app: it records and plays.
    {"slack", "slack", "Slack", "RecordStream", true, "slack", "Slack", "Huddle: #design - Slack",
     MeetingPlatform::slack},
};

} // namespace

TEST_F(Desktop, EachLinuxCallClientsImitationMakesItsCall)
{
    PulseTestServer pulse;
    if (const QString why = pulse.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    const QString pacat = QStandardPaths::findExecutable(QStringLiteral("pacat"));
    if (pacat.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("pacat is not installed");
    QTemporaryDir bin;
    // The server's default source is a sink's monitor, as on a computer
    // without a microphone: what records from it still counts.
    Platform::PulseMeetingSensors audio;
    Platform::Sim::FakeBrowserWindows browsers;
    browsers.setAccessibilityOn(false); // no accessibility bus: titles only
    Platform::Sim::SimMicPermission mic;
    Platform::Accessibility::AtspiDesktop desktop;
    SystemMeetingSenses senses(
        audio, browsers, mic, [&] { return desktop.frontmost(); }, [&] { return desktop.windows(); });

    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(session->display().constData(), &screenNumber);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    for (const Client &client : kClients) {
        SCOPED_TRACE(client.name);
        const QString program = bin.path() + u'/' + QLatin1String(client.binary);
        if (!QFile::exists(program)) {
            ASSERT_TRUE(QFile::copy(pacat, program));
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QStringList names{QStringLiteral("--client-name=") + QLatin1String(client.appName),
                                QStringLiteral("--stream-name=") + QLatin1String(client.streamName)};
        DetachedClient records(program, QStringList{QStringLiteral("--record"), QStringLiteral("--raw")} + names,
                               pulse.address(), false);
        ASSERT_GT(records.pid(), 0);
        std::optional<DetachedClient> plays;
        if (client.alsoPlays)
            plays.emplace(program, QStringList{QStringLiteral("--playback"), QStringLiteral("--raw")} + names,
                          pulse.address(), true);

        // Its window, in front, of its process.
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const quint32 pid = quint32(records.pid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        const QByteArray wmClass = QByteArray(client.instance) + '\0' + client.wmClass + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        const QByteArray title = QByteArray(client.title);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_NAME"),
                            internAtom(c, "UTF8_STRING"), 8, uint32_t(title.size()), title.constData());
        xcb_map_window(c, window);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, internAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                            &window);
        xcb_flush(c);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

        // Read as the detector reads: its apps and front on this thread, the
        // snapshot, then what it makes of it.
        MeetingSnapshot s;
        std::optional<MeetingCandidate> call;
        const bool found = waitUntil([&] {
            const MeetingSenses::Running running = senses.runningApps();
            s = senses.snapshot(running.apps, running.front, false, 100);
            MeetingResolver resolver;
            call = resolver.resolve(s);
            // The source's running state is told apart from the stream's.
            return call && call->platform == client.platform && s.micActive;
        });
        EXPECT_TRUE(found) << describe(s).toStdString() << " -> " << describe(call).toStdString();
        // The log names applications as this desktop does.
        const QString line = describe(s) + u' ' + describe(call);
        for (const char *foreign :
             {"us.zoom", "com.google", "org.mozilla", "com.tinyspeck", "com.microsoft", "com.webex", "com.apple"})
            EXPECT_FALSE(line.contains(QLatin1String(foreign))) << line.toStdString();
        xcb_destroy_window(c, window);
        xcb_flush(c);
    }
    xcb_disconnect(c);
}
