// Preparing, listening, the endings and circles of one session, against
// doubles and the stand-in's token endpoint.

#include "SessionTestSupport.h"

#include "Features/Dictation/Records/DictationDictionary.h"
#include "Platform/Sim/SimLanguageRecognizer.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

using namespace Velto;
using namespace Velto::Testing;
using P = DictationController::Phase;

// -- preparing

TEST_F(SessionFixture, PreparingStartsItsThreeTasksAndShowsTheTargetWithItsModeAndRule)
{
    focus.app = AppInfo{QStringLiteral("Slack"), QStringLiteral("com.tinyspeck.slackmacgap"), 7};
    auto &c = make([](auto &deps) {
        // Picks polished output for this one application while the fixture's setting is instant,
        // so a change in what polished() answers can come only from the rule.
        deps.outputRule = std::make_shared<ScriptedOutputRule>([](const FocusTarget &t) -> std::optional<OutputPick> {
            if (t.app.appId == QLatin1String("com.tinyspeck.slackmacgap"))
                return OutputPick{QStringLiteral("app:slack"), true};
            return std::nullopt;
        });
    });
    // Parks the focus read, so that the state between the press and the answer can be looked at.
    holdFocus = true;
    press();
    // At 150 ms an unguarded press is prepared but does not listen yet; the listening tests wait
    // until 250 ms or later.
    at(150);
    ASSERT_TRUE(c.session());
    EXPECT_EQ(c.session()->id, 1);
    EXPECT_EQ(c.phase(), P::armed);
    EXPECT_EQ(c.session()->tasks.size(), 3u) << "focus read, microphone warm-up, draft preparation";
    EXPECT_FALSE(c.session()->tokenTask.isValid()) << "Instant with a draft takes no cloud pass";
    EXPECT_TRUE(c.polished(*c.session()) == false) << "before the focus read the output setting decides";
    // Prepared, not yet listening: the key without a guard showed "armed"
    // at once, with no application until the focus read answers; Escape
    // isn't taken yet.
    EXPECT_FALSE(c.sensor()->sessionLive());
    EXPECT_EQ(c.widget()->state(), WidgetState(WidgetState::Armed{AppInfo{}}));

    // The answer brings the target, and with it the application on the island, the mode, the
    // rule's pick and the screen terms.
    answerFocus(focus);
    EXPECT_EQ(c.widget()->state(), WidgetState(WidgetState::Armed{focus.app}));
    EXPECT_EQ(c.session()->mode.key, "chat");
    EXPECT_TRUE(c.polished(*c.session())) << "the rule decides once it is known";
    // Comes from the fixture's text before the caret, "fetchUserData returns": the identifier is
    // kept and the plain word is not.
    EXPECT_EQ(c.session()->screenTerms, QStringList{"fetchUserData"});
    EXPECT_EQ(lines(), (QStringList{"session <ck> prepare", "session <ck> output rule app:slack"}));
    EXPECT_EQ(c.session()->timings.warm, 0);
}

// Another key while the guarded dictation key is held within its guard
// makes the two a combination for the application (Alt+Tab, Ctrl+C): no
// tone, no island, no Escape taken, no session. Past the guard the press is
// prepared and shows its target; a key joining it then takes that back,
// still without a tone or Escape taken from the application.
TEST_F(SessionFixture, AKeyJoiningTheGuardedKeyWithinItsGuardLeavesNoTrace)
{
    // Replaces the fixture's right Alt, which has no guard, by a key that has one.
    settings->setDictationKey(DictationKey::leftAlt);
    auto &c = make();
    int tones = 0;
    QObject::connect(c.widget(), &DictationWidget::eventEmitted, c.widget(),
                     [&](const WidgetEvent &e) { tones += e.is<WidgetEvent::Inhale>() ? 1 : 0; });
    // Running time since the test's start, because at() takes an absolute time and not a step.
    qint64 now = 0;
    // The guard is 200 ms, as the 350 ms used below are guard plus 150. So 50 lies well inside it
    // and 199 is its last millisecond.
    for (const qint64 heldMs : {50, 199}) {
        for (const SensorSignal other : {SensorSignal::interrupt(), SensorSignal::escape()}) {
            press();
            at(now += heldMs);
            signal(other);
            at(now += 100);
            release();
            // A full second between rounds keeps one round's press well apart from the next.
            at(now += 1000);
            EXPECT_EQ(c.phase(), P::idle) << heldMs << " " << other.toString().toStdString();
            EXPECT_FALSE(c.sensor()->sessionLive());
        }
    }
    EXPECT_TRUE(hud.isEmpty()) << hud.join(u' ').toStdString();
    EXPECT_EQ(tones, 0);
    EXPECT_EQ(lines(), QStringList());

    // Prepared (guard + 150 ms): "armed" with the target's application.
    press();
    // 200 ms of guard and 150 ms of preparing.
    at(now += 350);
    EXPECT_EQ(c.widget()->state(), WidgetState(WidgetState::Armed{focus.app}));
    EXPECT_FALSE(c.sensor()->sessionLive());
    signal(SensorSignal::interrupt());
    EXPECT_EQ(c.widget()->stateName(), "cancelled");
    release();
    at(now += 1000);
    // Compares the first two names alone, as the island may have moved on during the second that
    // has passed since.
    EXPECT_EQ(hud.mid(0, 2), (QStringList{"armed", "cancelled"}));
    EXPECT_EQ(tones, 0);
    EXPECT_EQ(lines(), (QStringList{"session <ck> prepare", "session <ck> abort"}));

    // Held on alone it listens, sounds, and takes Escape for the session.
    press();
    // 200 ms of guard plus the 250 ms after which an unguarded key is found listening.
    at(now += 450);
    EXPECT_EQ(c.phase(), P::listening);
    EXPECT_TRUE(c.sensor()->sessionLive());
    EXPECT_EQ(tones, 1);
    signal(SensorSignal::escape());
    at(now += 100);
    EXPECT_FALSE(c.sensor()->sessionLive()) << "released with the session";
    release();
}

TEST_F(SessionFixture, AFocusReadThatComesBackForAReplacedSessionIsDropped)
{
    auto &c = make();
    holdFocus = true;
    press();
    // Past preparing at 150 ms and short of listening, so the release aborts the session instead
    // of finishing it.
    at(200);
    release(); // prepared, not listening: aborted
    // Kept as its own handle, because the controller's session is replaced by the next press and
    // the old record must still be checked.
    const auto first = c.session();
    ASSERT_TRUE(first->concluded);
    at(1000);
    press();
    at(1150);
    const auto second = c.session();
    ASSERT_NE(first, second);
    EXPECT_EQ(second->id, 2);

    FocusTarget stale = focus;
    stale.app = AppInfo{QStringLiteral("Old"), QStringLiteral("org.example.Old"), 3};
    // Held reads are answered oldest first, so this one belongs to the first session, although the
    // second is current by now.
    answerFocus(stale);
    EXPECT_FALSE(first->target) << "a superseded session keeps no target";
    EXPECT_FALSE(second->target);
    EXPECT_NE(c.widget()->state(), WidgetState(WidgetState::Armed{stale.app}));
    // The second session's own read still counts after the stale one was dropped.
    answerFocus(focus);
    EXPECT_EQ(second->target->app, focus.app);
}

TEST_F(SessionFixture, AMicrophoneThatWontStartShowsItsSentenceAndEndsTheSession)
{
    // The backend's own wording, "no input", must not reach the island; the sentence expected
    // below is a fixed one.
    capture.script.startError = QStringLiteral("no input");
    auto &c = make();
    press();
    at(150);
    EXPECT_EQ(c.widget()->state(),
              WidgetState(WidgetState::Error{QStringLiteral("The microphone could not start."), std::nullopt}));
    EXPECT_TRUE(c.session()->concluded);
    EXPECT_EQ(c.phase(), P::idle);
    // Beyond the point at which a healthy press would have begun to listen.
    at(300);
    EXPECT_EQ(c.phase(), P::idle) << "a concluded session does not listen";
}

TEST_F(SessionFixture, PasswordFieldsAndNoEngineAreRefused)
{
    {
        focus.secure = true;
        auto &c = make();
        press();
        at(150);
        EXPECT_EQ(lines().last(), "session <ck> secure");
        EXPECT_EQ(c.widget()->stateName(), "secure");
        EXPECT_TRUE(c.session()->screenTerms.isEmpty());
        EXPECT_TRUE(c.session()->concluded);
        release();
        // The controller goes before the next one is made, and settle() lets its queued work run
        // out. Resetting t0 makes the next at(150) count from the new press.
        controller.reset();
        settle();
        t0 = clock->uptimeMs();
    }
    {
        // A field with the password role that is not reported secure is
        // dictated into, without screen terms.
        focus.secure = false;
        focus.role = QStringLiteral("AXSecureTextField");
        auto &c = make();
        press();
        at(150);
        EXPECT_EQ(c.widget()->stateName(), "armed") << "not refused";
        EXPECT_TRUE(c.session()->screenTerms.isEmpty());
        release();
        controller.reset();
        settle();
        t0 = clock->uptimeMs();
    }
    // Flushed before the file is removed, so that pending lines of the two blocks above don't turn
    // up in the list compared below.
    log->flush();
    QFile::remove(logFile);
    // With instant output and no draft there is nothing left that could hear the words.
    auto &c = make([](auto &deps) { deps.draft = nullptr; });
    // Run by hand so that the reason is already known when the key goes down; the refusal then
    // shows exactly that text.
    runTask(c.preparing()->prepareDraft());
    ASSERT_TRUE(c.draftUnavailable());
    hud.clear();
    press();
    at(150);
    EXPECT_EQ(lines(), (QStringList{"session <ck> prepare",
                                    "session <ck> no engine: Linux 6.1 current " + *c.draftUnavailable()}));
    EXPECT_EQ(c.widget()->state(), WidgetState(WidgetState::Error{*c.draftUnavailable(), std::nullopt}));
    EXPECT_TRUE(c.session()->concluded);
    EXPECT_TRUE(c.session()->tasks.empty()) << "nothing else starts";
}

TEST_F(SessionFixture, APressTakesAHeldTokenOrAsksForItsOwn)
{
    signIn();
    // Accurate output takes a cloud pass, and that pass is what needs a token; with instant output
    // the token task stays invalid.
    settings->setDictationOutput(Settings::DictationOutput::accurate);
    struct Case {
        const char *name;
        std::optional<qint64> heldLeftMs; ///< none: nothing held
        std::optional<Standin::Reply> answer;
        // Whether the press is expected to ask the token endpoint itself.
        bool requests;
        // Whether the token task ends with a token.
        bool gives;
    };
    Standin::Reply failing = Standin::Reply::json(QJsonObject{{"error", "down"}}, 503);
    Standin::Reply slow = Standin::Reply::json(QJsonObject{{"token", "press-token"}, {"expiresIn", 30}});
    slow.delayMs = 200;
    // The first two cases sit on either side of the limit: 5000 ms left is enough to use the held
    // token, 4999 ms is not and leads to a request.
    const Case cases[] = {
        {"held with 5000 ms", 5000, std::nullopt, false, true},
        {"held with 4999 ms", 4999, slow, true, true},
        {"nothing held", std::nullopt, slow, true, true},
        {"the request fails", std::nullopt, failing, true, false},
    };
    for (const auto &k : cases) {
        auto &c = make();
        if (k.answer)
            server.once("POST", "/v1/operator/stt-token", *k.answer);
        SttTokenCache cache;
        // The expiry is counted from now, so the 150 ms until preparing are added: with 5000 the
        // token ends at now + 5150, and exactly 5000 ms remain when it is judged.
        if (k.heldLeftMs) {
            // Left when the press prepares, 150 ms after key-down.
            cache.held = SttTokenCache::Held{QStringLiteral("held-token"), false, clock->uptimeMs() - 1000,
                                             clock->uptimeMs() + 150 + *k.heldLeftMs};
        }
        // Set after make(), since the cache belongs to the new controller. For the cases without a
        // held token this also empties it.
        const_cast<SttTokenCache &>(c.preparing()->tokenCache()) = cache;
        // Drops what earlier rounds asked for, so the count below covers this press alone.
        server.clearRequests();
        t0 = clock->uptimeMs();
        press();
        at(150);
        ASSERT_EQ(c.phase(), P::armed) << k.name;
        const auto s = c.session();
        ASSERT_TRUE(s->tokenTask.isValid()) << k.name;
        EXPECT_FALSE(c.preparing()->tokenCache().held) << k.name << ": the cache is emptied in every case";
        // The reply travels over loopback and not on the fake clock, so the wait has a limit of
        // its own.
        ASSERT_TRUE(waitUntil([&] { return s->tokenTask.isFinished(); }, std::chrono::seconds(5))) << k.name;
        const auto given = s->tokenTask.result();
        EXPECT_EQ(given.has_value(), k.gives) << k.name;
        EXPECT_EQ(server.requests("POST", "/v1/operator/stt-token").size(), k.requests ? 1 : 0) << k.name;
        if (k.heldLeftMs == 5000) {
            // A held token costs no waiting, and the timing says 0 instead of staying unset.
            EXPECT_EQ(s->timings.token, 0) << k.name;
            EXPECT_EQ(given->token, "held-token");
        } else if (k.gives) {
            EXPECT_EQ(given->token, "press-token") << k.name;
            // The endpoint's "expiresIn" of 30 is in seconds; the session keeps milliseconds.
            EXPECT_EQ(given->expiresAtMs - given->mintedAtMs, 30'000) << k.name;
            EXPECT_TRUE(s->timings.token.has_value()) << k.name;
        }
        // Ends the session before its controller is dropped, so that nothing of it runs into the
        // next case.
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

// -- listening

TEST_F(SessionFixture, TheListenLineNamesWhatIsMissing)
{
    // Nothing answers the focus read and there is no microphone, so the line must fill in its
    // placeholders: "?" for the application, "unknown" for the input, -1 for the warm-up.
    // Listening starts all the same.
    holdFocus = true;
    auto &c = make([](auto &deps) { deps.microphone = nullptr; });
    press();
    at(250);
    EXPECT_EQ(lines().last(), "session <ck> listen locked=false app=? input=unknown warm=-1 ms");
    const auto *shown = c.widget()->state().as<WidgetState::Listening>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->info.app, AppInfo{});
    EXPECT_EQ(shown->info.mode, std::nullopt) << "the fallback mode shows no label";
    EXPECT_EQ(shown->info.language, settings->language());
    EXPECT_EQ(c.widget()->sounds() == nullptr, true) << "the controller's HUD has no tones without a maker";
}

TEST_F(SessionFixture, LevelsAndLiveWordsReachTheHudAndOnlyLevelsAboveTheThresholdCountAsSpeech)
{
    std::shared_ptr<StreamState<double>> levels;
    // Runs when the controller asks for levels, and keeps the sending end for the test. Until then
    // `levels` is null, hence the assertion after the press.
    scriptedLevels.make = [&levels] {
        levels = std::make_shared<StreamState<double>>(1);
        return Stream<double>(levels);
    };
    auto &c = make([&](auto &deps) { deps.levels = &scriptedLevels; });
    // Must be set before the press, because the decoder is given its script when it is set up.
    words = QStringLiteral("hello world");
    press();
    at(250);
    ASSERT_TRUE(levels);
    const auto s = c.session();
    // Taken before the first level, so the check counts the pulses this level causes, whatever
    // came earlier.
    const int pulses = c.widget()->levelPulse();
    levels->yield(0.08);
    // Delivers the level without moving the clock, which is why lastSpeechAt can be compared with
    // now() exactly further down.
    settle();
    EXPECT_FALSE(s->spoke) << "exactly 0.08 is not speech";
    EXPECT_EQ(c.widget()->state().as<WidgetState::Listening>()->info.level, 0.08);
    EXPECT_EQ(c.widget()->levelPulse(), pulses + 1);
    levels->yield(0.0801);
    settle();
    EXPECT_TRUE(s->spoke);
    EXPECT_EQ(s->lastSpeechAt, clock->now());

    // Audio reaches the draft, whose live words show.
    capture.engine()->pushSamples(loud(4800));
    // The scripted recogniser runs on the fake clock, so the clock has to be moved while waiting
    // or the words would not arrive.
    ASSERT_TRUE(waitUntil([&] {
        clock->advance(10ms);
        return c.widget()->state().as<WidgetState::Listening>()->info.liveText == QLatin1String("hello world");
    }));
    EXPECT_EQ(s->liveText, "hello world");
    EXPECT_EQ(c.widget()->state().as<WidgetState::Listening>()->info.level, 0.0801) << "words keep the level";
    EXPECT_EQ(c.widget()->state().as<WidgetState::Listening>()->info.app, focus.app);
}

TEST_F(SessionFixture, VoiceCommandsAreNotedOnceAndOnlyWhereTheModeAllowsThem)
{
    struct Case {
        const char *name;
        QString appId;
        // Live texts in the order they are heard, each fed to noteCommand in turn.
        QStringList live;
        std::optional<QString> command;
    };
    // The live text grows as words arrive, so a command already heard is seen again: "new line"
    // stays the command when "again" follows, while "scratch that" at the end takes its place. A
    // final full stop doesn't hide "send it", and "resend" doesn't count, as the match needs whole
    // words.
    const Case cases[] = {
        {"a command", "com.apple.TextEdit", {"hello new line", "hello new line again"}, QStringLiteral("new line")},
        {"the longest phrase", "com.apple.TextEdit", {"ok send it."}, QStringLiteral("send it")},
        {"a different one replaces it",
         "com.apple.TextEdit",
         {"hi new line", "hi new line scratch that"},
         QStringLiteral("scratch that")},
        {"not a whole word", "com.apple.TextEdit", {"resend"}, std::nullopt},
        {"commands off in code", "com.microsoft.VSCode", {"new line"}, std::nullopt},
    };
    for (const auto &k : cases) {
        // The application decides the mode, and the mode decides whether commands are noted, so it
        // is set before the press reads the focus.
        focus.app.appId = k.appId;
        auto &c = make();
        press();
        at(250);
        const auto s = c.session();
        for (const QString &text : k.live)
            c.listening()->noteCommand(*s, text);
        EXPECT_EQ(s->lastCommand, k.command) << k.name;
        // Brings the session's command to the island, where it is checked a second time.
        c.listening()->pushListening(s, std::nullopt);
        EXPECT_EQ(c.widget()->state().as<WidgetState::Listening>()->info.lastCommand, k.command) << k.name;
        signal(SensorSignal::escape());
        controller.reset();
        settle();
        t0 = clock->uptimeMs();
    }
}

TEST_F(SessionFixture, HandsFreeEndsAfterSilenceOrAtItsLimit)
{
    // Outlives both dictations of this test; the second press replaces the state by a fresh one.
    std::shared_ptr<StreamState<double>> levels;
    settings->setHandsFree(true);
    scriptedLevels.make = [&levels] {
        levels = std::make_shared<StreamState<double>>(1);
        return Stream<double>(levels);
    };
    auto &c = make([&](auto &deps) { deps.levels = &scriptedLevels; });
    // Double tap, then speech at 1000 ms: finished 1.1 s (and one poll) later.
    press();
    // Two short taps, 0 to 100 ms and 400 to 450 ms, lock the dictation: it goes on listening with
    // the key up.
    at(100);
    release();
    at(400);
    press();
    at(450);
    release();
    ASSERT_EQ(c.phase(), P::listening);
    at(1000);
    // 0.5 is well above the 0.08 that counts as speech, so the silence is measured from 1000 ms.
    levels->yield(0.5);
    settle();
    // Exactly 1.1 s after the speech the session still listens; the poll that ends it comes within
    // the next 150 ms, by 2250.
    at(2100);
    EXPECT_EQ(c.phase(), P::listening);
    at(2250);
    EXPECT_EQ(c.phase(), P::finishing);
    EXPECT_EQ(c.machine().phase, GestureMachine::Phase::idle) << "the gesture machine is put to rest";

    // Nothing said: the limit ends it.
    at(10'000);
    t0 = clock->uptimeMs();
    press();
    at(100);
    release();
    at(300);
    press();
    at(350);
    release();
    ASSERT_EQ(c.phase(), P::listening);
    // Taken from the session itself, since the limit counts from when listening began and not from
    // the first tap.
    const auto started = *c.session()->listeningAt;
    // The 181 s are a stop for the loop alone: should the limit not work, the test fails below
    // instead of running on.
    while (c.phase() == P::listening && started.msecsTo(clock->now()) < 181'000) {
        clock->advance(150ms);
        settle();
    }
    EXPECT_EQ(c.phase(), P::finishing);
    // The limit is 180 s, looked at in steps of 150 ms, so the end falls between 180'000 and
    // 180'150.
    EXPECT_GE(started.msecsTo(*c.session()->keyUpAt), 180'000);
    EXPECT_LE(started.msecsTo(*c.session()->keyUpAt), 180'150);
}

TEST_F(SessionFixture, WithTheCloudPassOffTheFirstFrameStreamIsLetGo)
{
    // The fixture's instant output is what switches the cloud pass off here.
    auto &c = make();
    press();
    at(300);
    ASSERT_EQ(c.phase(), P::listening);
    capture.engine()->pushSamples(loud(16000 * 3));
    at(400);
    // A cloud stream that was still open would count as a second listener, and would fill up with
    // nobody reading it.
    EXPECT_EQ(mic->listenerCount(), 1) << "only the draft reads frames";
    release();
}

TEST_F(SessionFixture, AnUnreadCloudFrameStreamStaysBounded)
{
    signIn();
    settings->setDictationOutput(Settings::DictationOutput::accurate);
    // A cloud pass that only takes the stream's frames and reads none.
    struct Taking : SessionCloud {
        // Holds the stream open without reading it, so frames pile up on its side.
        std::optional<Stream<QByteArray>> frames;
        // Cancelled at once, so the kept audio doesn't count as a listener in the check at the
        // end.
        void keepAudio(std::shared_ptr<SessionRecord>, Stream<QByteArray> kept) override { kept.cancel(); }
        void start(std::shared_ptr<SessionRecord>, Stream<QByteArray> given) override { frames = std::move(given); }
        QCoro::Task<std::optional<CloudResult>> end(std::shared_ptr<SessionRecord>) override { co_return std::nullopt; }
        void cancel(SessionRecord &) override {}
    } taking;
    std::optional<Stream<QByteArray>> &cloud = taking.frames;
    make([&](auto &deps) { deps.cloud = &taking; });
    press();
    at(300);
    // The right side of the "or" moves the clock and then yields false, so time passes with each
    // failed try.
    ASSERT_TRUE(waitUntil([&] { return cloud.has_value() || (clock->advance(10ms), false); }));
    // 120 pushes are more than the 100 frames a stream holds, so the oldest must have been dropped
    // by the end.
    for (int i = 0; i < 120; ++i)
        capture.engine()->pushSamples(loud(16000));
    at(500);
    EXPECT_EQ(cloud->pending(), DictationMic::frameBuffering) << "the newest 100 frames, no more";
    // The draft and the cloud pass.
    EXPECT_EQ(mic->listenerCount(), 2);
    release();
}

// -- key-up and its endings

TEST_F(SessionFixture, KeyUpShowsItsWaitLabelHoldsTheTailAndHandsTheDraftOver)
{
    struct Case {
        const char *name;
        bool signedIn;
        Settings::DictationOutput output;
        std::optional<QString> label;
        // How long the microphone stays open after key-up, so that the end of the last word is
        // still heard.
        int tailMs;
    };
    // The on-device case has the short tail and no label. Both cloud cases hold the microphone 280
    // ms and say what the user is waiting for.
    const Case cases[] = {
        {"instant on the device", false, Settings::DictationOutput::instant, std::nullopt, 160},
        {"accurate", true, Settings::DictationOutput::accurate, QStringLiteral("Finishing"), 280},
        {"polished", true, Settings::DictationOutput::polished, QStringLiteral("Polishing"), 280},
    };
    for (const auto &k : cases) {
        // The sign-in lives in the fixture and outlasts the controllers, so the third case finds
        // it done.
        if (k.signedIn && session->state() != SessionStore::State::SignedIn)
            signIn();
        settings->setDictationOutput(k.output);
        words = QStringLiteral("hello there world");
        log->flush();
        QFile::remove(logFile);
        hud.clear();
        auto &c = make();
        press();
        at(300);
        capture.engine()->pushSamples(loud(8000));
        at(500);
        release();
        // Checked straight after the release, before the clock moves: the label must not wait for
        // the tail.
        EXPECT_EQ(c.widget()->waitLabel(), k.label) << k.name;
        EXPECT_EQ(c.widget()->state(), WidgetState(WidgetState::Finishing{focus.app, 0})) << k.name;
        // 10 ms before the end of the tail: 650 ms for the device case, whose microphone closes at
        // 660, and 770 for the cloud cases, which close at 780.
        at(500 + k.tailMs - 10);
        EXPECT_TRUE(mic->isOpen()) << k.name << ": the tail still feeds";
        at(500 + k.tailMs);
        EXPECT_FALSE(mic->isOpen()) << k.name;
        ASSERT_TRUE(waitUntil([&] { return c.phase() == P::done || (clock->advance(10ms), false); })) << k.name;
        EXPECT_EQ(c.widget()->stateName(), "done") << k.name;
        // The landed text has its capital while texts.draftRaw, checked below, keeps the words as
        // they were recognised.
        EXPECT_EQ(c.widget()->state().as<WidgetState::Done>()->info.text, "Hello there world") << k.name;
        EXPECT_EQ(c.widget()->state().as<WidgetState::Done>()->info.words, 3) << k.name;
        EXPECT_EQ(c.widget()->waitLabel(), std::nullopt) << k.name << ": concluding clears the label";
        ASSERT_TRUE(c.lastResult());
        EXPECT_EQ(c.lastResult()->text, "Hello there world");
        EXPECT_EQ(c.lastResult()->clientKey, c.session()->clientKey);
        EXPECT_EQ(c.session()->texts.draftRaw, "hello there world");
        EXPECT_TRUE(c.session()->concluded);
        // A draft typed at once shows "drafted" before it is done.
        const QStringList shown = c.session()->path == DictationPath::typeOnce
                                      ? QStringList{"armed", "listening", "finishing", "done"}
                                      : QStringList{"armed", "listening", "finishing", "drafted", "done"};
        EXPECT_EQ(hud, shown) << k.name;
        // 17 is the length of "hello there world", the live text at key-up.
        EXPECT_EQ(lines().filter("finish live=").value(0), "session <ck> finish live=17") << k.name;
        controller.reset();
        settle();
        t0 = clock->uptimeMs();
    }
}

TEST_F(SessionFixture, TheCloudFinalLandsWhenItHasWordsElseTheDraft)
{
    signIn();
    settings->setDictationOutput(Settings::DictationOutput::accurate);
    words = QStringLiteral("draft words");
    // Read when the cloud turn ends, so changing it between rounds changes the answer without
    // building another controller.
    std::optional<CloudResult> answer;
    // A cloud pass whose turn ends with `answer`.
    struct Answering : SessionCloud {
        std::optional<CloudResult> *answer = nullptr;
        void keepAudio(std::shared_ptr<SessionRecord>, Stream<QByteArray> frames) override { frames.cancel(); }
        void start(std::shared_ptr<SessionRecord>, Stream<QByteArray> frames) override { frames.cancel(); }
        QCoro::Task<std::optional<CloudResult>> end(std::shared_ptr<SessionRecord>) override { co_return *answer; }
        void cancel(SessionRecord &) override {}
    } answering;
    answering.answer = &answer;
    auto &c = make([&](auto &deps) { deps.cloud = &answering; });
    // Three endings on one controller: a final with words lands, while a final of blanks and a
    // failed pass both leave the draft to land. The draft has no full stop and so gets no space
    // after it.
    for (const auto &[given, landed] :
         {std::pair{std::optional<CloudResult>(CloudResult::Final{QStringLiteral("Cloud words."), {}}),
                    // Formatted as a final: a sentence ends with a space.
                    QStringLiteral("Cloud words. ")},
          std::pair{std::optional<CloudResult>(CloudResult::Final{QStringLiteral("  "), {}}),
                    QStringLiteral("Draft words")},
          std::pair{std::optional<CloudResult>(CloudResult::Failed{CloudFailure::Timeout{}}),
                    QStringLiteral("Draft words")}}) {
        answer = given;
        t0 = clock->uptimeMs();
        press();
        at(300);
        capture.engine()->pushSamples(loud(8000));
        at(400);
        release();
        ASSERT_TRUE(waitUntil([&] { return c.phase() == P::done || (clock->advance(10ms), false); }));
        EXPECT_EQ(c.lastResult()->text, landed);
        // The island says "on device" exactly when the draft was what landed.
        EXPECT_EQ(c.widget()->state().as<WidgetState::Done>()->info.onDevice, landed == QLatin1String("Draft words"));
        // Goes past the 5 s for which the done phase is held, so the next round starts from idle.
        at(6000);
    }
}

TEST_F(SessionFixture, NothingHeardWilts)
{
    // No words are set, so the decoder has no script and the draft stays empty; instant output
    // means there is no cloud pass to fill in.
    auto &c = make();
    press();
    at(300);
    release();
    // The island shows "empty" while the phase is idle and not done, so the wait looks at the
    // island's state.
    ASSERT_TRUE(waitUntil([&] { return c.widget()->stateName() == "empty" || (clock->advance(10ms), false); }));
    EXPECT_EQ(c.phase(), P::idle);
    EXPECT_FALSE(c.lastResult());
}

TEST_F(SessionFixture, ConcludingHappensOnceAndDoneFallsBackToIdleFiveSecondsLater)
{
    words = QStringLiteral("some words");
    auto &c = make();
    // A dictation that reached done keeps the phase for 5 s.
    t0 = clock->uptimeMs();
    press();
    at(300);
    capture.engine()->pushSamples(loud(8000));
    at(400);
    release();
    ASSERT_TRUE(waitUntil([&] { return c.phase() == P::done || (clock->advance(10ms), false); }));
    const auto s = c.session();
    // The moment of done depends on how many 10 ms steps the wait took, so the 5 s are measured
    // from here and not from the press.
    const QDateTime doneAt = clock->now();
    // Both counts are taken before the second call, as a repeated conclusion could show as one
    // more token request or one more log line.
    const auto refills = server.requests("POST", "/v1/operator/stt-token").size();
    const int linesBefore = int(lines().size());
    c.conclude(s, false);
    EXPECT_EQ(server.requests("POST", "/v1/operator/stt-token").size(), refills);
    EXPECT_EQ(lines().size(), linesBefore) << "a second conclusion does nothing";
    // Stops just short of the 5 s to show that the phase is held; the 200 ms that follow carry it
    // across.
    while (doneAt.msecsTo(clock->now()) < 4900) {
        clock->advance(100ms);
        settle();
    }
    EXPECT_EQ(c.phase(), P::done);
    at((clock->uptimeMs() - t0) + 200);
    EXPECT_EQ(c.phase(), P::idle);

    // A press within the 5 s starts a new session the reset leaves alone.
    words = QStringLiteral("more words");
    t0 = clock->uptimeMs();
    press();
    at(300);
    capture.engine()->pushSamples(loud(8000));
    at(400);
    release();
    ASSERT_TRUE(waitUntil([&] { return c.phase() == P::done || (clock->advance(10ms), false); }));
    // From here times count from the second done, so its reset falls due at 5000.
    t0 = clock->uptimeMs();
    at(1000);
    // Pressed 1 s after done, within the 5 s in which the old reset is still to come.
    press();
    at(300 + 1000);
    EXPECT_EQ(c.phase(), P::listening);
    // 2 s after the old reset was due, with the key still held; a reset that didn't look at the
    // session would have put the phase to idle.
    at(6000 + 1000);
    EXPECT_EQ(c.phase(), P::listening) << "the old reset did not touch the new session";
    // The third press in this test. The number goes up with each session and is not reset when one
    // ends.
    EXPECT_EQ(c.session()->id, 3);
}

TEST_F(SessionFixture, CancellingClosesTheMicrophoneAndTheDraftButNotAfterKeyUp)
{
    auto &c = make();
    press();
    at(300);
    // Called directly, with the key still down and the session listening.
    c.cancelSession();
    EXPECT_FALSE(mic->isOpen());
    EXPECT_TRUE(mic->isWarm()) << "cancel leaves the microphone warm for the next press";
    EXPECT_EQ(trailStops, 1);
    EXPECT_EQ(c.widget()->stateName(), "cancelled");
    // The second call finds the session already over, and so adds no line to the log.
    c.cancelSession();
    EXPECT_EQ(lines().count("session <ck> cancelled"), 1);
}

// -- circles

TEST_F(SessionFixture, CirclesNameOneFolderCountShotsAndShowThePictures)
{
    // Makes the grabber report that pictures aren't allowed. Shots are tried all the same, and the
    // session notes the refusal.
    grabber.allowed = false;
    auto &c = make();
    press();
    at(300);
    // Set by the scripted startTrail, so it is non-empty once listening has begun; calling it is
    // the test's way of drawing a circle.
    ASSERT_TRUE(trail);
    EXPECT_EQ(trailStarts, 1);
    const auto s = c.session();
    // Read before the first circle, because that circle's time becomes part of the folder's name.
    const qint64 firstHitMs = clock->now().toMSecsSinceEpoch();
    Circle::CircleHit hit;
    hit.bbox = QRectF(10, 20, 30, 40);
    trail(hit, 1);
    at(350);
    // Set by hand to give the second picture something to count: "look here" has 9 characters, its
    // partialChars below.
    s->liveText = QStringLiteral("look here");
    trail(hit, 2);
    // The count goes up when a shot starts and comes down when it ends, whether or not a picture
    // came of it.
    EXPECT_EQ(s->shots, 2) << "both pictures are in flight";
    EXPECT_TRUE(s->captureDenied);
    ASSERT_EQ(shotFolders.size(), 2);
    EXPECT_EQ(shotFolders[0], shotFolders[1]) << "one folder per session";
    // The time of the first circle, a dash, and the last six characters of the client key.
    EXPECT_EQ(QFileInfo(shotFolders[0]).fileName(), QStringLiteral("%1-%2").arg(firstHitMs).arg(s->clientKey.right(6)));
    EXPECT_EQ(QFileInfo(shotFolders[0]).dir().dirName(), "Captures");
    EXPECT_TRUE(QFileInfo(shotFolders[0]).isDir());

    // The gates are in the order of the shots. Answering them the other way round shows that a
    // picture keeps its own number and leaves with its own data.
    shotGates[1]->yield(true); // the second finishes first
    settle();
    shotGates[0]->yield(false); // the first fails
    settle();
    EXPECT_EQ(s->shots, 0);
    ASSERT_EQ(s->captures.size(), 1);
    // The number given with the circle, not the place in the list: the failed first shot leaves no
    // gap to fill.
    EXPECT_EQ(s->captures[0].index, 2);
    // Counted from the start of listening at 250 ms to the circle at 350 ms; the time at which the
    // picture was finished plays no part.
    EXPECT_EQ(s->captures[0].elapsedMs, 100);
    EXPECT_EQ(s->captures[0].partialChars, 9);
    EXPECT_EQ(s->captures[0].rect, hit.bbox);
    EXPECT_EQ(c.widget()->capturePulse(), 1);
    EXPECT_TRUE(c.widget()->captureThumb());
    EXPECT_EQ(c.widget()->state().as<WidgetState::Listening>()->info.captures, 1);

    release();
    EXPECT_EQ(trailStops, 1);
    // Called directly, because stopping the trail has emptied the test's callback. It stands for a
    // circle that was already under way at key-up.
    c.listening()->circleHit(s, hit, 3);
    EXPECT_EQ(shotFolders.size(), 2) << "after key-up a circle is ignored";
}

TEST_F(SessionFixture, ACircleBeforeAnyWordsCountsMinusOneAndCapturesOffStartNoTrail)
{
    auto &c = make();
    press();
    at(300);
    Circle::CircleHit hit;
    trail(hit, 1);
    shotGates[0]->yield(true);
    settle();
    ASSERT_EQ(c.session()->captures.size(), 1);
    // -1 marks a circle drawn before there were any words.
    EXPECT_EQ(c.session()->captures[0].partialChars, -1);
    EXPECT_FALSE(c.session()->captureDenied);
    signal(SensorSignal::escape());

    // Changed on the running controller, so the setting must be looked at again when the next
    // session starts to listen.
    settings->setScreenCaptures(false);
    t0 = clock->uptimeMs();
    press();
    at(300);
    // Still the one start of the first dictation.
    EXPECT_EQ(trailStarts, 1);
}

TEST_F(SessionFixture, HearingTellsTheLanguageOrClearsIt)
{
    Platform::Sim::SimLanguageRecognizer languages;
    auto &c = make([&](auto &deps) { deps.languages = &languages; });
    press();
    at(150);
    const auto s = c.session();
    // A whole sentence in kana and kanji is enough to tell the language.
    c.listening()->hear(QStringLiteral("こんにちは、今日はいい天気ですね"), *s);
    EXPECT_EQ(s->heard, QStringLiteral("ja"));
    EXPECT_EQ(lines().last(), "session <ck> heard ja");
    // Too short to tell. The earlier "ja" must not stand, or it would be taken for the language of
    // this text.
    c.listening()->hear(QStringLiteral("ok"), *s);
    EXPECT_EQ(s->heard, std::nullopt) << "a text that can't be told clears the language";
    EXPECT_EQ(lines().count("session <ck> heard ja"), 1);
    EXPECT_EQ(lines().last(), "session <ck> heard ja") << "and writes no line";
}
