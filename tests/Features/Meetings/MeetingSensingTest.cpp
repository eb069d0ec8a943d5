/*
 * Checks how raw readings of audio clients, running processes and browser windows become a meeting
 * snapshot. Most tests share a fixture that holds simulated audio, fake browsers, a clock moved by
 * hand and a temporary directory in place of /proc. A test first sets those inputs, then takes a
 * snapshot through the fixture and compares its fields, usually once per row of a case table. The
 * sensing object lives on between snapshots in one test, so what it caches carries over. Two plain
 * tests need no fixture because they call functions that work from their arguments alone.
 */
#include "Features/Meetings/MeetingResolver.h"
#include "Features/Meetings/MeetingSensing.h"
#include "MeetingSnapshotBuilder.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Sim/FakeBrowserWindows.h"
#include "Platform/Sim/SimSystemAudio.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Velto;
using Platform::Accessibility::Frontmost;
using Platform::Processes::ProcessTree;
using Platform::Processes::RunningApp;
using Platform::Sim::FakeBrowserWindows;
using Platform::Sim::SimMeetingSensors;
using Testing::chrome;
using Testing::firefox;
using Testing::zoom;

namespace {

const QString own = QStringLiteral("com.velto.Velto");
const QString meet = QStringLiteral("https://meet.google.com/abc-defg-hij");
const QString zoomRoom = QStringLiteral("https://us02web.zoom.us/j/123456789");
// Handed to the process tree as its own pid, so this process and everything descended from it
// count as ours.
constexpr qint32 self = 10;

// This process (10) with a child (11) and a grandchild (12), and other
// processes under init, laid out like /proc.
class MeetingSensingTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each pair is a pid and its parent. The chain 10, 11, 12 shows that ownership reaches
        // past direct children, while 200, 300 and 400 hang from init and stand for foreign
        // applications in the tests.
        for (auto [pid, parent] : {std::pair{1, 0}, {self, 1}, {11, self}, {12, 11}, {200, 1}, {300, 1}, {400, 1}})
            addProcess(pid, parent);
    }
    // Writes just the start of a stat line, up to the parent pid, plus an empty fd directory where
    // a test can place descriptor links. A failed ASSERT_TRUE returns from this helper only, so
    // the calling test records the failure but goes on.
    void addProcess(qint32 pid, qint32 parent)
    {
        const QString dir = m_proc.path() + u'/' + QString::number(pid);
        QDir().mkpath(dir + QStringLiteral("/fd"));
        QFile f(dir + QStringLiteral("/stat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(pid) + " (p) S " + QByteArray::number(parent) + " 0 0\n");
    }
    // Builds the object on first use and returns the same one afterwards, which the test of the
    // five-second cache depends on. The clock lambda reads m_now at each call, so a test moves
    // time by changing that member. The device directory lies inside the temporary directory, so
    // cameras of the real machine don't count.
    MeetingSensing &sensing()
    {
        if (!m_sensing)
            m_sensing.emplace(audio, ProcessTree(m_proc.path(), self, m_proc.path() + QStringLiteral("/dev")), browsers,
                              [this] { return m_now; });
        return *m_sensing;
    }
    // Passes no front application and a fixed time of 7.5, which the rooms test expects to find
    // again in the snapshot.
    MeetingSnapshot snap(const QList<SensedApp> &apps = {}, bool probe = false)
    {
        return sensing().snapshot(apps, std::nullopt, probe, 7.5);
    }

    QTemporaryDir m_proc;
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
    SimMeetingSensors audio;
    FakeBrowserWindows browsers;
    // Declared after the sensors and browsers it is built with, so it is destroyed before them.
    // Changes a test makes to those after construction must show in the next snapshot.
    std::optional<MeetingSensing> m_sensing;
};

using Processes = std::vector<SensedProcess>;

} // namespace

TEST_F(MeetingSensingTable, ProcessesOfThisAppAndOfUnknownPlayersAreDropped)
{
    struct Case {
        const char *what;
        SensedProcess process;
        bool kept;
    };
    // A process is dropped for one of two reasons. It is ours, by its place in the tree or by its
    // name, even while recording; or it is unknown and only plays sound. Recording is enough to
    // keep an unknown one: proc:arecord stays with input on, proc:rhythmbox goes with output
    // alone.
    const Case cases[] = {
        {"this process", {self, zoom, true, true}, false},
        {"a child of ours, whatever its name", {11, zoom, true, false}, false},
        {"a grandchild", {12, QStringLiteral("proc:pacat"), true, false}, false},
        {"named as this app", {200, own, true, false}, false},
        {"a helper named under this app", {200, own + QStringLiteral(".helper"), true, false}, false},
        {"a meeting app recording", {200, zoom, true, false}, true},
        {"an unknown process recording", {200, QStringLiteral("proc:arecord"), true, false}, true},
        {"an unknown process only playing", {200, QStringLiteral("proc:rhythmbox"), false, true}, false},
        {"by number only, playing", {200, QStringLiteral("pid:200"), false, true}, false},
        {"a known app only playing", {200, zoom, false, true}, true},
        {"a running browser's helper playing", {200, chrome + QStringLiteral(".helper"), false, true}, true},
    };
    // Chrome is listed as running for the last case, whose process has Chrome's identifier with a
    // suffix and a pid of its own, 200 rather than 300.
    const QList<SensedApp> apps{{chrome, QStringLiteral("Chrome"), 300, false}};
    for (const Case &c : cases) {
        audio.set({c.process});
        const MeetingSnapshot s = snap(apps);
        // Comparing whole lists also proves that a kept process passes through with its pid,
        // identifier and both flags unchanged.
        EXPECT_EQ(s.processes, c.kept ? QList<SensedProcess>{c.process} : QList<SensedProcess>{}) << c.what;
    }
    // Order and own identifiers are kept.
    audio.set({{300, QStringLiteral("proc:b"), true, false}, {200, QStringLiteral("proc:a"), true, false}});
    // Pid 300 and name b come first in the input, so sorting by either would fail here.
    EXPECT_EQ(snap().processes, (QList<SensedProcess>{{300, QStringLiteral("proc:b"), true, false},
                                                      {200, QStringLiteral("proc:a"), true, false}}));
}

TEST_F(MeetingSensingTable, TheMicrophoneIsActiveWhenTheInputRunsForSomebodyElse)
{
    struct Case {
        const char *what;
        bool inputRunning;
        Processes processes;
        bool micActive;
    };
    // The answer combines the device's running flag with the list of clients. A stopped input
    // means inactive, whatever the list says. A running input means active unless our own
    // recording explains it: an empty list leaves it unexplained, and so does a process of ours
    // that only plays.
    const Case cases[] = {
        {"only we record", true, {{self, own, true, false}}, false},
        {"only our child records", true, {{11, QStringLiteral("proc:pacat"), true, false}}, false},
        {"we and a meeting app record", true, {{self, own, true, false}, {200, zoom, true, false}}, true},
        {"the input runs for an unseen client", true, {}, true},
        {"the input runs, we only play", true, {{self, own, false, true}}, true},
        {"nobody records", false, {{200, zoom, true, false}}, false},
    };
    for (const Case &c : cases) {
        audio.set(c.processes);
        audio.setDefaultInputRunning(c.inputRunning);
        EXPECT_EQ(snap().micActive, c.micActive) << c.what;
    }
}

TEST_F(MeetingSensingTable, RoomsAreReadOnlyWhenProbingInTheOrderOfTheAppsWithTheirFocus)
{
    // The room sits in the second document while the first is the active one, so finding it
    // requires reading past the active window.
    browsers.set(300, {{QStringLiteral("https://example.org"), meet}, 0});
    browsers.set(400, {{zoomRoom}, 0});
    browsers.set(11, {{meet}, 0}); // a browser we started: never read
    const QList<SensedApp> apps{{zoom, QStringLiteral("Zoom"), 200, false},
                                {firefox, QStringLiteral("Firefox"), 400, true},
                                {chrome, QStringLiteral("Chrome"), 300, false},
                                {chrome, QStringLiteral("Chrome"), 11, false}};

    // Without probing, the browsers must not even be touched, which is checked here while nothing
    // has been read yet.
    EXPECT_TRUE(snap(apps, false).rooms.isEmpty());
    EXPECT_TRUE(browsers.probed().isEmpty());

    const MeetingSnapshot s = snap(apps, true);
    // Four applications give two rooms: Zoom is no browser, and pid 11 is a child of this process.
    // Firefox comes first because the application list has it before Chrome, although its pid,
    // 400, is the higher one.
    ASSERT_EQ(s.rooms.size(), 2);
    EXPECT_EQ(s.rooms[0].appId, firefox);
    EXPECT_EQ(s.rooms[0].appName, QStringLiteral("Firefox"));
    EXPECT_EQ(s.rooms[0].pid, 400);
    EXPECT_EQ(s.rooms[0].room, *MeetingURL::room(zoomRoom));
    EXPECT_TRUE(s.rooms[0].isFocused);
    EXPECT_EQ(s.rooms[1].appId, chrome);
    EXPECT_EQ(s.rooms[1].room.host, QStringLiteral("meet.google.com"));
    EXPECT_FALSE(s.rooms[1].isFocused);
    EXPECT_EQ(browsers.probed(), (QList<qint32>{400, 300})) << "only browsers, never our own";
    EXPECT_EQ(s.apps, apps);
    EXPECT_EQ(s.now, 7.5);

    // The fake browsers still hold their rooms, so the empty result comes from accessibility being
    // off.
    browsers.setAccessibilityOn(false);
    EXPECT_TRUE(snap(apps, true).rooms.isEmpty()) << "no trust, no rooms";
}

TEST_F(MeetingSensingTable, AManyWindowBrowserHasItsActiveWindowAndTwelveListedOnesReadOnce)
{
    struct Case {
        const char *what;
        int active;
        int roomAt; // -1: no room at all
        QList<int> read;
        bool found;
    };
    // Window indexes 0 to 11, the most that are read from the list besides the active window.
    QList<int> first12;
    for (int i = 0; i < 12; ++i)
        first12 << i;
    // The active window moves to the front and is skipped later: 3, 0, 1, 2, 4 and so on to 11.
    // That makes 12 reads, against 13 when the active window is 15 and lies outside the first
    // twelve.
    QList<int> withActive3{3};
    for (int i : first12)
        if (i != 3)
            withActive3 << i;
    const Case cases[] = {
        {"no room: active, then the first 12", 15, -1, QList<int>{15} + first12, false},
        {"the active window among the listed ones is read once", 3, -1, withActive3, false},
        {"a room in the active window ends the walk", 17, 17, {17}, true},
        {"a room in the 5th listed window", -1, 4, {0, 1, 2, 3, 4}, true},
        {"a room beyond the 12th listed window is not seen", 0, 13, first12, false},
    };
    const QList<SensedApp> apps{{firefox, QStringLiteral("Firefox"), 300, true}};
    for (const Case &c : cases) {
        FakeBrowserWindows::Browser b;
        // Twenty windows exceed the limit, so a walk without one would show in the recorded reads.
        // Only the window at roomAt holds a meeting; with -1 no index matches and every window
        // shows an ordinary page.
        for (int i = 0; i < 20; ++i)
            b.documents << (i == c.roomAt ? meet : QStringLiteral("https://example.org/%1").arg(i));
        b.active = c.active;
        // Each case gets its own fake and its own sensing object, so the reads recorded for one
        // case don't mix with the next.
        FakeBrowserWindows fresh;
        fresh.set(300, b);
        MeetingSensing sensing(audio, ProcessTree(m_proc.path(), self), fresh);
        const MeetingSnapshot s = sensing.snapshot(apps, firefox, true, 1);
        EXPECT_EQ(fresh.readWindows(), c.read) << c.what;
        EXPECT_EQ(s.rooms.size(), c.found ? 1 : 0) << c.what;
    }
}

TEST_F(MeetingSensingTable, OwnProcessesAreWorkedOutAgainOnlyAfterFiveSeconds)
{
    // The first call fills the cache at the current m_now. At exactly 5 s the old set is still
    // returned without pid 13, and at 5.001 s it is worked out again, so the age must exceed the
    // limit and not merely reach it.
    EXPECT_EQ(sensing().ownPIDs(), (QSet<qint32>{self, 11, 12}));
    addProcess(13, 12);
    m_now += std::chrono::seconds(5);
    EXPECT_FALSE(sensing().ownPIDs().contains(13)) << "cached";
    m_now += std::chrono::milliseconds(1);
    EXPECT_TRUE(sensing().ownPIDs().contains(13));
}

TEST_F(MeetingSensingTable, TheCameraIsInUseWhileAProcessHoldsAVideoDevice)
{
    QDir().mkpath(m_proc.path() + QStringLiteral("/dev"));
    // Opening for writing creates an empty file, which is enough for a device to be found by name.
    QFile(m_proc.path() + QStringLiteral("/dev/video2")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(snap().cameraActive);
    // The link names /dev/video2, as a real descriptor link would, and not the temporary path. It
    // need not resolve on the machine running the test.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/video2"), m_proc.path() + QStringLiteral("/200/fd/7")));
    EXPECT_TRUE(snap().cameraActive);
}

// A reading taken in place runs on the main thread: never where the
// camera's check would scan every process's descriptors.
TEST_F(MeetingSensingTable, AReadingAtHandIsNotTakenWhereTheCameraCheckScansEveryProcess)
{
    audio.setAtHand(true);
    EXPECT_TRUE(sensing().snapshotAtHand({}, std::nullopt, false, 7.5).has_value());
    EXPECT_FALSE(sensing().snapshotAtHand({}, std::nullopt, true, 7.5).has_value()) << "browsers are probed";
    // The third call repeats the arguments of the first, which succeeded. The video device created
    // here is the only difference, so its presence alone must turn the reading away.
    QDir().mkpath(m_proc.path() + QStringLiteral("/dev"));
    QFile(m_proc.path() + QStringLiteral("/dev/video0")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(sensing().snapshotAtHand({}, std::nullopt, false, 7.5).has_value());
    audio.setAtHand(false);
}

TEST(MeetingSensingApps, WatchedAppsAreRunningCallAppsAndBrowsersAndTheFrontApp)
{
    const QList<RunningApp> running{{zoom, QStringLiteral("zoom"), 60},
                                    {firefox, QStringLiteral("firefox-esr"), 50},
                                    {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("code"), 70},
                                    {own, QStringLiteral("velto"), 80}};
    struct Case {
        const char *what;
        std::optional<Frontmost> front;
        QList<SensedApp> apps;
    };
    // Results keep the order of the running list, with Zoom's pid 60 before Firefox's 50. A known
    // front application takes over its existing entry, so 50 becomes 55 and the entry turns
    // active, while an unknown one is appended under the front window's name. VSCode is running in
    // every case but appears only when in front.
    const Case cases[] = {
        {"no front application (Wayland)",
         std::nullopt,
         {{zoom, QStringLiteral("Zoom"), 60, false}, {firefox, QStringLiteral("Firefox"), 50, false}}},
        {"a known front application carries the window's process",
         Frontmost{55, firefox, QStringLiteral("firefox"), std::nullopt},
         {{zoom, QStringLiteral("Zoom"), 60, false}, {firefox, QStringLiteral("Firefox"), 55, true}}},
        {"an unknown front application is added",
         Frontmost{70, QStringLiteral("com.microsoft.VSCode"), QStringLiteral("Code"), std::nullopt},
         {{zoom, QStringLiteral("Zoom"), 60, false},
          {firefox, QStringLiteral("Firefox"), 50, false},
          {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("Code"), 70, true}}},
        {"a front application known by its Linux identity",
         Frontmost{56, QStringLiteral("firefox-esr"), QStringLiteral("firefox"), std::nullopt},
         {{zoom, QStringLiteral("Zoom"), 60, false}, {firefox, QStringLiteral("Firefox"), 56, true}}},
        {"this application in front is not",
         Frontmost{80, own, QStringLiteral("Velto"), std::nullopt},
         {{zoom, QStringLiteral("Zoom"), 60, false}, {firefox, QStringLiteral("Firefox"), 50, false}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MeetingSensing::watchedApps(running, c.front), c.apps) << c.what;
}

// Chromium stands under Chrome's entry of the catalog, yet the card and the
// log call it by its own name, whether its room is read or it only holds
// the microphone; a browser without a name of its own keeps the catalog's.
TEST_F(MeetingSensingTable, ABrowserIsCalledByItsOwnNameNotTheCatalogs)
{
    const QList<RunningApp> running{{chrome, QStringLiteral("chromium"), 300},
                                    {firefox, QStringLiteral("firefox"), 400}};
    // An empty string means the browser has no name of its own, which makes watchedApps fall back
    // to the catalog's name, as Firefox shows below.
    const auto ownName = [](const RunningApp &app) {
        return app.name == QStringLiteral("chromium") ? QStringLiteral("Chromium") : QString();
    };
    const QList<SensedApp> apps = MeetingSensing::watchedApps(running, std::nullopt, ownName);
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].name, QStringLiteral("Chromium"));
    EXPECT_EQ(apps[1].name, QStringLiteral("Firefox"));

    browsers.set(300, {{meet}, 0});
    const MeetingSnapshot withRoom = snap(apps, true);
    ASSERT_EQ(withRoom.rooms.size(), 1);
    EXPECT_EQ(withRoom.rooms[0].appName, QStringLiteral("Chromium"));

    // Holding the microphone with no room read: "Call in Chromium detected".
    audio.set({{300, chrome, true, false}});
    // The browser still holds the room, but without probing it isn't read, leaving the microphone
    // as the only sign of a call.
    MeetingSnapshot noRoom = snap(apps, false);
    noRoom.now = 10;
    MeetingResolver resolver;
    // A new resolver must offer a candidate from this single snapshot, with no earlier one to
    // compare against.
    const auto candidate = resolver.resolve(noRoom);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->appName, QStringLiteral("Chromium"));
    EXPECT_EQ(candidate->detectedTitle(), QStringLiteral("Call in Chromium detected"));
}

TEST(MeetingSensingIdentity, AClientIsKnownByItsFirstIdentityTheAliasTableMaps)
{
    struct Case {
        QStringList identities; // binary, executable, command, application id, portal id
        QString id;
    };
    // Identities are tried in list order until one maps, so electron is passed over and slack
    // decides. If none maps, a name that is present is kept as spelled behind proc:, spaces and
    // brackets included. With every entry empty, only the pid remains, giving pid:4321.
    const Case cases[] = {
        {{QStringLiteral("zoom"), QStringLiteral("zoom"), QStringLiteral("zoom"), {}, {}}, zoom},
        {{QStringLiteral("firefox-esr"), {}, QStringLiteral("Isolated Web Co"), QStringLiteral("Firefox"), {}},
         firefox},
        // A runtime's binary the table doesn't know; the executable it does.
        {{QStringLiteral("electron"), QStringLiteral("slack"), {}, {}, {}},
         QStringLiteral("com.tinyspeck.slackmacgap")},
        // Flatpak: the portal's app id.
        {{QStringLiteral("bwrap"), {}, {}, {}, QStringLiteral("us.zoom.Zoom")}, zoom},
        {{{}, {}, {}, QStringLiteral("com.google.Chrome"), {}}, chrome},
        {{QStringLiteral("Chromium"), {}, {}, {}, {}}, chrome},
        {{QStringLiteral("teams-for-linux"), {}, {}, {}, {}}, QStringLiteral("com.microsoft.teams2")},
        {{QStringLiteral("velto"), {}, {}, {}, {}}, own},
        {{{}, QStringLiteral("rhythmbox"), QStringLiteral("rhythmbox"), {}, {}}, QStringLiteral("proc:rhythmbox")},
        {{QStringLiteral("My Player (beta)"), {}, {}, {}, {}}, QStringLiteral("proc:My Player (beta)")},
        {{{}, {}, {}, {}, {}}, QStringLiteral("pid:4321")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Platform::clientIdentity(c.identities, 4321), c.id) << c.identities.join(u'|').toStdString();
}
