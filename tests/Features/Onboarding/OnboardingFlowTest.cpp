// The first-run flow over a real session and notes store, both talking to
// the stand-in over loopback.

#include "Features/Onboarding/OnboardingFlow.h"

#include "Auth/SessionStore.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using namespace Velto;
using Step = OnboardingStep;
using Standin::Reply;
using Testing::runTask;
using Testing::waitUntil;

namespace {

const QString kMe = QStringLiteral("/v1/users/me");
const QString kNotes = QStringLiteral("/v1/notes");
const QString kOnboarding = QStringLiteral("/v1/users/me/onboarding");

QJsonObject account(const QString &id, QJsonObject extra = {})
{
    QJsonObject user{{"id", id}, {"email", id + "@example.com"}, {"name", "Ada Lovelace"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        user.insert(it.key(), it.value());
    return user;
}

// Builds a notes listing of the given length. A count of 2 gives n0 and n1, both ready and with
// the same creation time; 0 gives an empty list, which still counts as a loaded answer, so tests
// can tell "no notes" from "not fetched yet".
Reply notes(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items << QJsonObject{{"id", QStringLiteral("n%1").arg(i)},
                             {"status", "ready"},
                             {"createdAt", qint64(1700000000000)}};
    return Reply::json(QJsonObject{{"items", items}});
}

// Wires a real settings object, session, notes store and sync to simulated services and a loopback
// server. The members at the end hold raw pointers or references into the services, the clock and
// the autostart stub, so they are declared last and destroyed first. Keep that order when adding
// members.
class OnboardingFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to be listening before the client is built, because the client is given
        // its base address a few lines below.
        ASSERT_NE(server.start(), 0);
        // The reply carries "onboarded" because the sync treats a success without that field as a
        // failure and retries it. Tests that don't care about the answers sent get a service that
        // accepts them.
        server.on("PATCH", kOnboarding, Reply::json(QJsonObject{{"onboarded", false}}));
        server.on("GET", kNotes, notes(0));
        services = Platform::Sim::makeServices(dir.path());
        clock = Platform::Sim::fakeClock(services);
        const APIClient api(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get());
        settings = std::make_unique<Settings>(services.defaults.get(), &autostart);
        session = std::make_unique<SessionStore>(api, *services.keychain, *services.urlOpener, *services.random,
                                                 *services.clock, services.linkScheme.get());
        store = std::make_unique<NotesStore>(api, clock);
        sync = std::make_unique<OnboardingSync>(api, clock);
    }

    // Collects borrowed pointers to the fixture's objects plus the two factories each flow needs.
    // The flow must not outlive the fixture; tests keep it as a local variable, so it goes before
    // the members do.
    OnboardingFlowDeps deps()
    {
        OnboardingFlowDeps d{session.get(), store.get(), settings.get(), sync.get(), clock, {}, {}};
        d.makePermissions = [this] { return std::make_unique<Permissions>(&mic); };
        // The co_return is what makes this lambda a coroutine. It finishes without suspending, so
        // a call only raises the counter and never holds up the flow.
        d.askNotifications = [this]() -> QCoro::Task<> {
            ++asks;
            co_return;
        };
        return d;
    }

    // Puts a session in place the way a restart does. The account reply and the keychain token
    // must both be there before restore() runs, since restoring uses the stored token to read the
    // account. It can be called again later in a test to sign in the same or another account.
    void signIn(const QJsonObject &user)
    {
        server.on("GET", kMe, Reply::json(user));
        Platform::Sim::memoryKeychain(services)->item = QByteArray("token");
        runTask(session->restore());
        ASSERT_EQ(session->state(), SessionStore::State::SignedIn);
    }
    int notesFetches() const { return int(server.requests("GET", kNotes).size()); }

    QTemporaryDir dir;
    Standin::StandinServer server;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Platform::Sim::SimAutostart autostart;
    Platform::Sim::SimMicPermission mic;
    int asks = 0;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<OnboardingSync> sync;
};

} // namespace

// Walks the longest road. Its seven dots are welcomeBack, role, source, permissions, voice,
// firstNote and ready, so firstNote has index 5 and ready index 6; the test step has no dot of its
// own and borrows index 5.
TEST_F(OnboardingFlowTest, ANewUserAnswersGoesBackTakesTheTestAndHandsItsNoteBack)
{
    signIn(account("u1", {{"onboarded", false}}));
    OnboardingFlow flow(deps());
    ASSERT_TRUE(waitUntil([&] { return store->loaded(); })) << "the welcome-back screen loads the notes";
    EXPECT_EQ(flow.key(), QStringLiteral("welcomeBack"));
    EXPECT_EQ(flow.dotCount(), 7);
    EXPECT_EQ(flow.progressLabel(), QStringLiteral("Step 1 of 7"));

    flow.next();
    EXPECT_EQ(flow.step(), Step::role);
    EXPECT_FALSE(flow.canGoBack()) << "the role question has no way back";
    flow.pick(QStringLiteral("sales"));
    EXPECT_EQ(flow.step(), Step::source) << "answering never waits for the service";
    EXPECT_TRUE(flow.canGoBack());
    flow.back();
    EXPECT_EQ(flow.step(), Step::role);
    EXPECT_EQ(flow.chosen(), QStringLiteral("sales")) << "the earlier answer is drawn as chosen";
    // Picking again from the role question replaces the earlier "sales" and moves on to the source
    // question, which the second pick answers.
    flow.pick(QStringLiteral("founder"));
    flow.pick(QStringLiteral("search"));
    EXPECT_EQ(flow.step(), Step::permissions);
    // Two moves: permissions to voice, then voice to firstNote, which is shown because the store
    // holds no notes.
    flow.next();
    flow.next();
    EXPECT_EQ(flow.step(), Step::firstNote);
    EXPECT_EQ(flow.hadNotes(), false);
    ASSERT_NE(flow.firstNote(), nullptr);
    EXPECT_EQ(flow.dotIndex(), 5);

    flow.firstNote()->test();
    EXPECT_EQ(flow.step(), Step::test);
    EXPECT_EQ(flow.firstNote(), nullptr) << "the choice left the screen";
    EXPECT_EQ(flow.dotIndex(), 5) << "the test lights the first-note dot";
    // The account read back during the recording carries the answers: the
    // questions already asked keep their dots.
    server.on("GET", kMe,
              Reply::json(account(
                  "u1", {{"onboarded", false}, {"onboardingRole", "founder"}, {"onboardingSource", "search"}})));
    // With both answers on the account, a list worked out afresh would drop the role and source
    // steps and leave five dots. The checks below hold the flow to the seven it started with.
    runTask(session->refreshUser());
    ASSERT_EQ(session->currentUser().onboardingRole, QStringLiteral("founder"));
    EXPECT_EQ(flow.dotCount(), 7);
    EXPECT_EQ(flow.dotIndex(), 5);
    EXPECT_EQ(flow.testRole(), QStringLiteral("founder")) << "the answer given here, not the account's";
    EXPECT_EQ(asks, 1);

    flow.testFinished(QStringLiteral("note_1"));
    EXPECT_EQ(flow.step(), Step::ready);
    EXPECT_EQ(flow.dotIndex(), 6);
    EXPECT_FALSE(flow.testPending());
    // A signal spy records only what is emitted after it is built, so it has to exist before
    // finish() is called.
    QSignalSpy finished(&flow, &OnboardingFlow::finished);
    flow.finish();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("note_1"));

    // Sending runs in the background, so wait until nothing is under way and both answers have
    // been delivered before reading the requests.
    ASSERT_TRUE(waitUntil([&] { return !sync->inFlight() && !sync->unsent.role && !sync->unsent.source; }));
    // How the answers are spread over requests depends on timing: "sales" may go out first, and
    // founder and search may share a request or not. The bodies are therefore joined and searched
    // rather than counted.
    QStringList sent;
    for (const auto &r : server.requests("PATCH", kOnboarding))
        sent << QString::fromUtf8(r.body);
    EXPECT_TRUE(sent.join(' ').contains("founder") && sent.join(' ').contains("search"))
        << sent.join(' ').toStdString();
}

TEST_F(OnboardingFlowTest, EachAccountSeesItsOwnRoad)
{
    // Each row gives an account, its number of notes and the exact steps expected. The way-back
    // flag is checked only on the source step, which only the last row reaches: its role came from
    // the account, so there is no role question in this run to return to.
    const struct {
        const char *what;
        QJsonObject extra;
        int notes;
        QList<Step> road;
        bool sourceHasBack;
    } rows[] = {
        {"returning with notes",
         {{"onboarded", true}},
         2,
         {Step::welcomeBack, Step::permissions, Step::voice, Step::ready},
         false},
        {"onboarded, no notes",
         {{"onboarded", true}},
         0,
         {Step::welcomeBack, Step::permissions, Step::voice, Step::firstNote, Step::ready},
         false},
        {"role on the account",
         {{"onboarded", false}, {"onboardingRole", "sales"}},
         0,
         {Step::welcomeBack, Step::source, Step::permissions, Step::voice, Step::firstNote, Step::ready},
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        server.on("GET", kNotes, notes(row.notes));
        // The welcome-back screen fetches only while the store is unloaded. Without this reset the
        // second row would keep the two notes of the first, and the wait below would pass at once
        // on old data.
        store->reset();
        signIn(account("u1", row.extra));
        OnboardingFlow flow(deps());
        ASSERT_TRUE(waitUntil([&] { return store->loaded(); }));
        EXPECT_EQ(flow.dotCount(), row.road.size());
        for (int i = 0; i < row.road.size(); ++i) {
            // This has to stop the test on a mismatch, because the branch below picks its action
            // from the step and would otherwise walk on from the wrong place.
            ASSERT_EQ(flow.step(), row.road.at(i));
            EXPECT_EQ(flow.dotIndex(), i);
            if (flow.step() == Step::source) {
                EXPECT_EQ(flow.canGoBack(), row.sourceHasBack);
            }
            // Each step is left in its own way: a question by skipping, the first note by choosing
            // to wait for a call, the rest by next(). The last step, ready, has nothing after it.
            if (flow.step() == Step::source)
                flow.skip();
            else if (flow.step() == Step::firstNote)
                flow.firstNote()->wait();
            else if (flow.step() != Step::ready)
                flow.next();
        }
        EXPECT_FALSE(flow.testPending()) << "waiting for a call leaves no note pending";
    }
}

// For an onboarded account the road has five steps without notes (welcomeBack, permissions, voice,
// firstNote, ready) and four with them. The list follows the store until the voice step is left,
// then keeps what was true at that moment.
TEST_F(OnboardingFlowTest, NotesCountUntilTheVoiceStepIsLeftThenStayFrozen)
{
    server.on("GET", kNotes, notes(0));
    signIn(account("u1", {{"onboarded", true}}));
    OnboardingFlow flow(deps());
    ASSERT_TRUE(waitUntil([&] { return store->loaded(); }));
    EXPECT_EQ(flow.dotCount(), 5);
    server.on("GET", kNotes, notes(1));
    runTask(store->refresh());
    EXPECT_EQ(flow.dotCount(), 4) << "notes that arrive early drop the first-note step";
    // The notes are taken away again so that leaving the voice step leads to firstNote; with a
    // note still in the store it would lead straight to ready.
    server.on("GET", kNotes, notes(0));
    runTask(store->refresh());
    flow.next();
    flow.next();
    flow.next();
    EXPECT_EQ(flow.step(), Step::firstNote);
    // A note arriving now must not remove the step the user is standing on, which would shift the
    // dots under them.
    server.on("GET", kNotes, notes(1));
    runTask(store->refresh());
    EXPECT_EQ(flow.dotCount(), 5) << "once the voice step is left the count stays";
    EXPECT_EQ(flow.step(), Step::firstNote);
}

TEST_F(OnboardingFlowTest, TheWelcomeBackScreenFetchesNotesOnlyWhileUnloaded)
{
    signIn(account("u1", {{"onboarded", true}}));
    OnboardingFlow flow(deps());
    ASSERT_TRUE(waitUntil([&] { return store->loaded(); }));
    EXPECT_EQ(notesFetches(), 1);

    // Signing out and in again brings the welcome-back screen back: the
    // notes are known, so nothing is fetched; the step was kept.
    runTask(session->signOut());
    EXPECT_EQ(flow.key(), QStringLiteral("welcome"));
    EXPECT_FALSE(flow.showsDots());
    EXPECT_EQ(flow.progressLabel(), QString());
    signIn(account("u1", {{"onboarded", true}}));
    EXPECT_EQ(flow.key(), QStringLiteral("welcomeBack"));
    // Lets queued work run, so that a fetch scheduled by the returning screen gets a chance to
    // start before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(notesFetches(), 1);
}

// The current step belongs to the flow and not to the account, so it survives signing out. What
// can be reached from it is worked out from whoever is signed in.
TEST_F(OnboardingFlowTest, TheStepsOutliveAChangeOfAccount)
{
    signIn(account("u1", {{"onboarded", false}}));
    OnboardingFlow flow(deps());
    flow.next();
    flow.pick(QStringLiteral("sales"));
    EXPECT_EQ(flow.step(), Step::source);
    runTask(session->signOut());
    flow.skip();
    EXPECT_EQ(flow.step(), Step::source) << "nothing moves while signed out";
    // The second account is onboarded, so it is never asked for a role. It still lands on the
    // source question left by the first account, has no way back from it, and skips on to
    // permissions.
    signIn(account("u2", {{"onboarded", true}}));
    EXPECT_EQ(flow.step(), Step::source) << "the next account resumes where the flow was";
    EXPECT_FALSE(flow.canGoBack()) << "its own record decides the way back";
    flow.skip();
    EXPECT_EQ(flow.step(), Step::permissions);
}

// Covers a test that ends without a note id: the flow still reaches ready, but reports the test as
// pending and hands no id to whoever listens for finished. The key is set before the flow is built
// and shows up in the ready screen's label.
TEST_F(OnboardingFlowTest, ATestWithoutANoteLeavesItPendingAndTheReadyScreenNamesTheKey)
{
    settings->setDictationKey(DictationKey::altSpace);
    signIn(account("u1", {{"onboarded", true}}));
    OnboardingFlow flow(deps());
    ASSERT_TRUE(waitUntil([&] { return store->loaded(); }));
    flow.next();
    flow.next();
    flow.next();
    ASSERT_EQ(flow.step(), Step::firstNote);
    flow.firstNote()->test();
    flow.testFinished({});
    EXPECT_EQ(flow.step(), Step::ready);
    EXPECT_TRUE(flow.testPending());
    EXPECT_EQ(flow.keyLabel(), QStringLiteral("Alt Space"));
    QSignalSpy finished(&flow, &OnboardingFlow::finished);
    flow.finish();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).isNull());
}

TEST_F(OnboardingFlowTest, ThePermissionsAndVoiceStepsLiveWhileOnScreenAndMoveTheFlowOn)
{
    // The probe, the monitor, the pickers and the counters are captured by reference or pointed to
    // by the flow, so they are declared before it and outlive it.
    Platform::Sim::ScriptedPermissionProbe probe;
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers(monitor);
    int started = 0, told = 0;
    server.on("GET", kNotes, notes(2));
    signIn(account("u1", {{"onboarded", true}}));
    OnboardingFlowDeps d = deps();
    // The permissions step gets its own Permissions over the scripted probe, apart from the one
    // over the simulated microphone that deps() supplies.
    d.makeStepPermissions = [&] { return std::make_unique<Permissions>(&probe); };
    d.grantsChanged = [&] { ++told; };
    d.voice.settings = settings.get();
    d.voice.pickers = &pickers;
    d.voice.start = [&] { ++started; };
    OnboardingFlow flow(std::move(d));
    ASSERT_TRUE(waitUntil([&] { return store->loaded(); }));
    flow.next();
    ASSERT_EQ(flow.step(), Step::permissions);
    ASSERT_TRUE(flow.permissionsStep());
    EXPECT_TRUE(flow.permissionsStep()->permissions()->watching());
    EXPECT_FALSE(flow.permissionsStep()->proceed()) << "nothing granted yet";
    // Both grants change in a single update, and the flow is told once, not once per grant.
    probe.set({true, true});
    EXPECT_EQ(told, 1);
    flow.permissionsStep()->allow(PermissionsStepModel::systemAudio);
    // proceed() both answers and acts: it returns false and stays put while nothing is granted,
    // and returns true after moving the flow on, which also destroys this step's model. Call
    // permissionsStep() afresh afterwards instead of keeping the pointer.
    ASSERT_TRUE(flow.permissionsStep()->proceed());

    ASSERT_EQ(flow.step(), Step::voice);
    EXPECT_FALSE(flow.permissionsStep());
    ASSERT_TRUE(flow.voiceStep());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(monitor.installed(), 1) << "no sensor holds the key: the window watches it";
    // Leaving the voice step drops its model and with it the key monitor, so the installed count
    // goes from 1 back to 0.
    ASSERT_TRUE(flow.voiceStep()->proceed());
    EXPECT_FALSE(flow.voiceStep());
    EXPECT_EQ(monitor.installed(), 0);
}

TEST_F(OnboardingFlowTest, TheQuestionScreensHandOnTheirTapsAsIdentifiersAndSkipSendsNothing)
{
    signIn(account("u1", {{"onboarded", false}}));
    OnboardingFlow flow(deps());
    EXPECT_EQ(flow.question(), nullptr);
    flow.next();
    ASSERT_TRUE(flow.question());
    EXPECT_EQ(flow.question()->kind(), QuestionStepModel::Kind::role);
    EXPECT_FALSE(flow.question()->showsBack());
    flow.question()->tap(QStringLiteral("product"));
    EXPECT_EQ(flow.step(), Step::role) << "the lit tile is seen first";
    // A tap only lights the tile; the pick is handed to the flow after this delay. The clock is a
    // fake one, so the step cannot change until the test advances it.
    clock->advance(QuestionStepModel::kPickDelay);
    ASSERT_EQ(flow.step(), Step::source);
    EXPECT_TRUE(flow.question()->showsBack()) << "the role was asked in this run";
    ASSERT_TRUE(waitUntil([&] { return server.requests("PATCH", kOnboarding).size() == 1; }));
    const QByteArray body = server.requests("PATCH", kOnboarding).at(0).body;
    EXPECT_EQ(QJsonDocument::fromJson(body).object().value("role").toString(), QStringLiteral("product"));
    EXPECT_FALSE(body.contains("Product or engineering")) << "labels are only shown";

    flow.question()->back();
    ASSERT_EQ(flow.step(), Step::role);
    EXPECT_EQ(flow.question()->lit(), QStringLiteral("product")) << "a fresh showing lights the stored answer";
    // Skipping a question that already has an answer moves on without sending that answer a second
    // time, which the request count below confirms.
    flow.question()->skip();
    ASSERT_EQ(flow.step(), Step::source);
    flow.question()->skip();
    EXPECT_EQ(flow.step(), Step::permissions);
    // Thirty seconds is well past the pick delay and the first retry wait of five seconds, so a
    // late send would have shown up by now.
    clock->advance(std::chrono::seconds(30));
    EXPECT_EQ(server.requests("PATCH", kOnboarding).size(), 1) << "skipping sends nothing";
    EXPECT_EQ(sync->source(), std::nullopt) << "and stores nothing";
}

TEST_F(OnboardingFlowTest, AnAnswerTappedJustBeforeSkipIsKeptWithoutMovingTwice)
{
    signIn(account("u1", {{"onboarded", false}, {"onboardingRole", "sales"}}));
    OnboardingFlow flow(deps());
    flow.next();
    ASSERT_EQ(flow.step(), Step::source);
    // The clock is not advanced in this test, so the pick cannot come from the delay; it has to
    // come from leaving the screen. Were that pick to move the flow as well as the skip, the step
    // would be voice and not permissions.
    flow.question()->tap(QStringLiteral("newsletter"));
    flow.question()->skip();
    ASSERT_EQ(flow.step(), Step::permissions);
    ASSERT_TRUE(waitUntil([&] { return sync->source().has_value(); })) << "leaving picks at once";
    EXPECT_EQ(sync->source(), QStringLiteral("newsletter"));
    EXPECT_EQ(flow.step(), Step::permissions);
}
