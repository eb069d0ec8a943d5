// The update store against the stand-in: its schedule on the fake clock, the
// feed's answers, and installations through a scripted installer.

#include "Features/Settings/Store/Settings.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;
using Kind = UpdateStore::Phase::Kind;
using Velto::Standin::Reply;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

const QString kFeed = QStringLiteral("/downloads/linux/appcast.json");

// The defaults describe a release newer than the running copy in appJson, 2.5.0 against 2.4.0. The
// scripted installer ignores the address, size and hash, so they only have to be readable.
QJsonObject releaseJson(qint64 build, QString version = QStringLiteral("2.5.0"), bool critical = false)
{
    QJsonObject r{{"version", version},
                  {"build", build},
                  {"date", "2026-12-01"},
                  {"url", "https://downloads.example.com/velto.tar.gz"},
                  {"bytes", 1000},
                  {"sha256", QString(64, u'a')},
                  {"notes", QJsonArray{"One.", "Two.", "Three."}}};
    // The key is left out altogether when false, so most tests also cover a feed that doesn't
    // mention it.
    if (critical)
        r["critical"] = true;
    return r;
}
Reply feedOf(const QJsonObject &release)
{
    return Reply::json(QJsonObject{{"latest", release}});
}

/// Reports the steps it is given, then returns or throws as told.
class ScriptedInstaller final : public UpdateInstaller {
public:
    QList<Step> steps;
    // Null means the installation succeeds. It's looked at last, so a running recording wins over
    // it.
    std::exception_ptr failure;
    bool askedRecording = false;
    bool recordingAnswer = false;
    int installs = 0;
    // Has to be set before an installation with a hold, which sleeps on it; SetUp does so.
    Platform::Sim::FakeClock *clock = nullptr;
    /// While set, the installer waits on the clock before returning.
    std::optional<std::chrono::milliseconds> hold;
    /// Why this copy can't install itself; none: it can.
    std::optional<QString> blocked;

    // Read afresh at each call, so a test can block or unblock a store that already exists.
    std::optional<QString> cannotInstall() const override { return blocked; }

    // Runs in a fixed order: report every step, wait out the hold, ask about a recording, then
    // fail or return. Returning normally is what the store takes as the hand-over.
    QCoro::Task<> install(UpdateFeed::Release, bool keepRecordings, Report report, RecordingRuns recordingRuns) override
    {
        ++installs;
        EXPECT_TRUE(keepRecordings);
        for (const Step &s : steps)
            report(s);
        // Suspending here leaves the store at the last reported step until the test advances the
        // clock, which gives the test time to look at a running installation.
        if (hold)
            co_await clock->sleep(*hold);
        // Asked after the hold and not at the start, so that a recording begun in the meantime
        // still stops the installation.
        askedRecording = true;
        recordingAnswer = recordingRuns();
        if (recordingAnswer)
            throw Failure(UpdateStore::notWhileRecording);
        if (failure)
            std::rethrow_exception(failure);
    }
};

// Owns everything a store points to. Tests keep their stores in local variables, which are
// destroyed before these members, so a store doesn't outlive its dependencies. State in defaults
// is shared by the stores of one test, which is how a second launch is played.
class UpdateStoreFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        installer.clock = &clock;
    }

    /// A store as the app makes it, reading the shared defaults.
    std::unique_ptr<UpdateStore> makeStore()
    {
        UpdateStore::Deps deps;
        deps.settings = &settings;
        deps.defaults = &defaults;
        deps.clock = &clock;
        // Takes the server's address as it is now, so the server must already be started. The
        // token callback gives none, as when nobody is signed in.
        deps.client = APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // The callbacks read the fixture's fields when called, not when the store is made.
        // Changing appJson or recording in mid-test therefore reaches a live store.
        deps.version = [this] { return std::optional<QByteArray>(appJson); };
        deps.installer = &installer;
        deps.recordingRuns = [this] { return recording; };
        // Notes the fake time of the request and answers with quitGoes; false stands for a quit
        // that was refused.
        deps.quit = [this]() -> QCoro::Task<bool> {
            quitAskedAt = clock.continuousMs();
            co_return quitGoes;
        };
        return std::make_unique<UpdateStore>(std::move(deps));
    }
    int fetches() const { return int(server.requests("GET", kFeed).size()); }
    /// Runs the loop a little: enough for a fetch that was going to start to
    /// reach the stand-in (used only to show that none did).
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    /// Ticks and waits until the fetch it starts has been answered: a
    /// success moves lastChecked, a failure the phase.
    bool tickAndWait(UpdateStore &store, bool succeeds = true)
    {
        // Both spies must exist before the tick, or a signal sent during it would be missed. A
        // success has to move lastChecked exactly once; a failure is recognised by at least one
        // phase change, so this can't wait for a failure that leaves the phase as it was.
        QSignalSpy checked(&store, &UpdateStore::lastCheckedChanged);
        QSignalSpy phase(&store, &UpdateStore::phaseChanged);
        tick();
        return waitUntil([&] { return succeeds ? checked.count() == 1 : phase.count() >= 1; });
    }
    // Advances the fake clock by one interval of the store's schedule. The tests below count
    // twelve of these to the hour.
    void tick() { clock.advance(UpdateStore::tick); }

    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::UserDefaults defaults;
    // Holds a pointer to defaults, so it has to be declared after it.
    Settings settings{&defaults, nullptr};
    ScriptedInstaller installer;
    // Build 800 of 2.4.0 is the baseline: build 812 of 2.5.0 is newer, and build 800 of "2.4" is
    // the same copy.
    QByteArray appJson = R"({"id":"app.velto.Velto","version":"2.4.0","build":800})";
    bool recording = false;
    bool quitGoes = true;
    // Fake clock time at which the store asked to quit; -1 while it hasn't.
    qint64 quitAskedAt = -1;
};

} // namespace

TEST_F(UpdateStoreFeed, TheLaunchFetchOffersANewerReleaseAndWelcomesItOncePerBuild)
{
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    // Serves two purposes: a fetch only 60 seconds old shows that a launch doesn't wait for the
    // hour, and having any earlier fetch is what lets the welcome page open.
    defaults.set(UpdateStore::lastCheckedKey, double(clock.now().toSecsSinceEpoch() - 60));
    auto store = makeStore();
    store->start();
    ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::available; }))
        << "a fetch at launch, though the last was a minute ago";
    EXPECT_EQ(store->offered()->build, 812);
    EXPECT_TRUE(store->welcomeOpen()) << "the first automatic fetch of a launch welcomes a new build";
    EXPECT_FALSE(store->welcomeAsked()) << "nobody asked: it waits for the end of a first run";
    store->openWelcome();
    EXPECT_TRUE(store->welcomeAsked()) << "Update on the island asks for it";
    store->setWelcomeOpen(false);
    EXPECT_FALSE(store->welcomeAsked());
    EXPECT_EQ(defaults.integerValue(UpdateStore::welcomedKey), 812);
    EXPECT_EQ(store->menuLine(), QStringLiteral("Update to 2.5.0"));
    // The fake clock hasn't moved since the fetch, so the times can be compared for equality.
    EXPECT_EQ(store->lastChecked(), clock.now());
    EXPECT_DOUBLE_EQ(defaults.doubleValue(UpdateStore::lastCheckedKey), clock.now().toMSecsSinceEpoch() / 1000.0);

    const Standin::RecordedRequest request = server.requests("GET", kFeed).constFirst();
    // The whole-number division keeps t the same for 15 minutes: seconds 1800 to 2699 all give 2,
    // and 2700 gives 3.
    EXPECT_EQ(request.query.queryItemValue("t"), QString::number(clock.now().toSecsSinceEpoch() / 900));
    EXPECT_FALSE(request.hasHeader("Authorization")) << "the feed never carries the session";

    // The next launch finds the same build: announced, not welcomed again.
    store.reset();
    auto next = makeStore();
    next->start();
    ASSERT_TRUE(waitUntil([&] { return next->phase().kind == Kind::available; }));
    // The first store saved 812 under welcomedKey in the shared defaults, so this launch knows the
    // page was shown already.
    EXPECT_FALSE(next->welcomeOpen());
    EXPECT_EQ(next->pending()->build, 812);
}

// Leaves lastCheckedKey unset, the one difference from the launch above that keeps the page
// closed. The build isn't recorded as welcomed either.
TEST_F(UpdateStoreFeed, AFirstLaunchOnThisComputerAnnouncesButShowsNoWhatChangedPage)
{
    // Nothing was ever fetched here: no earlier version to compare with.
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    auto store = makeStore();
    store->start();
    ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::available; }));
    EXPECT_FALSE(store->welcomeOpen());
    EXPECT_EQ(store->pending()->build, 812) << "the island and the menu still announce it";
    EXPECT_EQ(defaults.integerValue(UpdateStore::welcomedKey), 0);
}

TEST_F(UpdateStoreFeed, ACopyThatCantInstallItselfNeverOffersTheUpdate)
{
    settings.setAutoUpdate(false);
    installer.blocked = QStringLiteral("This copy of Velto runs from a build folder, not an install, so it can't "
                                       "replace itself.");
    auto store = makeStore();
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    // True means a check by hand, which runs even though automatic updates are off. A blocked copy
    // still learns of the release; only the wording and install() differ.
    runTask(store->check(true));
    ASSERT_EQ(store->phase().kind, Kind::available);
    EXPECT_EQ(store->menuLine(), QStringLiteral("Velto 2.5.0 is available"));
    EXPECT_EQ(store->offerTitle(*store->offered()), QStringLiteral("Velto 2.5.0 is available"));
    EXPECT_EQ(store->downloadPage(), server.baseUrl().resolved(QUrl("/download")));
    store->install();
    // Gives a wrongly started installation the chance to show itself before the count is checked.
    settle();
    EXPECT_EQ(installer.installs, 0);
    EXPECT_EQ(store->phase().kind, Kind::available) << "never a failure to try again";

    // The title changes without another check, since the store asks the installer each time it
    // words the offer.
    installer.blocked.reset();
    EXPECT_EQ(store->offerTitle(*store->offered()), QStringLiteral("Velto 2.5.0 is ready"));
}

TEST_F(UpdateStoreFeed, AutomaticFetchesFollowTheSettingTheHourAndRetryAFailureAtTheNextTick)
{
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    settings.setAutoUpdate(false);
    // An earlier version fetched the feed here two hours ago.
    defaults.set(UpdateStore::lastCheckedKey, double(clock.now().toSecsSinceEpoch() - 7200));
    // The last fetch is two hours old, so one is overdue and only the setting holds it back.
    auto store = makeStore();
    store->start();
    tick();
    tick();
    settle();
    EXPECT_EQ(fetches(), 0) << "nothing while automatic updates are off";

    settings.setAutoUpdate(true);
    EXPECT_EQ(fetches(), 0) << "turning it on waits for the next tick";
    ASSERT_TRUE(tickAndWait(*store));
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(store->phase().kind, Kind::available);
    EXPECT_TRUE(store->welcomeOpen()) << "the launch's first successful fetch welcomes it, at a tick too";

    // Eleven ticks, one short of the hour. The twelfth comes from tickAndWait below and must
    // fetch.
    for (int i = 1; i < 12; ++i)
        tick();
    settle();
    EXPECT_EQ(fetches(), 1) << "not again within the hour";

    // Created only now, with the release already offered, so they count just what the repeated
    // answer causes.
    QSignalSpy phase(store.get(), &UpdateStore::phaseChanged);
    QSignalSpy offered(store.get(), &UpdateStore::offeredChanged);
    QSignalSpy welcome(store.get(), &UpdateStore::welcomeOpenChanged);
    ASSERT_TRUE(tickAndWait(*store)) << "an hour after the last fetch";
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(phase.count() + offered.count() + welcome.count(), 0) << "the same release again notifies nobody";

    server.on("GET", kFeed, Reply::json(QJsonObject{}, 500));
    for (int i = 1; i < 12; ++i)
        tick();
    // Waits for the phase, because a failed fetch leaves lastChecked alone. The phase does move
    // here, from available to idle.
    ASSERT_TRUE(tickAndWait(*store, false));
    EXPECT_EQ(fetches(), 3);
    EXPECT_EQ(store->phase().kind, Kind::idle) << "an automatic failure is silent";
    EXPECT_FALSE(store->pending());
    EXPECT_EQ(store->offered()->build, 812) << "and forgets nothing";
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    // The failure didn't restart the hour, so a single tick is enough, not twelve.
    ASSERT_TRUE(tickAndWait(*store)) << "retried at the next tick";
    EXPECT_EQ(store->phase().kind, Kind::available);
}

TEST_F(UpdateStoreFeed, AFetchByHandSaysWhatWentWrongInOneSentence)
{
    const QString host = server.baseUrl().host();
    const QString notAnswering = host + QStringLiteral(" isn't answering right now. Try again later.");
    // The connection breaks after 10 bytes of a good answer, which must read as a network problem
    // and not as an unreadable feed.
    Reply cut = Reply::json(QJsonObject{{"latest", releaseJson(812)}});
    cut.cutAfterBytes = 10;
    // A 404 with an empty body means the list isn't there yet, while a 404 carrying a JSON detail
    // counts as a server that isn't answering. Valid JSON with fields missing gets the same
    // sentence as broken JSON.
    const QList<std::pair<Reply, QString>> cases{
        {Reply::raw(404, ""), QStringLiteral("Velto can't find the update list on ") + host + QStringLiteral(" yet.")},
        {Reply::json(QJsonObject{{"detail", "Gone fishing"}}, 404), notAnswering},
        {Reply::json(QJsonObject{{"detail", "Boom"}}, 500), notAnswering},
        {Reply::json(QJsonObject{}, 401), notAnswering},
        {Reply::raw(200, "{not json"), QStringLiteral("Velto sent something this version can't read.")},
        {Reply::json(QJsonObject{{"latest", QJsonObject{{"version", "2.5"}}}}),
         QStringLiteral("Velto sent something this version can't read.")},
        {cut, QStringLiteral("Can't reach Velto. Check your connection.")},
    };
    settings.setAutoUpdate(false);
    auto store = makeStore();
    for (const auto &[reply, sentence] : cases) {
        // Each answer serves one request, so a case can't leave its reply to the next.
        server.once("GET", kFeed, reply);
        // The phase already reads failed from the second case on, so its value alone wouldn't
        // prove that the new check ran; a change counted by a fresh spy does.
        QSignalSpy phases(store.get(), &UpdateStore::phaseChanged);
        runTask(store->check(true));
        ASSERT_GE(phases.count(), 1);
        EXPECT_EQ(store->phase().kind, Kind::failed) << sentence.toStdString();
        EXPECT_EQ(store->phase().sentence, sentence);
        // Only a readable answer counts as a check, so after nothing but failures there's still no
        // date.
        EXPECT_FALSE(store->lastChecked().isValid());
    }

    server.once("GET", kFeed, Reply::json(QJsonObject{}, 500));
    runTask(store->check(false));
    EXPECT_EQ(store->phase().kind, Kind::idle) << "an automatic fetch that fails shows nothing";

    // A check by hand first uses up the launch's welcome.
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    runTask(store->check(true));
    EXPECT_EQ(store->phase().kind, Kind::available);
    EXPECT_FALSE(store->welcomeOpen());
    runTask(store->check(false));
    EXPECT_FALSE(store->welcomeOpen());
    EXPECT_EQ(defaults.integerValue(UpdateStore::welcomedKey), 0);
}

TEST_F(UpdateStoreFeed, TheRunningVersionIsUpToDateAndADismissedBuildWaitsForTheNext)
{
    settings.setAutoUpdate(false);
    auto store = makeStore();
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    runTask(store->check(true));
    // A check by hand doesn't open the page, so it's opened here to have something to close.
    store->openWelcome();
    ASSERT_TRUE(store->welcomeOpen());

    // The same numbers and build as this copy, though the text differs.
    server.on("GET", kFeed, feedOf(releaseJson(800, QStringLiteral("2.4"))));
    runTask(store->check(true));
    EXPECT_EQ(store->phase().kind, Kind::upToDate);
    // A missing part counts as zero: "2.4" equals the running 2.4.0, and the builds are both 800.
    EXPECT_FALSE(store->offered());
    EXPECT_FALSE(store->welcomeOpen()) << "an open welcome closes";

    server.on("GET", kFeed, feedOf(releaseJson(812)));
    runTask(store->check(true));
    // Dismissing silences this one build. The release stays known, but neither pending() nor the
    // menu mentions it.
    store->dismiss();
    EXPECT_FALSE(store->pending());
    EXPECT_FALSE(store->menuLine());
    // Same build 812 as the one dismissed; only the critical mark brings it back.
    server.on("GET", kFeed, feedOf(releaseJson(812, QStringLiteral("2.5.0"), true)));
    runTask(store->check(true));
    EXPECT_EQ(store->pending()->build, 812) << "a critical release stays announced";
    // Build 813 isn't the dismissed 812, so it's announced without being critical.
    server.on("GET", kFeed, feedOf(releaseJson(813, QStringLiteral("2.5.1"))));
    runTask(store->check(true));
    EXPECT_EQ(store->menuLine(), QStringLiteral("Update to 2.5.1"));

    // A newer copy installed: the feed's release is no longer news.
    appJson = R"({"version":"2.6","build":1})";
    // The version decides before the build: 2.6 beats the offered 2.5.1, although its build 1 is
    // far below 813.
    runTask(store->check(true));
    EXPECT_EQ(store->phase().kind, Kind::upToDate);
}

TEST_F(UpdateStoreFeed, AnInstallationMapsItsStepsAndQuitsSevenTenthsOfASecondAfterTheHandOver)
{
    settings.setAutoUpdate(false);
    auto store = makeStore();
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    runTask(store->check(true));

    using S = UpdateInstaller::Step;
    // The fraction 0.425 is shown as 42%, not 43%.
    installer.steps = {{S::Kind::downloading, 0.425}, {S::Kind::verifying}, {S::Kind::unpacking}};
    // A second of fake time, so the installation stays at unpacking until the clock is advanced
    // below.
    installer.hold = 1s;
    QStringList lines;
    // Connected before install(), because the first line, 0%, comes from the store itself before
    // the installer reports anything.
    QObject::connect(store.get(), &UpdateStore::phaseChanged, [&] { lines << store->menuLineText(); });
    store->install();
    ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::unpacking; }));
    EXPECT_EQ(lines, (QStringList{"Installing Velto, 0%", "Installing Velto, 42%",
                                  "Installing Velto, checking the download", "Installing Velto, unpacking"}));

    // Nothing else moves the phase while installing.
    store->install();
    runTask(store->check(true));
    runTask(store->check(false));
    EXPECT_EQ(store->phase().kind, Kind::unpacking);
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(installer.installs, 1);

    // The moment the hold runs out, worked out before the clock moves: the current reading plus
    // the 1000 ms hold.
    const qint64 handOver = clock.continuousMs() + 1000;
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::restarting; }));
    EXPECT_TRUE(installer.askedRecording) << "a recording is asked about just before the hand-over";
    // One millisecond short of the delay. settle() lets an early quit show up before the check
    // that none was asked for.
    clock.advance(699ms);
    settle();
    EXPECT_EQ(quitAskedAt, -1);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return quitAskedAt >= 0; }));
    // The quit is asked for 1700 ms after the installation began and the hand-over came at 1000
    // ms, which leaves 700.
    EXPECT_EQ(quitAskedAt - handOver, 700);
    EXPECT_EQ(store->phase().kind, Kind::restarting);
}

TEST_F(UpdateStoreFeed, AFailedOrRefusedInstallationEndsInASentenceAndKeepsTheOffer)
{
    settings.setAutoUpdate(false);
    auto store = makeStore();
    server.on("GET", kFeed, feedOf(releaseJson(812)));
    // Run before each attempt, since a failure has to be replaced by a fresh offer. An ASSERT
    // inside a lambda leaves only the lambda, not the test.
    const auto offer = [&] {
        runTask(store->check(true));
        ASSERT_EQ(store->phase().kind, Kind::available);
    };

    offer();
    installer.failure = std::make_exception_ptr(
        UpdateInstaller::Failure(QStringLiteral("The download doesn't match the published update.")));
    store->install();
    ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::failed; }));
    EXPECT_EQ(store->phase().sentence, QStringLiteral("The download doesn't match the published update."));
    // The release is still known after a failure, but it's no longer pending, so the menu line
    // goes too.
    EXPECT_EQ(store->offered()->build, 812);
    EXPECT_FALSE(store->pending());
    EXPECT_FALSE(store->menuLine());

    // A recording that began during the download stops the hand-over.
    installer.failure = nullptr;
    // With no scripted failure left, the recording is the only thing that can stop this attempt.
    recording = true;
    offer();
    store->install();
    ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::failed; }));
    EXPECT_EQ(store->phase().sentence, UpdateStore::notWhileRecording);
    EXPECT_EQ(quitAskedAt, -1);

    // One that began after it makes the user refuse the quit: the update
    // doesn't stay at "restarting".
    recording = false;
    // The installer now finds no recording and hands over, so the refusal comes later, from the
    // quit itself.
    quitGoes = false;
    offer();
    store->install();
    ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::restarting; }));
    // The quit is asked for only after this delay; until the clock moves, the phase stays at
    // restarting.
    clock.advance(UpdateStore::quitAfter);
    ASSERT_TRUE(waitUntil([&] { return store->phase().kind == Kind::failed; }));
    EXPECT_EQ(store->phase().sentence, UpdateStore::notWhileRecording);
    // Shows that the quit was really asked for this time, unlike the attempt above, which ended
    // before the hand-over with the same sentence.
    EXPECT_GE(quitAskedAt, 0);
}
