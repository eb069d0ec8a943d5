// The session's cloud pass on doubles: the real stream over a fake socket on
// the fake clock, the press's token held back or given by the test, and a
// polish double for the early polish.

#include "SessionTestSupport.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Backend/Speech/SpeechProtocol.h"
#include "Features/Dictation/Cloud/StreamOpener.h"
#include "Features/Dictation/Format/Polish.h"
#include "Platform/Sim/SimWebSocket.h"

#include <QtCore/QPromise>
#include <QtCore/QUrlQuery>

#include <algorithm>

namespace Velto::Testing {
namespace {

using P = DictationController::Phase;
using Held = SttTokenCache::Held;

// Drives the real cloud stage with everything around it under the test's hand. makeCloud() builds
// the controller and a fresh token gate, listening() presses the key, give() settles the token,
// and only then can a stream open on `sockets`, where say() plays the service's messages. That
// order matters: give() needs the gate made by makeCloud(), and say() needs an open socket.
class CloudPassTest : public SessionFixture {
protected:
    using SessionPtr = DictationController::SessionPtr;

    void SetUp() override
    {
        SessionFixture::SetUp();
        signIn();
        // The accurate output has a cloud pass. The instant output has none, and tests that need
        // that case switch to it themselves.
        settings->setDictationOutput(Settings::DictationOutput::accurate);
    }

    /// A controller whose presses take their token from `gate` (the test
    /// settles it) and open real streams on `sockets`.
    DictationController &makeCloud(std::function<void(DictationController::Deps &)> adjust = {})
    {
        // A finished promise takes no second result, so each controller gets a new one. It is
        // started but holds nothing yet, which leaves a session's token task pending until give()
        // is called.
        gate = std::make_shared<QPromise<std::optional<Held>>>();
        gate->start();
        return make([&](DictationController::Deps &d) {
            d.streams = std::make_shared<FakeSocketStreams>(*this);
            d.cloud = &gated;
            // Runs last, so a test can add to these dependencies or replace them.
            if (adjust)
                adjust(d);
        });
    }
    // An empty `held` is an answer too: it says that there is no token. Not calling give() at all
    // is a third state, in which the session is still waiting. The result has to be added before
    // finish(), as a finished promise ignores later ones.
    void give(std::optional<Held> held)
    {
        gate->addResult(held);
        gate->finish();
        settle();
    }
    // With `onDeviceOnly` the token arrives but still opens no socket, and the session is marked
    // OnDeviceOnly instead of NoToken.
    static Held token(bool onDeviceOnly = false) { return Held{QStringLiteral("minted"), onDeviceOnly, 0, 60'000}; }
    void say(const QString &json)
    {
        // Guards the dereference below. In a helper the fatal assertion leaves only say(), so the
        // calling test runs on with the failure recorded.
        ASSERT_TRUE(sockets.last());
        sockets.last()->receiveText(json);
        settle();
    }
    // `end` fills both places of %3, so an ended turn is also a formatted one. The text goes into
    // the JSON as it stands, so it must hold no quotes, backslashes or markers such as %1. Sending
    // the same `order` again revises that turn; a new order adds a turn.
    static QString turn(int order, const QString &text, bool end)
    {
        return QStringLiteral(
                   R"({"type":"Turn","turn_order":%1,"transcript":"%2","end_of_turn":%3,"turn_is_formatted":%3,"words":[{"text":"w","start":0,"end":250,"word_is_final":true}]})")
            .arg(order)
            .arg(text)
            .arg(end ? "true" : "false");
    }
    /// Presses and listens (listening from 250 ms).
    SessionPtr listening()
    {
        // at() counts from t0, so resetting it here makes 300 mean 300 ms after this press, even
        // for a second session on the same clock.
        t0 = clock->uptimeMs();
        press();
        at(300);
        // This can't be a fatal assertion, because those need a function that returns void.
        EXPECT_EQ(controller->phase(), P::listening);
        return controller->session();
    }
    /// Streams on the fake sockets.
    struct FakeSocketStreams : Cloud::StreamOpener {
        explicit FakeSocketStreams(CloudPassTest &test) : t(test) {}
        std::shared_ptr<Cloud::CloudStream> open() override
        {
            // Each opening makes a new stream on the same fake sockets, so sockets.last() is the
            // socket of the newest one. The log callback holds a plain pointer, so the fixture's
            // log has to outlive the stream.
            return std::make_shared<Cloud::CloudStream>(t.sockets, *t.clock, Backend::BaseUrls().speech,
                                                        [log = t.log.get()](const QString &l) { log->append(l); });
        }
        CloudPassTest &t;
    };
    /// The controller's stream stage with the press's token from `gate`;
    /// no audio is kept.
    struct GatedCloud : SessionCloud {
        explicit GatedCloud(CloudPassTest &test) : t(test) {}
        void keepAudio(SessionPtr, Stream<QByteArray> frames) override { frames.cancel(); }
        void start(SessionPtr s, Stream<QByteArray> frames) override
        {
            // Set before the stage starts, so that it waits on the test's gate. The gate is read
            // at each press: two sessions of one controller share its future and are both answered
            // by a single give().
            s->tokenTask = t.gate->future();
            // The controller is looked up at call time because this object is handed over while
            // the controller is still being built.
            t.controller->cloudStream()->start(s, std::move(frames));
        }
        QCoro::Task<std::optional<CloudResult>> end(SessionPtr s) override
        {
            return t.controller->cloudStream()->end(std::move(s));
        }
        void cancel(SessionRecord &s) override { t.controller->cloudStream()->cancel(s); }
        CloudPassTest &t;
    };
    // Lives as long as the fixture, not the controller, so its count runs on through the rounds of
    // a loop. Tests compare it with the count taken just before.
    Platform::Sim::SimWebSockets sockets;
    std::shared_ptr<QPromise<std::optional<Held>>> gate;
    GatedCloud gated{*this};
};

// Written both when the cloud is known to be off at key-up and when the wait runs out, so a test
// tells the two apart by the time at which the line appears.
QString noSocket()
{
    return QStringLiteral("session <ck> no socket within 800 ms of key-up: on-device this time");
}

TEST_F(CloudPassTest, TheTokenOpensTheStream)
{
    enum class When { speaking, afterKeyUp, cancelled };
    struct Case {
        const char *name;
        std::optional<Held> held;
        When when;
        bool socket;
        std::optional<CloudFailure> off;
    };
    // `off` is the reason expected in cloudOff. The last two cases differ on purpose: after a
    // cancel, a token that arrives is dropped without a mark, while a missing token is still
    // recorded on the ended session.
    const Case cases[] = {
        {"while speaking", token(), When::speaking, true, std::nullopt},
        {"no token", std::nullopt, When::speaking, false, CloudFailure{CloudFailure::NoToken{}}},
        {"on-device only", token(true), When::speaking, false, CloudFailure{CloudFailure::OnDeviceOnly{}}},
        {"300 ms after key-up", token(), When::afterKeyUp, true, std::nullopt},
        {"after a cancel", token(), When::cancelled, false, std::nullopt},
        {"none after a cancel", std::nullopt, When::cancelled, false, CloudFailure{CloudFailure::NoToken{}}},
    };
    for (const auto &k : cases) {
        // Each round looks for the late-token line, so one left over from an earlier round would
        // be counted as this round's.
        QFile::remove(logFile);
        auto &c = makeCloud();
        auto cache = c.dictionary()->cache();
        cache.keyterms = QStringList{QStringLiteral("Velto")};
        c.dictionary()->setCache(cache);
        const int before = sockets.count();
        t0 = clock->uptimeMs();
        const SessionPtr s = listening();
        // Set before the token is given, because the socket's address is made when the stream
        // opens and has to carry these terms after the dictionary's.
        s->screenTerms = QStringList{QStringLiteral("fetchUserData")};
        if (k.when == When::afterKeyUp) {
            release();
            // Key-up was at 300 ms, so a token at 600 ms is 300 ms late, which is the figure in
            // the expected log line.
            at(600);
        } else if (k.when == When::cancelled) {
            // Escape concludes the session while its token is still pending, so give() below
            // answers a session that is already over.
            signal(SensorSignal::escape());
            ASSERT_TRUE(s->concluded) << k.name;
        }
        give(k.held);
        EXPECT_EQ(sockets.count() - before, k.socket ? 1 : 0) << k.name;
        EXPECT_EQ(s->cloudUp, k.socket) << k.name;
        EXPECT_EQ(s->cloudStarted, k.socket) << k.name;
        EXPECT_EQ(s->cloudOff, k.off) << k.name;
        const QString late = QStringLiteral("session <ck> token 300 ms after key-up, opening the socket anyway");
        EXPECT_EQ(lines().contains(late), k.when == When::afterKeyUp) << k.name << lines().join(u'\n').toStdString();
        if (k.socket) {
            const QUrlQuery query(sockets.last()->url());
            EXPECT_EQ(query.queryItemValue("token"), "minted") << k.name;
            EXPECT_EQ(query.queryItemValue("keyterms_prompt", QUrl::FullyDecoded), R"(["Velto","fetchUserData"])")
                << k.name << ": the dictionary's terms, then the screen's";
        }
        if (c.phase() == P::listening)
            signal(SensorSignal::escape());
        // The old controller goes first, and settle() then runs what its end left queued, so
        // nothing from this round reaches the next one's gate or log.
        controller.reset();
        settle();
    }
}

TEST_F(CloudPassTest, ASupersededSessionOpensNothingYetIsMarkedWithoutAToken)
{
    // The escaped session and the live one wait on the same gate, so one give() reaches both. With
    // a token only the live session opens a socket; without one the old session is marked all the
    // same.
    for (const bool given : {false, true}) {
        makeCloud();
        const SessionPtr old = listening();
        signal(SensorSignal::escape());
        const SessionPtr live = listening();
        ASSERT_NE(old, live);
        const int before = sockets.count();
        give(given ? std::optional<Held>(token()) : std::nullopt);
        EXPECT_FALSE(old->cloudUp) << given;
        EXPECT_EQ(old->cloudOff.has_value(), !given) << "no token marks even a session no longer live";
        EXPECT_EQ(live->cloudUp, given);
        EXPECT_EQ(sockets.count() - before, given ? 1 : 0) << "only the live session's socket";
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

TEST_F(CloudPassTest, CloudLiveWordsShowOnlyWhenLonger)
{
    makeCloud();
    const SessionPtr s = listening();
    give(token());
    say(QStringLiteral(R"({"type":"Begin"})"));
    // All three messages carry turn order 0, so each replaces the turn's text. The lengths are 18,
    // then 11, then 19 characters: the second is held back and the third is shown.
    say(turn(0, QStringLiteral("hello there friend"), false));
    EXPECT_EQ(s->liveText, "hello there friend");
    say(turn(0, QStringLiteral("hello there"), false));
    EXPECT_EQ(s->liveText, "hello there friend") << "a shorter cloud text leaves the longer one shown";
    say(turn(0, QStringLiteral("hello there friends"), false));
    EXPECT_EQ(s->liveText, "hello there friends");
    signal(SensorSignal::escape());
}

TEST_F(CloudPassTest, TheSocketWaitGivesUpAtOnceWhenTheCloudIsOffElseAtItsDeadline)
{
    // The cloud turned off before key-up: the line comes without waiting.
    {
        makeCloud();
        const SessionPtr s = listening();
        give(std::nullopt);
        // No at() stands between key-up and the check, so finding the line shows that the 800 ms
        // wait was not used.
        release();
        EXPECT_TRUE(lines().contains(noSocket()));
        ASSERT_TRUE(s->race);
        // The race still records that the cloud side is done, with an empty result, so whoever
        // waits on it need not wait for a result that can't come.
        EXPECT_TRUE(waitUntil([&] { return s->race->assemblyDone; }));
        EXPECT_FALSE(s->race->assembly);
        controller.reset();
        settle();
    }
    // No stream and no verdict: polled until 800 ms after key-up.
    QFile::remove(logFile);
    // give() is never called here, so the cloud is neither up nor off and only the deadline can
    // end the wait.
    makeCloud();
    t0 = clock->uptimeMs();
    listening();
    release();
    // Measured from t0, as at() is. The checks at 790 and 800 ms after key-up pin the deadline
    // from both sides.
    const qint64 keyUp = clock->uptimeMs() - t0;
    at(keyUp + 790);
    EXPECT_FALSE(lines().contains(noSocket()));
    at(keyUp + 800);
    EXPECT_TRUE(lines().contains(noSocket()));
}

TEST_F(CloudPassTest, TheRaceRecordTakesTheCloudResult)
{
    // A watch that only notes what it is given.
    struct Noting : RaceWatcher {
        // Empty until watch() runs, which keeps "never called" apart from "called with no recent
        // failure".
        std::optional<bool> recentFlag;
        bool allowed(const SessionRecord &) const override { return true; }
        QCoro::Task<> watch(SessionPtr, std::shared_ptr<RaceState> race, bool recent) override
        {
            recentFlag = recent;
            // Cleared before returning, so that the race does not count on a watch that has
            // already ended.
            race->watching = false;
            co_return;
        }
    } watcher;
    const std::optional<bool> &recentFlag = watcher.recentFlag;
    makeCloud([&](DictationController::Deps &d) { d.raceWatcher = &watcher; });
    // One second inside the 900 s limit, which leaves room for the 300 ms that listening() runs
    // the clock before key-up.
    controller->race()->setLastAssemblyFailureAt(clock->now().addSecs(-899));
    t0 = clock->uptimeMs();
    const SessionPtr s = listening();
    give(token());
    say(QStringLiteral(R"({"type":"Begin"})"));
    say(turn(0, QStringLiteral("Hello world."), true));
    release();
    const qint64 keyUp = clock->uptimeMs();
    ASSERT_TRUE(s->race);
    EXPECT_EQ(recentFlag, true) << "a failure 899 s before key-up is recent";
    // sentTexts() keeps every message and the condition below is checked again and again, so these
    // flags make the fake service answer each request once.
    bool forced = false, terminated = false;
    // Plays the service's side of the ending: the forced endpoint is answered with the ended turn,
    // and the terminate message with a Termination.
    ASSERT_TRUE(waitUntil([&] {
        if (auto *socket = sockets.last()) {
            if (!forced && socket->sentTexts().contains(Cloud::forceEndpointMessage())) {
                forced = true;
                // Turn order 0 again, so this revises the turn already received and the final text
                // holds "Hello world." once, not twice.
                socket->receiveText(turn(0, QStringLiteral("Hello world."), true));
            }
            if (!terminated && socket->sentTexts().contains(Cloud::terminateMessage())) {
                terminated = true;
                socket->receiveText(QStringLiteral(R"({"type":"Termination"})"));
            }
        }
        // The clock stands still from the moment the result is in. The check of `assemblyAt`
        // further down needs this, since it compares with the clock's time exactly.
        if (!s->race->assemblyDone)
            clock->advance(10ms);
        return s->race->assemblyDone;
    }));
    ASSERT_TRUE(s->race->assembly);
    const auto *final = s->race->assembly->as<CloudResult::Final>();
    ASSERT_TRUE(final);
    EXPECT_EQ(final->text, "Hello world.");
    EXPECT_TRUE(s->race->assemblyComplete);
    EXPECT_EQ(s->race->assemblyAt, clock->uptimeMs() - keyUp);
    EXPECT_TRUE(s->timings.endTurn.has_value());
    EXPECT_FALSE(lines().contains(noSocket()));
}

TEST(CloudPassRules, ARecentFailureIsLessThan900SecondsOld)
{
    const QDateTime now(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
    EXPECT_FALSE(DictationRace::recentFailure(std::nullopt, now));
    EXPECT_TRUE(DictationRace::recentFailure(now.addSecs(-899), now));
    EXPECT_FALSE(DictationRace::recentFailure(now.addSecs(-900), now));
}

// `word` true means that "send" is taken as text, false that it is the command. A terminal, a
// JetBrains app or a secure field makes it a word even just after a landing. Otherwise a field
// with text makes it a command, and an empty field does so only if the last landing was in the
// same app and process 0 to 120 s ago.
TEST(CloudPassRules, TheSendRule)
{
    FocusTarget editor;
    editor.app = AppInfo{QStringLiteral("Text Editor"), QStringLiteral("org.example.editor"), 42};
    editor.hasField = true;
    editor.fieldEmpty = true;
    const double now = 1'000'000;
    const SendPolicy::Landing here{42, QStringLiteral("org.example.editor"), now - 90};
    struct Case {
        const char *name;
        std::function<void(FocusTarget &)> target;
        std::optional<SendPolicy::Landing> last;
        bool word;
    };
    // Seconds before `now`; a negative value puts the landing in the future, which does not count
    // as recent.
    const auto landed = [&](double ago) { return SendPolicy::Landing{42, here.appId, now - ago}; };
    const Case cases[] = {
        {"terminal", [](FocusTarget &t) { t.appClass = AppClass::terminal; }, here, true},
        {"jetbrains", [](FocusTarget &t) { t.appClass = AppClass::jetbrains; }, here, true},
        {"secure field",
         [](FocusTarget &t) {
             // Text in the field would by itself make "send" a command, so this case shows that
             // the secure field decides first.
             t.secure = true;
             t.fieldEmpty = false;
         },
         here, true},
        {"field with text, old landing", [](FocusTarget &t) { t.fieldEmpty = false; }, landed(5000), false},
        {"field with text, no landing", [](FocusTarget &t) { t.fieldEmpty = false; }, std::nullopt, false},
        {"empty field, no landing", {}, std::nullopt, true},
        {"same app 90 s ago", {}, landed(90), false},
        {"same app 120 s ago", {}, landed(120), false},
        {"same app 121 s ago", {}, landed(121), true},
        {"same app in the future", {}, landed(-1), true},
        {"another app", {}, SendPolicy::Landing{7, QStringLiteral("org.example.chat"), now - 10}, true},
        {"same app, another process", {}, SendPolicy::Landing{43, here.appId, now - 10}, true},
    };
    for (const auto &k : cases) {
        FocusTarget t = editor;
        // Cases written with {} keep the editor as it is. Their function is empty, and calling it
        // would throw.
        if (k.target)
            k.target(t);
        EXPECT_EQ(DictationFormatting::sendIsWordFor(t, k.last, now), k.word) << k.name;
    }
}

// A field that can't be read (a terminal) goes on from what the last
// dictation typed into the same window moments ago, and only then.
TEST(CloudPassRules, AnUnreadFieldGoesOnFromWhatWasJustTypedIntoItsWindow)
{
    FocusTarget xterm;
    xterm.app = AppInfo{QStringLiteral("XTerm"), QStringLiteral("xterm"), 42};
    xterm.window = 0x400007;
    const QDateTime now(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
    // Typed 5 s before `now` into the same process and window, with an input count of 3. A carry
    // needs the count passed to the call to be the same.
    const DictationFormatting::TypedEnd typed{42, 0x400007, QStringLiteral("."), now.addSecs(-5), 3};
    struct Case {
        const char *name;
        std::function<void(FocusTarget &, DictationFormatting::TypedEnd &, quint64 &)> change;
        std::optional<QString> carried;
    };
    // The typed end is already 5 s old, so taking off 25 more gives 30 s, which still carries, and
    // 26 gives 31 s, which does not.
    const Case cases[] = {
        {"same window moments later", {}, QStringLiteral(".")},
        {"30 s later", [](auto &, auto &e, auto &) { e.at = e.at.addSecs(-25); }, QStringLiteral(".")},
        {"31 s later", [](auto &, auto &e, auto &) { e.at = e.at.addSecs(-26); }, std::nullopt},
        {"landed in the future", [&](auto &, auto &e, auto &) { e.at = now.addSecs(1); }, std::nullopt},
        {"another window of the program", [](auto &t, auto &, auto &) { t.window = 0x400100; }, std::nullopt},
        {"another process", [](auto &t, auto &, auto &) { t.app.pid = 43; }, std::nullopt},
        {"no window named",
         [](auto &t, auto &e, auto &) {
             // Both are zeroed, so the ids are equal; the case shows that two unnamed windows
             // don't count as the same one.
             t.window = 0;
             e.window = 0;
         },
         std::nullopt},
        {"the user typed or clicked since", [](auto &, auto &, auto &inputs) { ++inputs; }, std::nullopt},
        {"the field was read", [](auto &t, auto &, auto &) { t.setSurroundings(QStringLiteral("Hi"), {}); },
         std::nullopt},
        {"a password field", [](auto &t, auto &, auto &) { t.secure = true; }, std::nullopt},
    };
    for (const auto &k : cases) {
        FocusTarget t = xterm;
        DictationFormatting::TypedEnd e = typed;
        // Equal to the count in `typed`, meaning no input since. A single further input breaks the
        // match.
        quint64 inputs = 3;
        if (k.change)
            k.change(t, e, inputs);
        EXPECT_EQ(DictationFormatting::carriedBefore(t, e, now, inputs), k.carried) << k.name;
    }
    EXPECT_EQ(DictationFormatting::carriedBefore(xterm, std::nullopt, now, 3), std::nullopt);
}

TEST_F(CloudPassTest, TheFormatContextFieldByField)
{
    // keepScratch is set only for the final pass of a polished output, so the instant and accurate
    // outputs would not show it.
    settings->setDictationOutput(Settings::DictationOutput::polished);
    // Spellings of its own, and lower-case starts learned for the chat app.
    struct Learned : LearnedWriting {
        QHash<QString, QString> spellings() const override
        {
            return {{QStringLiteral("velto"), QStringLiteral("Velto")}};
        }
        StyleMemory::Preference style(const QString &appId, const QDateTime &) const override
        {
            StyleMemory::Preference p;
            // Tied to one app id, so the register in the context can be right only if the target's
            // app was looked up.
            p.startsLowerCase = appId == QLatin1String("org.example.chat");
            return p;
        }
    } learned;
    auto &c = makeCloud([&](DictationController::Deps &d) { d.learnedWriting = &learned; });
    auto cache = c.dictionary()->cache();
    cache.keyterms = {QStringLiteral("Kubernetes")};
    cache.learnedTerms = {QStringLiteral("Velto")};
    cache.replacements = {ReplacementPair{QStringLiteral("k eight s"), QStringLiteral("k8s")}};
    cache.learnedPairs = {ReplacementPair{QStringLiteral("vel toe"), QStringLiteral("Velto")}};
    c.dictionary()->setCache(cache);
    // Made by hand and never pressed, so the fields a context is built from are set here and not
    // by a focus read or a screen read.
    DictationController::Session s(1, QStringLiteral("1-abcdef"), clock->now());
    s.screenTerms = {QStringLiteral("fetchUserData")};
    s.surface = DictationSurface::plain;
    FocusTarget t;
    t.app = AppInfo{QStringLiteral("Chat"), QStringLiteral("org.example.chat"), 9};
    t.charBefore = QStringLiteral("x");
    t.charAfter = QStringLiteral(".");
    t.fieldEmpty = false;

    const FormatContext draft = c.formatContext(s, FormatPass::draft, t);
    EXPECT_EQ(draft.pass, FormatPass::draft);
    EXPECT_EQ(draft.charBefore, "x");
    EXPECT_EQ(draft.charAfter, ".");
    EXPECT_FALSE(draft.fieldEmpty);
    EXPECT_EQ(draft.terms, (QStringList{"Kubernetes", "Velto"})) << "the server's terms first";
    ASSERT_EQ(draft.pairs.size(), 2);
    EXPECT_EQ(draft.pairs[0].to, "k8s") << "the server's pairs first";
    EXPECT_EQ(draft.screenTerms, s.screenTerms);
    EXPECT_EQ(draft.spellings.value("velto"), "Velto");
    EXPECT_EQ(draft.register_.startsLowerCase, true);
    EXPECT_FALSE(draft.codeLike);
    EXPECT_FALSE(draft.keepScratch) << "never in the draft pass";
    EXPECT_EQ(draft.language, settings->language());
    // Tells whether the spoken send command is on offer in a context. It is there until the
    // session decides that "send" is a word.
    const auto hasSend = [](const FormatContext &fc) {
        return std::any_of(fc.commands.begin(), fc.commands.end(),
                           [](const CommandPhrase &p) { return p.action == rawValue(VoiceCommandAction::send); });
    };
    EXPECT_TRUE(hasSend(draft));

    EXPECT_TRUE(c.formatContext(s, FormatPass::final, t).keepScratch) << "final, cloud pass, polished";
    // This call also stores its verdict in `sendIsWord`, and contexts made afterwards leave the
    // send command out. The check on the draft context therefore has to come before it.
    EXPECT_TRUE(c.sendAloneIsWord(s, FocusTarget{})) << "no landing yet";
    EXPECT_TRUE(s.sendIsWord);
    EXPECT_FALSE(hasSend(c.formatContext(s, FormatPass::final, t))) << "send dropped once it is a word";

    t.appClass = AppClass::xcode;
    EXPECT_TRUE(c.formatContext(s, FormatPass::draft, t).codeLike);
    // Put back so that the mode's key is the only thing left that can make the context code-like.
    t.appClass = AppClass::unknown;
    s.mode.key = QStringLiteral("code");
    EXPECT_TRUE(c.formatContext(s, FormatPass::draft, t).codeLike) << "a code mode anywhere";

    // The same session gives another answer at once, as the output setting is read for each
    // context and not kept from the press.
    settings->setDictationOutput(Settings::DictationOutput::instant);
    EXPECT_FALSE(c.formatContext(s, FormatPass::final, t).keepScratch) << "no cloud pass";
}

// Early polish with a polish double that answers when the test says so.
class SpeculationTest : public CloudPassTest {
protected:
    // One request that reached the polish double, in order of arrival; the test holds `answer` to
    // decide when, and with what, that request returns.
    struct Call {
        QString text;
        QString before;
        std::shared_ptr<StreamState<std::optional<PolishResult>>> answer;
    };
    /// Each polish waits for the test's answer; `want` false: nothing is wanted.
    struct Double : EarlyPolish {
        SpeculationTest &test;
        bool want = true;
        explicit Double(SpeculationTest &t) : test(t) {}
        QCoro::Task<std::optional<PolishResult>> polish(std::shared_ptr<SessionRecord>, QString text,
                                                        std::optional<QString> before, CancelToken) override
        {
            auto answer = std::make_shared<StreamState<std::optional<PolishResult>>>(1);
            // Recorded before the wait, so a test can count a request that has not been answered
            // yet.
            test.calls.append(Call{text, before.value_or(QString()), answer});
            Stream<std::optional<PolishResult>> reply(answer);
            const auto got = co_await reply.next();
            // There are two layers of optional here. A reply stream that ended without a value and
            // an answer that held no result both come out as none.
            co_return got.value_or(std::nullopt);
        }
        bool wanted(const SessionRecord &, const QString &text) const override
        {
            return want && !text.trimmed().isEmpty();
        }
    };
    DictationController &makeSpeculating(bool want = true)
    {
        auto early = std::make_shared<Double>(*this);
        early->want = want;
        return makeCloud([&](DictationController::Deps &d) { d.speculation = early; });
    }
    // A turn in the state in which the stage accepts it. Tests pass it straight to
    // speculateTurn(), so they need neither a token nor a socket.
    static Cloud::TurnLedger::Turn committed(const QString &text)
    {
        Cloud::TurnLedger::Turn t;
        t.text = text;
        t.ended = t.formatted = t.committed = true;
        return t;
    }
    // Call `i` must already have been made. No text means the polish gave nothing. settle() lets
    // the waiting coroutine go on, which may start the next turn's request.
    void answer(int i, std::optional<QString> text, PolishOutcome outcome = PolishOutcome::ok)
    {
        std::optional<PolishResult> result;
        if (text)
            result = PolishResult{*text, outcome};
        calls[i].answer->yield(result);
        settle();
    }
    // result() blocks on an unfinished future, and no answer could arrive meanwhile, so tests wait
    // for isFinished() first.
    static QString textOf(const QFuture<std::optional<PolishResult>> &task)
    {
        const auto r = task.result();
        return r ? r->text : QStringLiteral("<none>");
    }
    QList<Call> calls;
};

TEST_F(SpeculationTest, TurnsArePolishedInOrderEachAfterTheOnesBefore)
{
    auto &c = makeSpeculating();
    const SessionPtr s = listening();
    ASSERT_TRUE(s->target);
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("first thing")));
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("second thing")));
    // The second turn's `before` has to end with the first one's polished text, so it can't be
    // sent until that text is known.
    ASSERT_EQ(calls.size(), 1) << "the second waits for the first";
    EXPECT_EQ(calls[0].before, focus.before.value());
    answer(0, QStringLiteral("First thing."));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[1].before.endsWith(QLatin1String("First thing."))) << calls[1].before.toStdString();
    // The context handed on is cut to 300 characters at most, and the cut keeps the end, where the
    // turn before it stands.
    EXPECT_LE(calls[1].before.size(), 300);
    answer(1, QStringLiteral("Second thing."));
    ASSERT_EQ(s->speculation->turns.size(), 2);
    EXPECT_EQ(s->speculation->turns[1].raw, "second thing");

    // The drained text begins with the turns: only its tail is polished,
    // then the three are stitched.
    c.cloudStream()->speculate(s, QStringLiteral("first thing second thing third thing"));
    ASSERT_EQ(calls.size(), 3);
    answer(2, QStringLiteral("Third thing."));
    ASSERT_TRUE(waitUntil([&] { return s->speculation->task.isFinished(); }));
    EXPECT_EQ(textOf(s->speculation->task), QStringLiteral("First thing. Second thing. Third thing."));
    EXPECT_TRUE(lines().contains("session <ck> speculative clean-up started turns=2 stitched=true"));

    // The whole-text speculation is under way, so neither a different drained text nor a late turn
    // starts another request.
    c.cloudStream()->speculate(s, QStringLiteral("something else entirely"));
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("third thing")));
    EXPECT_EQ(calls.size(), 3) << "one whole-text speculation; no turns after it";
    signal(SensorSignal::escape());
}

TEST_F(SpeculationTest, WhatBreaksTheTurns)
{
    struct Case {
        const char *name;
        QString turn;
        bool want;
    };
    // Each first turn breaks the chain for a different reason. The plain turn after it could be
    // polished by itself in the first three cases, so the empty call list shows that the break
    // lasts.
    const Case cases[] = {
        {"blank", QStringLiteral("   "), true},
        {"a correction cue", QStringLiteral("at five actually six"), true},
        {"a list", QStringLiteral("- milk"), true},
        {"not to polish", QStringLiteral("hello"), false},
    };
    for (const auto &k : cases) {
        calls.clear();
        QFile::remove(logFile);
        auto &c = makeSpeculating(k.want);
        const SessionPtr s = listening();
        c.cloudStream()->speculateTurn(s, committed(k.turn));
        c.cloudStream()->speculateTurn(s, committed(QStringLiteral("later words")));
        ASSERT_TRUE(s->speculation) << k.name;
        EXPECT_TRUE(s->speculation->turnsBroken) << k.name;
        EXPECT_TRUE(calls.isEmpty()) << k.name << ": no turn is sent after a break";
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

TEST_F(SpeculationTest, TheDrainedText)
{
    auto &c = makeSpeculating();
    const SessionPtr s = listening();
    // The record is made but no task is started, which leaves the real drained text further down
    // free to start one.
    c.cloudStream()->speculate(s, QStringLiteral("send"));
    ASSERT_TRUE(s->speculation);
    EXPECT_FALSE(s->speculation->formatted) << "the send command alone starts nothing";
    EXPECT_FALSE(s->speculation->task.isValid());

    // A correction cue breaks the turns; the drained text is polished whole.
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("at five actually six")));
    EXPECT_TRUE(s->speculation->turnsBroken);
    release(); // the drained text comes after key-up
    // With the turns broken there is nothing to stitch, so the log counts 0 turns and the one
    // request carries the full text.
    c.cloudStream()->speculate(s, QStringLiteral("at six and bring cake"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].text.contains(QLatin1String("bring cake")));
    EXPECT_TRUE(lines().contains("session <ck> speculative clean-up started turns=0 stitched=false"));
    answer(0, QStringLiteral("At six, and bring cake."));
    ASSERT_TRUE(waitUntil([&] { return s->speculation->task.isFinished(); }));
    EXPECT_EQ(textOf(s->speculation->task), QStringLiteral("At six, and bring cake."));
}

TEST_F(SpeculationTest, ADrainedTextThatDoesNotMatchTheTurnsIsPolishedWhole)
{
    auto &c = makeSpeculating();
    const SessionPtr s = listening();
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("first thing")));
    answer(0, QStringLiteral("First thing."));
    // Does not begin with the polished turn's raw words "first thing", so that turn is counted in
    // the log (turns=1) but its result is not used.
    c.cloudStream()->speculate(s, QStringLiteral("another beginning"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(lines().contains("session <ck> speculative clean-up started turns=1 stitched=false"));
    signal(SensorSignal::escape());
}

TEST_F(SpeculationTest, NothingWithoutTheCloudPassOrATarget)
{
    settings->setDictationOutput(Settings::DictationOutput::instant);
    auto &c = makeSpeculating();
    const SessionPtr s = listening();
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("first thing")));
    c.cloudStream()->speculate(s, QStringLiteral("first thing"));
    EXPECT_FALSE(s->speculation);
    settings->setDictationOutput(Settings::DictationOutput::accurate);
    // The output has a cloud pass again, so the missing target is now the only reason that nothing
    // starts.
    s->target.reset();
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("first thing")));
    EXPECT_FALSE(s->speculation);
    EXPECT_TRUE(calls.isEmpty());
    signal(SensorSignal::escape());
}

TEST_F(SpeculationTest, TheStreamsTurnsAndDrainedTextReachTheEarlyPolish)
{
    makeSpeculating();
    const SessionPtr s = listening();
    give(token());
    say(QStringLiteral(R"({"type":"Begin"})"));
    // Ended and formatted in one message, which commits the turn and sends it to the polish while
    // the key is still down.
    say(turn(0, QStringLiteral("first thing"), true));
    ASSERT_EQ(calls.size(), 1) << "the committed turn went to the early polish";
    answer(0, QStringLiteral("First thing."));
    release();
    bool forced = false, terminated = false;
    ASSERT_TRUE(waitUntil([&] {
        if (auto *socket = sockets.last()) {
            if (!forced && socket->sentTexts().contains(Cloud::forceEndpointMessage())) {
                forced = true;
                // This turn arrives after key-up, so it is not polished as a turn. Its words come
                // in with the drained text, where they are the tail that follows "first thing".
                socket->receiveText(turn(1, QStringLiteral("second thing"), true));
            }
            if (!terminated && socket->sentTexts().contains(Cloud::terminateMessage())) {
                terminated = true;
                socket->receiveText(QStringLiteral(R"({"type":"Termination"})"));
            }
        }
        // Once the speculation has its task the clock is left alone, so no later deadline can pass
        // before the checks below.
        if (!(s->speculation && s->speculation->task.isValid()))
            clock->advance(10ms);
        return s->speculation && s->speculation->task.isValid();
    }));
    EXPECT_TRUE(lines().contains("session <ck> speculative clean-up started turns=1 stitched=true"))
        << lines().join(u'\n').toStdString();
    EXPECT_EQ(s->speculation->turns.size(), 1) << "no turn is sent after key-up";
}

TEST_F(SpeculationTest, ATurnPolishThatTimedOutIsNotStitched)
{
    auto &c = makeSpeculating();
    const SessionPtr s = listening();
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("first thing")));
    // A timed-out polish still carries text, here the raw words. The outcome decides, so the turn
    // is not treated as cleaned up and the second request covers both turns.
    answer(0, QStringLiteral("first thing"), PolishOutcome::timeout);
    c.cloudStream()->speculate(s, QStringLiteral("first thing second thing"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[1].text.contains(QLatin1String("first thing"), Qt::CaseInsensitive))
        << "the whole text, not the tail: " << calls[1].text.toStdString();
    answer(1, QStringLiteral("First thing, second thing."));
    ASSERT_TRUE(waitUntil([&] { return s->speculation->task.isFinished(); }));
    EXPECT_EQ(textOf(s->speculation->task), QStringLiteral("First thing, second thing."));
    signal(SensorSignal::escape());
}

TEST_F(SpeculationTest, TheEarlyPolishIsCancelledWithTheSession)
{
    auto &c = makeSpeculating();
    const SessionPtr s = listening();
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("first thing")));
    c.cloudStream()->speculateTurn(s, committed(QStringLiteral("second thing")));
    ASSERT_EQ(calls.size(), 1);
    signal(SensorSignal::escape());
    ASSERT_TRUE(s->concluded);
    // The first request is never answered, so only the cancellation can end the second turn's wait
    // for it.
    ASSERT_TRUE(waitUntil([&] { return s->speculation->turns[1].task.isFinished(); }));
    EXPECT_FALSE(s->speculation->turns[1].task.result()) << "a cancelled turn gives none";
    EXPECT_EQ(calls.size(), 1) << "the waiting turn never reached the polish";
}

// The app's early polish on the service's clean-up over loopback: once the
// early piece is no longer wanted its request is aborted, not left to run
// out (the stand-in sees the connection go before its slow answer).
TEST_F(CloudPassTest, AnEarlyPolishNoLongerWantedAbortsItsRequest)
{
    const QString path = QStringLiteral("/v1/operator/dictation-polish");
    service->setPolishScript([](const QJsonObject &body) -> std::optional<Standin::Reply> {
        // Compared without regard to case, since the text may have been given a capital before it
        // was sent.
        if (!body.value(QStringLiteral("text")).toString().contains(QLatin1String("first thing"), Qt::CaseInsensitive))
            return std::nullopt; // the final clean-up answers at once
        Standin::Reply slow =
            Standin::Reply::json(QJsonObject{{QStringLiteral("text"), QStringLiteral("First thing.")}});
        // Long enough for the test to end the early piece while its request is still open; an
        // answer given at once would leave nothing to abort.
        slow.delayMs = 1500;
        return slow;
    });
    settings->setDictationOutput(Settings::DictationOutput::polished);
    struct Case {
        const char *name;
        std::function<void(const SessionPtr &)> end;
    };
    const Case cases[] = {
        {"the clean-up was decided without it",
         [this](const SessionPtr &s) {
             // These words don't match the early turn "first thing", so the clean-up is decided on
             // a request of its own and the early one is no longer needed.
             const auto result =
                 runTask(controller->polishing()->polishIfWanted(QStringLiteral("Something else."), s, {}));
             EXPECT_TRUE(result);
             EXPECT_EQ(s->polishSpeculative, QStringLiteral("none")) << "decided without the early piece";
         }},
        {"the session ended", [this](const SessionPtr &) { signal(SensorSignal::escape()); }},
    };
    for (const auto &k : cases) {
        server.clearRequests();
        // The server's count runs on across cases, so each case looks for exactly one more than it
        // found here.
        const int abandoned = server.abandonedConnections();
        makeCloud([this](DictationController::Deps &d) {
            d.earlyPolish = std::make_shared<const Polish>(APIClient(Backend::BaseUrls::at(server.baseUrl()),
                                                                     services.http.get(), services.keychain.get()),
                                                           clock);
        });
        const SessionPtr s = listening();
        Cloud::TurnLedger::Turn turn;
        turn.text = QStringLiteral("first thing");
        turn.ended = turn.formatted = turn.committed = true;
        controller->cloudStream()->speculateTurn(s, turn);
        ASSERT_TRUE(s->speculation) << k.name;
        ASSERT_EQ(s->speculation->turns.size(), 1) << k.name;
        // The request has to reach the server before the piece is dropped. Ended any sooner, there
        // might be no connection to see abandoned.
        ASSERT_TRUE(waitUntil([&] { return server.requests("POST", path).size() == 1; })) << k.name;
        k.end(s);
        ASSERT_TRUE(waitUntil([&] { return server.abandonedConnections() == abandoned + 1; }, 5s))
            << k.name << ": the early request was aborted";
        ASSERT_TRUE(waitUntil([&] { return s->speculation->turns[0].task.isFinished(); })) << k.name;
        EXPECT_FALSE(s->speculation->turns[0].task.result()) << k.name << ": an aborted piece gives none";
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

} // namespace
} // namespace Velto::Testing
