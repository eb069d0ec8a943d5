// The dictation controller outside a session: arming, the start-up sync,
// the speech token, the grant watch and forgetting old words, against the
// stand-in over loopback and on the fake clock.

#include "Auth/SessionStore.h"
#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/DictationFormatting.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Session/SpeechEndpoints.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"
#include "Platform/Sim/ScriptedSpeech.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "Support/FixedWarmth.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Each test gets its own loopback server, temporary folder, simulated services and fake clock. A
// test first calls signIn() if it needs an account, then make() to assemble the controller from
// these parts, then starts it, mostly through startAndSync(). Results are read back from four
// places: the requests the server received, the log file, the `steps` list and the controller's
// own state. Nothing is started in SetUp, so a test can change keys, settings or server answers
// first.
class DictationControllerTest : public ::testing::Test {
protected:
    // The order matters: the server must be listening before api() reads its base URL, and the
    // services must exist before the clock, the settings and the session that are built on them.
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        service = Standin::installDictation(server, Standin::bearerToken("tok"));
        server.on("GET", QStringLiteral("/v1/users/me"),
                  Reply::json(QJsonObject{{"id", "u1"}, {"email", "u1@example.com"}, {"onboarded", true}}));
        services = Platform::Sim::makeServices(dir.path());
        clock = Platform::Sim::fakeClock(services);
        logFile = dir.filePath("dictation.log");
        dictationLog = std::make_unique<DictationLog>(logFile);
        settings = std::make_unique<Settings>(services.defaults.get(), &autostart);
        // The tests that do not choose a key rely on this one: their hints say "Right Alt", and
        // the log and the device registration say "rightOption".
        settings->setDictationKey(DictationKey::rightAlt);
        session = std::make_unique<SessionStore>(api(), *services.keychain, *services.urlOpener, *services.random,
                                                 *services.clock, services.linkScheme.get());
    }

    // Builds a new client on each call, but over the same HTTP service and keychain, so the
    // session and the controller both work with the token that signIn() stores.
    APIClient api() const
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get());
    }

    void signIn()
    {
        Platform::Sim::memoryKeychain(services)->item = QByteArray("tok");
        runTask(session->restore());
        ASSERT_EQ(session->state(), SessionStore::State::SignedIn);
        // Drops the requests made by signing in, so the request counts and path lists of the tests
        // begin with the controller's own traffic.
        server.clearRequests();
    }

    // `adjust` runs after the defaults are filled in, so a test can replace any of them. A second
    // call in the same test replaces the controller, which leaves references from the earlier call
    // dangling.
    DictationController &make(std::function<void(DictationController::Deps &)> adjust = {})
    {
        DictationController::Deps deps{DictationFiles(Platform::Paths::under(dir.path()), dir.filePath("Dictation"))};
        deps.log = dictationLog.get();
        deps.clock = clock;
        deps.keys = &keys;
        deps.defaults = services.defaults.get();
        deps.api = api();
        deps.warmth = &warmth;
        deps.startupSync = &startup;
        if (adjust)
            adjust(deps);
        // The new controller is assembled before the assignment destroys the one held so far.
        // Tests that must not have two alive at once reset `controller` first.
        controller = assembleDictation(std::move(deps), settings.get(), session.get());
        return *controller;
    }

    /// The paths the service was asked for, in order, without the token refill.
    QStringList syncPaths() const
    {
        // The token request is left out because it is not a step of the sync and would upset an
        // exact comparison of the list.
        QStringList out;
        for (const auto &r : server.requests())
            if (r.path != QLatin1String("/v1/operator/stt-token"))
                out << r.method + ' ' + r.path;
        return out;
    }
    int count(const QByteArray &method, const QString &path) const { return int(server.requests(method, path).size()); }

    QString log() const
    {
        // Without the flush, lines the log has not yet written out would be missing from the text
        // read here.
        dictationLog->flush();
        QFile f(logFile);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    void startAndSync(DictationController &c)
    {
        // The spy is made before start(), so a signal sent during the call is counted.
        // QSignalSpy::wait() sees only signals that arrive after it is called, hence the check of
        // the count first. The five seconds are real time, not the fake clock's.
        QSignalSpy done(&c, &DictationController::startupSyncDone);
        c.start();
        ASSERT_TRUE(done.count() || done.wait(5000));
    }

    QTemporaryDir dir;
    std::unique_ptr<DictationLog> dictationLog; // made in SetUp
    Standin::StandinServer server;
    std::shared_ptr<Standin::DictationService> service;
    Platform::Services services;
    // Not owned: it is taken from `services` in SetUp and used to move time by hand.
    Platform::Sim::FakeClock *clock = nullptr;
    Platform::Sim::FakeKeySource keys;
    Platform::Sim::SimAutostart autostart;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SessionStore> session;
    // Declared after the log, server, services, keys, settings and session, so it is destroyed
    // before them; it works on plain pointers to several of these.
    std::unique_ptr<DictationController> controller;
    QString logFile;
    QStringList steps;
    /// Records the start-up sync's last two steps in `steps`.
    struct RecordingStartup : StartupSync {
        // Refers to the fixture's own list, which is declared before `startup` and so exists when
        // the reference is bound.
        QStringList &steps;
        explicit RecordingStartup(QStringList &s) : steps(s) {}
        // Finishes without suspending, so the sync moves straight on and only the order of the
        // calls is left behind.
        QCoro::Task<> drainHistory() override
        {
            steps << "drain";
            co_return;
        }
        QCoro::Task<> backfillLearned() override
        {
            steps << "backfill";
            co_return;
        }
    };
    RecordingStartup startup{steps};
    Testing::FixedWarmth warmth;
};

} // namespace

// The first step of the sync is made to fail with a 500, and the later steps must still run in
// their order.
TEST_F(DictationControllerTest, SigningInArmsLogsAndSyncsInOrderSkippingFailures)
{
    signIn();
    server.once("GET", QStringLiteral("/v1/dictation/dictionary"), Reply::json(QJsonObject{{"error", "down"}}, 500));
    auto &c = make();
    QSignalSpy armed(&c, &DictationController::armedChanged);
    startAndSync(c);

    EXPECT_TRUE(c.armed());
    EXPECT_EQ(armed.count(), 1);
    EXPECT_TRUE(c.sensor()->holdMode());
    EXPECT_EQ(c.widget()->hint(), QStringLiteral("Hold Right Alt to dictate"));
    EXPECT_TRUE(log().contains("armed key=rightOption hold=true ax=true"));
    // One order: dictionary, settings, registration, first drain, backfill.
    EXPECT_EQ(syncPaths(), (QStringList{"GET /v1/dictation/dictionary", "GET /v1/dictation/settings",
                                        "POST /v1/dictation/devices"}));
    // Checked apart from the paths because these two steps are replaced by the recorder and send
    // no request.
    EXPECT_EQ(steps, (QStringList{"drain", "backfill"}));

    const auto body = QJsonDocument::fromJson(server.requests("POST", "/v1/dictation/devices").last().body).object();
    EXPECT_EQ(body.value("platform").toString(), "mac");
    // The service is sent "rightOption" for DictationKey::rightAlt, the same name the log uses.
    // The language is compared with the setting itself, so the test does not depend on a
    // particular default.
    EXPECT_EQ(body.value("settings").toObject(),
              (QJsonObject{{"key", "rightOption"}, {"language", settings->language()}, {"handsFree", "off"}}));
    // QJsonObject returns its keys sorted, so this list has to be in alphabetical order.
    EXPECT_EQ(body.value("permissions").toObject().keys(),
              (QStringList{"accessibility", "microphone", "postEvents", "screenRecording"}));

    // A second start changes nothing: no second sync, no second armed line.
    c.start();
    // Lets any token fetch still under way end before the counts below are read.
    ASSERT_TRUE(waitUntil([&] { return !c.preparing()->refilling(); }));
    EXPECT_EQ(count("POST", "/v1/dictation/devices"), 1);
    EXPECT_EQ(armed.count(), 1);
    EXPECT_EQ(log().count("armed key="), 1);
}

// startupSyncDone still comes when signed out, which is why startAndSync() works here, but the
// drain and the backfill are skipped along with the requests.
TEST_F(DictationControllerTest, SignedOutArmsAndPreparesTheDraftButSendsNothing)
{
    auto &c = make();
    startAndSync(c);
    EXPECT_TRUE(c.armed());
    EXPECT_TRUE(c.sensor()->holdMode());
    // make() passes no draft, so preparing it ends with a reason why there is none. Waiting for
    // that reason shows that the preparation ran even without an account.
    ASSERT_TRUE(waitUntil([&] { return c.draftUnavailable().has_value(); }));
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// Uses watchSignedOut() in place of start(): the key is watched, yet the controller is not armed
// and a press only shows the sign-in text.
TEST_F(DictationControllerTest, SignedOutHoldingTheKeySaysToSignIn)
{
    using namespace Platform::Keys;
    settings->setDictationKey(DictationKey::rightAlt);
    auto &c = make();
    c.watchSignedOut();
    EXPECT_FALSE(c.armed()) << "nothing is dictated signed out";
    // A modifier key has no separate down and up events here: the press is a change with the flags
    // set, the release the same change with none.
    const RawKeyEvent down{EventType::ModifierChanged, Key::rightAlt, Modifier::alt | Modifier::rightAlt};
    const RawKeyEvent up{EventType::ModifierChanged, Key::rightAlt, {}};
    ASSERT_TRUE(keys.send(down));
    QCoreApplication::processEvents();
    EXPECT_EQ(c.widget()->state(), (WidgetState{WidgetState::Error{DictationController::signInText(), std::nullopt}}));
    keys.send(up);
    EXPECT_EQ(c.phase(), DictationController::Phase::idle);
    EXPECT_TRUE(server.requests().isEmpty());

    // Signed in, dictation takes the key over: a press prepares a session.
    c.widget()->set(WidgetState::Idle{});
    signIn();
    startAndSync(c);
    ASSERT_TRUE(c.armed());
    ASSERT_TRUE(keys.send(down));
    QCoreApplication::processEvents();
    // The widget was put back to Idle before signing in, so an error seen here could only come
    // from this second press.
    EXPECT_FALSE(c.widget()->state().is<WidgetState::Error>()) << "signed in, the key dictates";
    keys.send(up);
}

// Calls prepareDraft() directly, without start(). The second round replaces the controller of the
// first, so `c` is taken anew each time.
TEST_F(DictationControllerTest, NoOnDeviceLocaleGivesTheSentenceOfTheVariant)
{
    for (const bool legacy : {false, true}) {
        auto &c = make([legacy](auto &deps) { deps.legacyDraft = legacy; });
        runTask(c.preparing()->prepareDraft());
        EXPECT_EQ(c.draftUnavailable(), DictationPreparing::noLocaleSentence(settings->language(), legacy));
    }
    // The loop compares the controller with the function that makes the sentence; this line pins
    // the wording itself for one variant.
    EXPECT_EQ(DictationPreparing::noLocaleSentence("English", false),
              "No on-device model for English yet. Words come from the cloud.");
}

TEST_F(DictationControllerTest, StopThenStartStartsOver)
{
    signIn();
    settings->setDictationKey(DictationKey::rightSuper);
    auto &c = make();
    startAndSync(c);
    // The end of the sync does not mean the token has arrived, so it is waited for separately.
    // Otherwise the check after stop() could pass because no token was ever held.
    ASSERT_TRUE(waitUntil([&] { return c.preparing()->tokenCache().held.has_value(); }));

    c.stop();
    EXPECT_FALSE(c.armed());
    EXPECT_FALSE(c.preparing()->tokenCache().held);
    EXPECT_FALSE(c.sensor()->holdMode());
    // Nobody moves the fake clock here, so a sleep can only go away by being cancelled.
    EXPECT_TRUE(waitUntil([&] { return clock->pendingSleeps() == 0; })) << "no poll or forget tick left waiting";

    startAndSync(c);
    // One registration for each start: the second shows that stop() cleared the way for a full new
    // sync.
    EXPECT_EQ(count("POST", "/v1/dictation/devices"), 2);
    ASSERT_TRUE(waitUntil([&] { return c.preparing()->tokenCache().held.has_value(); }));
}

TEST_F(DictationControllerTest, TheForgetTickStripsOldWordsAfterTenSecondsAndEverySixHours)
{
    auto &c = make();
    const qint64 now = clock->now().toMSecsSinceEpoch();
    // 604,800,000 ms is seven days. The first tick comes 10,000 ms after the start, so the cutoff
    // is seven days before that tick, not before the start.
    const qint64 cutoff = now + 10'000 - 604'800'000;
    auto line = [](qint64 ts, const QString &key, std::optional<QString> text) {
        HistoryLine l;
        l.ts = ts;
        l.kind = "inserted";
        l.clientKey = key;
        l.text = std::move(text);
        return l;
    };
    // One millisecond older than the cutoff, so the first tick takes its text; the next line sits
    // exactly on the cutoff and keeps it.
    runTask(c.history()->append(line(cutoff - 1, "old", "old words")));
    runTask(c.history()->append(line(cutoff, "edge", "edge words")));
    // An old line that has no text to begin with goes through the same pass.
    runTask(c.history()->append(line(cutoff - 5, "bare", std::nullopt)));
    TraceLine t;
    t.ts = cutoff - 1;
    t.clientKey = "old";
    t.text.draftRaw = "old words";
    runTask(c.trace()->append(t, true));

    QSignalSpy forgot(c.forgetStage(), &DictationForget::forgotOldWords);
    c.start();
    // One millisecond short of the ten seconds; the single millisecond added next must be what
    // sets the tick off.
    clock->advance(9'999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(forgot.count(), 0);
    clock->advance(1ms);
    // The spy was made before start(), but wait() counts only new signals, so the stripping has to
    // finish in the event loop after the clock was moved.
    ASSERT_TRUE(forgot.wait(5000));

    // Reads the history again on every call, since the ticks change it between the checks.
    auto texts = [&] {
        QMap<QString, std::optional<QString>> out;
        for (const auto &l : runTask(c.history()->recent(10)))
            out[l.clientKey] = l.text;
        return out;
    };
    EXPECT_EQ(texts().value("old"), std::nullopt);
    EXPECT_EQ(texts().value("edge"), "edge words") << "a line of exactly the cutoff keeps its text";
    EXPECT_EQ(runTask(c.trace()->lines()).first().text.draftRaw, std::nullopt);

    // Six hours on, the edge line has grown old too.
    clock->advance(6h);
    // The cutoff has moved on by the same six hours, so the line that lay exactly on it is now
    // well past it.
    ASSERT_TRUE(forgot.wait(5000));
    EXPECT_EQ(texts().value("edge"), std::nullopt);
}

TEST_F(DictationControllerTest, RefillRunsOnlyWhenAllSixConditionsHold)
{
    struct Case {
        const char *name;
        bool arm;
        bool signedIn;
        bool onDeviceOnly;
        bool freshHeld;
        bool instantWithDraft; // the cloud pass is off
        bool fetches;
    };
    // Each row after the first changes exactly one input of the first, and that one change must be
    // enough to stop the fetch.
    const Case cases[] = {
        {"all hold", true, true, false, false, false, true},
        {"not armed", false, true, false, false, false, false},
        {"signed out", true, false, false, false, false, false},
        {"on-device only", true, true, true, false, false, false},
        {"no cloud pass", true, true, false, false, true, false},
        {"a fresh token is held", true, true, false, true, false, false},
    };
    // The recognizer and the draft stand outside the loop because the controllers hold a pointer
    // to the draft; each controller is reset before the next round.
    Platform::Sim::ScriptedRecognizer recognizer(*clock);
    LocalDraft draft(&recognizer, *clock, *dictationLog,
                     LocalDraft::Options{false, [] { return QStringLiteral("en_US"); }});
    signIn();
    for (const auto &c : cases) {
        // Done before the controller is made, so that it starts out signed out. The end of the
        // round signs in again for the rows that follow.
        if (!c.signedIn)
            runTask(session->signOut());
        settings->setDictationOutput(c.instantWithDraft ? Settings::DictationOutput::instant
                                                        : Settings::DictationOutput::accurate);
        auto &ctl = make([&](auto &deps) { deps.draft = c.instantWithDraft ? &draft : nullptr; });
        if (c.instantWithDraft) {
            // With the draft ready and the output set to instant, the policy has no cloud pass.
            // Both are checked so that a missing fetch is not due to something else.
            runTask(ctl.preparing()->prepareDraft());
            ASSERT_FALSE(ctl.draftUnavailable()) << ctl.draftUnavailable()->toStdString();
            ASSERT_FALSE(ctl.policy().cloudPass());
        }
        if (c.arm)
            startAndSync(ctl);
        // Changes one flag and keeps the rest of the cache. It comes after the sync, whose answers
        // write to this cache too.
        auto cache = ctl.dictionary()->cache();
        cache.onDeviceOnly = c.onDeviceOnly;
        ctl.dictionary()->setCache(cache);
        // A fetch begun by arming must be over before the cache is emptied, or its token could
        // land afterwards and block the refill under test.
        ASSERT_TRUE(waitUntil([&] { return !ctl.preparing()->refilling(); }));
        // True for the "all hold" row alone. In the "fresh token" row the token taken while arming
        // is left in place and is the one that is held.
        if (!c.freshHeld && c.arm && c.signedIn && !c.onDeviceOnly && !c.instantWithDraft) {
            // Arming already took one; spend it so the cache is empty again.
            ctl.preparing()->takeToken();
        }
        // From here on only the explicit refill below is counted, not the one made by arming.
        server.clearRequests();
        ctl.preparing()->refillToken();
        ASSERT_TRUE(waitUntil([&] { return !ctl.preparing()->refilling(); }));
        EXPECT_EQ(count("POST", "/v1/operator/stt-token"), c.fetches ? 1 : 0) << c.name;
        ctl.stop();
        controller.reset();
        if (!c.signedIn)
            signIn();
    }
}

TEST_F(DictationControllerTest, TwoQuickTriggersSendOneRequest)
{
    signIn();
    auto &c = make();
    Reply slow = Reply::json(QJsonObject{{"token", "slow-token"}, {"expiresIn", 60}});
    // Keeps the first request open for 300 ms, so the triggers that follow arrive while it is
    // still under way.
    slow.delayMs = 300;
    server.once("POST", "/v1/operator/stt-token", slow);
    c.start();
    c.preparing()->refillToken(); // the activation, right after arming
    // Sends Qt's own activation signal by hand, as a third trigger after start() and the direct
    // call.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return c.preparing()->tokenCache().held.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(count("POST", "/v1/operator/stt-token"), 1);
}

// The table holds the limit: an answer good for 5 s is kept, one for 4 s is not. An empty token is
// refused whatever its lifetime, and an on-device-only answer is neither kept nor logged.
TEST_F(DictationControllerTest, TokenAnswersAreStoredByTheirRulesAndLoggedWithoutTheToken)
{
    struct Case {
        const char *name;
        QJsonObject answer;
        bool stored;
        const char *line; // nullptr: no line
    };
    const Case cases[] = {
        {"60 s", {{"token", "secret-60"}, {"expiresIn", 60}}, true, "good for 60s"},
        {"5 s", {{"token", "secret-5"}, {"expiresIn", 5}}, true, "good for 5s"},
        {"4 s", {{"token", "secret-4"}, {"expiresIn", 4}}, false, "good for 4s"},
        {"negative", {{"token", "secret-n"}, {"expiresIn", -2}}, false, "good for -2s"},
        {"empty", {{"token", ""}, {"expiresIn", 60}}, false, "good for 60s"},
        {"on-device only", {{"token", "secret-d"}, {"expiresIn", 60}, {"onDeviceOnly", true}}, false, nullptr},
    };
    signIn();
    for (const auto &k : cases) {
        // Each case starts with a fresh log, so a line from the case before cannot satisfy its
        // checks.
        QFile::remove(logFile);
        // Queued before the controller exists, because it is the refill made on starting that is
        // to receive this answer.
        server.once("POST", "/v1/operator/stt-token", Reply::json(k.answer));
        auto &c = make();
        startAndSync(c);
        ASSERT_TRUE(waitUntil([&] { return !c.preparing()->refilling(); }));
        EXPECT_EQ(c.preparing()->tokenCache().held.has_value(), k.stored) << k.name;
        if (k.stored) {
            // The lifetime in seconds becomes a span in milliseconds: 60 must give 60,000 between
            // minting and expiry.
            EXPECT_EQ(c.preparing()->tokenCache().held->expiresAtMs - c.preparing()->tokenCache().held->mintedAtMs,
                      k.answer.value("expiresIn").toInt() * 1000)
                << k.name;
        }
        const QString text = log();
        EXPECT_EQ(text.contains(QStringLiteral("token ready for the next press, ") + k.line), k.line != nullptr)
            << k.name;
        if (!k.line) {
            EXPECT_FALSE(text.contains("token ready")) << k.name;
        }
        // Every non-empty token in the table begins with "secret", so one search covers them all.
        EXPECT_FALSE(text.contains("secret")) << k.name << ": the token never reaches the log";
        c.stop();
        controller.reset();
    }
}

TEST_F(DictationControllerTest, WarmingWaitsTwentySecondsAfterTheLastRequest)
{
    struct Case {
        std::optional<qint64> last;
        qint64 now;
        bool warms;
    };
    // With no earlier request it warms at once. Otherwise the gap decides: 19,999 ms is too short
    // and 20,000 ms is just enough.
    const Case cases[] = {{std::nullopt, 5, true}, {0, 19'999, false}, {0, 20'000, true}, {100, 100, false}};
    for (const auto &c : cases)
        EXPECT_EQ(DictationArming::shouldWarm(c.last, c.now), c.warms) << c.now;

    signIn();
    auto &c = make();
    // The time of the last request is set relative to the fake uptime, which puts k1 one
    // millisecond inside the twenty seconds and k2 exactly on them.
    warmth.last = clock->uptimeMs() - 19'999;
    c.arming()->warmTheConnection("k1");
    warmth.last = clock->uptimeMs() - 20'000;
    c.arming()->warmTheConnection("k2");
    // The controller was never started, so no sync adds to this count: the single request is k2's,
    // and k1 sent none.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/v1/dictation/settings") == 1; }));
    EXPECT_FALSE(log().contains("session k1 warming"));
    EXPECT_TRUE(log().contains("session k2 warming the connection to Velto"));
}

TEST_F(DictationControllerTest, GrantFlipsReArmTheSensorLogRefreshTheHintAndRegisterAgain)
{
    signIn();
    // Set before the start, so the sensor begins in chord mode although the setting names Right
    // Alt.
    keys.allowed = false;
    auto &c = make();
    startAndSync(c);
    EXPECT_FALSE(c.sensor()->holdMode());
    EXPECT_EQ(c.widget()->hint(), "Hold Alt+Space to dictate") << "the hint names the chord that is armed";

    keys.setAllowed(true);
    // The first registration came from the sync; the second is caused by the grant flip.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/v1/dictation/devices") == 2; }));
    EXPECT_TRUE(c.sensor()->holdMode());
    EXPECT_EQ(c.widget()->hint(), QStringLiteral("Hold Right Alt to dictate"));
    EXPECT_TRUE(log().contains("accessibility now true: re-arming rightOption"));

    // Told, though nothing changed: no line, no request.
    keys.setAllowed(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(count("POST", "/v1/dictation/devices"), 2);

    keys.setAllowed(false);
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/v1/dictation/devices") == 3; }));
    EXPECT_FALSE(c.sensor()->holdMode());
    EXPECT_TRUE(log().contains("accessibility now false: re-arming rightOption"));
}

// A terminal goes on from what the last dictation typed into it only
// while a tap sees every key, and so would see the user type in between;
// in chord mode nothing is carried, whatever the mode was at the start.
TEST_F(DictationControllerTest, AnUnreadFieldGoesOnFromTheLastWordsOnlyWhileATapWatchesTheKeys)
{
    // Pretends that the last dictation ended with "." in the same process and window as the
    // target, just now and with no user input since. Everything else then favours carrying the
    // character over, so the sensor's mode alone decides the answer.
    const auto carried = [&](DictationController &c) {
        FocusTarget xterm;
        xterm.app = AppInfo{QStringLiteral("XTerm"), QStringLiteral("xterm"), 42};
        xterm.window = 0x400007;
        c.formatting()->setTypedEnd(
            DictationFormatting::TypedEnd{42, 0x400007, QStringLiteral("."), clock->now(), c.sensor()->userInputs()});
        const SessionRecord s(1, QStringLiteral("k1"), clock->now());
        return c.formatContext(s, FormatPass::draft, xterm).charBefore;
    };

    // Global keys allowed, but no tap to be had.
    keys.tapFails = true;
    {
        // Kept in its own scope because the next make() destroys this controller.
        auto &c = make();
        startAndSync(c);
        ASSERT_FALSE(c.sensor()->holdMode());
        EXPECT_EQ(carried(c), std::nullopt);
    }

    // No global keys at first, then allowed: the tap comes, and the carry with it.
    keys.tapFails = false;
    keys.allowed = false;
    auto &c = make();
    startAndSync(c);
    EXPECT_EQ(carried(c), std::nullopt);
    keys.setAllowed(true);
    ASSERT_TRUE(waitUntil([&] { return c.sensor()->holdMode(); }));
    EXPECT_EQ(carried(c), QStringLiteral("."));
}

TEST_F(DictationControllerTest, TheKeyArmsOnWatchableKeysWhateverTheAccessibilitySwitchSays)
{
    // Watching keys needs no grant where global keys can be watched: the
    // Accessibility row (the accessibility bus) only says how fields are
    // read, and is reported to the service as it is.
    signIn();
    Platform::Sim::ScriptedPermissionProbe probe;
    Permissions rows(&probe);
    keys.allowed = true;
    auto &c = make([&](auto &deps) { deps.permissions = &rows; });
    startAndSync(c);
    EXPECT_FALSE(rows.accessibility());
    EXPECT_TRUE(c.sensor()->holdMode()) << "the key arms with the accessibility switch off";
    EXPECT_EQ(c.widget()->hint(), QStringLiteral("Hold Right Alt to dictate"));
    // Reads the newest registration, which shows what the service was last told about
    // accessibility.
    const auto reported = [&] {
        const auto body =
            QJsonDocument::fromJson(server.requests("POST", "/v1/dictation/devices").last().body).object();
        return body.value("permissions").toObject().value("accessibility").toBool();
    };
    EXPECT_FALSE(reported());

    // Switching accessibility on re-arms nothing: the key was armed already.
    probe.set({.accessibility = true});
    // Gives the changed switch time to be read on the fake clock; the check after it confirms that
    // it was, so the missing log line means something.
    clock->advance(2s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rows.accessibility());
    EXPECT_TRUE(c.sensor()->holdMode());
    EXPECT_FALSE(log().contains("accessibility now"));
}

TEST_F(DictationControllerTest, TheHintNamesTheTriggerTheDesktopBoundAndNoneUntilItDoes)
{
    // Wayland: no tap, the chord through the desktop's portal, which names
    // its own trigger once it answers (or none).
    keys.allowed = false;
    // Set before start(), so the first request for the chord is left open and the hint has to say
    // that it is waiting.
    keys.chordBinding = {Platform::Keys::ChordBinding::State::waiting, {}};
    auto &c = make();
    c.start();
    EXPECT_FALSE(c.sensor()->chordRegistered()) << "asked is not bound";
    EXPECT_EQ(c.widget()->hint(), "Waiting for the desktop to bind the dictation key");
    // The answer takes effect within the call: the registration, the hint and the log are checked
    // without running the event loop.
    keys.bindChord({Platform::Keys::ChordBinding::State::bound, QStringLiteral("Meta+D")});
    EXPECT_TRUE(c.sensor()->chordRegistered());
    EXPECT_EQ(c.widget()->hint(), "Hold Meta+D to dictate");
    EXPECT_TRUE(log().contains("sensor: chord bound to Meta+D"));
    keys.bindChord({Platform::Keys::ChordBinding::State::unbound, {}});
    EXPECT_FALSE(c.widget()->hint().contains("Meta+D"));
    EXPECT_TRUE(c.widget()->hint().contains("keyboard shortcuts settings")) << c.widget()->hint().toStdString();
}

TEST_F(DictationControllerTest, WhereNeitherKeysNorTheChordCanBeWatchedTheHintSaysSoNeverHold)
{
    // Both ways to notice the key are closed: no global keys and no chord.
    keys.allowed = false;
    keys.chordFails = true;
    auto &c = make();
    c.start();
    EXPECT_FALSE(c.sensor()->watching());
    EXPECT_TRUE(c.widget()->hint().contains("X11")) << c.widget()->hint().toStdString();
    EXPECT_FALSE(c.widget()->hint().contains("Hold"));
}

TEST_F(DictationControllerTest, ChangingTheKeyReArmsAndRefreshesTheHint)
{
    auto &c = make();
    c.start();
    EXPECT_EQ(c.sensor()->key(), DictationKey::rightAlt);

    // The change of setting reaches the sensor and the hint within the call, with no event
    // processing needed.
    settings->setDictationKey(DictationKey::rightSuper);
    EXPECT_EQ(c.sensor()->key(), DictationKey::rightSuper);
    EXPECT_TRUE(c.sensor()->holdMode());
    EXPECT_EQ(c.widget()->hint(), "Hold Right Super to dictate");

    settings->setDictationKey(DictationKey::altSpace);
    EXPECT_EQ(c.widget()->hint(), "Hold Alt+Space to dictate");

    c.stop();
    settings->setDictationKey(DictationKey::leftAlt);
    EXPECT_EQ(c.sensor()->key(), DictationKey::altSpace) << "a stopped controller does not follow the setting";
}

TEST_F(DictationControllerTest, TheIslandsAccessibilityButtonRereadsTheGrantAndOpensTheSettings)
{
    QList<Permissions::Panel> opened;
    auto &c = make([&](auto &deps) {
        // Takes the place of opening a real settings panel and records which one was asked for.
        deps.opener = [&](Permissions::Panel p) {
            opened << p;
            return true;
        };
    });
    keys.allowed = false;
    c.start();
    EXPECT_FALSE(c.sensor()->holdMode());
    // Set on the field and not through setAllowed(), which would tell the controller. Only a fresh
    // reading of the grant can find this change.
    keys.allowed = true;
    c.errorAction();
    EXPECT_TRUE(c.sensor()->holdMode()) << "the error action re-reads the grant";
    EXPECT_TRUE(opened.isEmpty());
    c.openAccessibility();
    EXPECT_EQ(opened, QList<Permissions::Panel>{Permissions::Panel::accessibility});
}

TEST_F(DictationControllerTest, TheServiceSwitchDisarmsAndArmsAgain)
{
    signIn();
    settings->setDictationKey(DictationKey::rightSuper);
    // Both answers have to say "enabled": false. The sync reads the settings and then registers,
    // so a standing answer to the registration would switch dictation on again.
    server.once("POST", "/v1/dictation/devices",
                Reply::json(QJsonObject{{"device", QJsonObject{{"id", "d"}, {"installId", "i"}}},
                                        {"keepText", false},
                                        {"enabled", false}}));
    server.once("GET", "/v1/dictation/settings", Reply::json(QJsonObject{{"enabled", false}, {"keepText", false}}));
    auto &c = make();
    startAndSync(c);
    EXPECT_FALSE(c.dictionary()->cache().enabled);
    EXPECT_FALSE(c.dictionary()->cache().keepText);
    EXPECT_FALSE(c.sensor()->holdMode());
    EXPECT_FALSE(keys.hasTap());

    // Registers the device once more. The one-time answers are used up, so this reply enables
    // dictation and the sensor takes the key back.
    c.grantsChanged(); // answered by the standing "enabled": true
    ASSERT_TRUE(waitUntil([&] { return c.sensor()->holdMode(); }));
    EXPECT_TRUE(c.dictionary()->cache().enabled);
}

// Needs no fixture: the endpoints are only built and inspected, nothing is sent.
TEST(SpeechEndpoints, EncodeAsTheServiceExpects)
{
    struct Case {
        EndpointBase endpoint;
        HTTPMethod method;
        QString path;
        std::optional<QJsonObject> body;
    };
    const TranscribeBody transcribe{"AAAA", {"en"}, {"Velto"}};
    // No body and an empty JSON object are different here: the dictionary request has none, while
    // the token request must carry {}.
    const Case cases[] = {
        {SpeechEndpoints::dictionary(), HTTPMethod::Get, "/v1/dictation/dictionary", std::nullopt},
        {SpeechEndpoints::sttToken(), HTTPMethod::Post, "/v1/operator/stt-token", QJsonObject{}},
        {SpeechEndpoints::dictationTranscribe(transcribe), HTTPMethod::Post, "/v1/operator/dictation-transcribe",
         QJsonObject{{"audio", "AAAA"}, {"languages", QJsonArray{"en"}}, {"keyterms", QJsonArray{"Velto"}}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.endpoint.method, c.method) << c.path.toStdString();
        EXPECT_EQ(c.endpoint.path, c.path);
        EXPECT_EQ(c.endpoint.host, Backend::Host::Api);
        EXPECT_TRUE(c.endpoint.query.isEmpty());
        EXPECT_TRUE(c.endpoint.sendsToken);
        // Stops the test on a mismatch, because the lines below read the body without checking
        // again.
        ASSERT_EQ(c.endpoint.body.has_value(), c.body.has_value()) << c.path.toStdString();
        if (c.body) {
            // Compares parsed objects and not text, so the order of the keys in the encoded body
            // does not matter.
            EXPECT_EQ(QJsonDocument::fromJson(c.endpoint.body->toJson()).object(), *c.body) << c.path.toStdString();
        }
    }
}
