// The race between the stream and the second hearing, the cloud final and
// the correction of a typed draft, on the fake clock: a live session whose
// race record the test writes, streams over a fake socket, the stand-in's
// transcription route over loopback.

#include "SessionTestSupport.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Backend/Speech/SpeechProtocol.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Platform/Sim/SimWebSocket.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace Velto::Testing {
namespace {

using SessionPtr = DictationController::SessionPtr;
using Raced = DictationRace::Raced;
using Winner = DictationRace::Winner;
using Trigger = SttRace::Trigger;

// Builds a final that carries text and leaves its second field empty. Whether the words count as
// complete is not part of it: the tests set `assemblyComplete` on the race record beside it, so
// the same text can stand for a whole turn or for a partial one.
CloudResult finalOf(const QString &text)
{
    return CloudResult{CloudResult::Final{text, {}}};
}

class RaceTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        signIn();
        // The race needs an output setting that takes the cloud pass. Under instant output
        // `allowed` answers false, so tests that want another setting change it after this line
        // has run.
        settings->setDictationOutput(Settings::DictationOutput::accurate);
    }

    /// A live session that has just had its key-up: `at(ms)` from here is
    /// ms since key-up.
    SessionPtr keyUp(std::function<void(DictationController::Deps &)> adjust = {})
    {
        // A controller that is already there is kept, so a test can call make() first, prepare the
        // dictionary or its own deps, and then come here. `adjust` is dropped in that case; it
        // takes effect when this call is the one that builds the controller.
        if (!controller)
            make(std::move(adjust));
        // The origin of at() is moved twice. First it marks the moment before the press, so that
        // at(300) gives a hold of 300 ms; after the key-up stamp it is moved again, which makes
        // at() and sinceKeyUp() count from the same instant.
        t0 = clock->uptimeMs();
        press();
        at(300);
        const SessionPtr s = controller->session();
        EXPECT_TRUE(s);
        // The key-up is stamped straight onto the session and no release signal is sent from here.
        // The tests then call the race, the watch or the landing themselves and decide what those
        // find on the race record.
        s->keyUpAt = clock->now();
        t0 = clock->uptimeMs();
        return s;
    }
    qint64 sinceKeyUp() const { return clock->uptimeMs() - t0; }

    /// A stream started on the fake socket (frames: `frames` of 100 ms).
    std::shared_ptr<Cloud::CloudStream> stream(int frames = 0, bool begin = true)
    {
        // The log callback holds a bare pointer to the fixture's log, so the log has to outlive
        // the stream, including one still held by a suspended coroutine.
        auto st = std::make_shared<Cloud::CloudStream>(sockets, *clock, Backend::BaseUrls().speech,
                                                       [log = log.get()](const QString &l) { log->append(l); });
        // A new frame source replaces the previous one, so `frameState` feeds the newest stream,
        // just as `sockets.last()` is the newest socket. A test that opens two streams can no
        // longer finish the first one's frames through this field.
        frameState = std::make_shared<StreamState<QByteArray>>(256);
        st->start(QStringLiteral("minted"), QStringLiteral("en"), {}, {}, Stream<QByteArray>(frameState));
        if (begin)
            sockets.last()->receiveText(QStringLiteral(R"({"type":"Begin"})"));
        // 3200 bytes stand for 100 ms of audio, or 32 bytes per ms. stream(16) therefore hands
        // over 1600 ms and stream(15) 1500 ms, the two sides of the lag limit tested below.
        for (int i = 0; i < frames; ++i)
            frameState->yield(QByteArray(3200, '\0'));
        // The frames are only queued until the stream's coroutine runs. Settling here lets it take
        // them before a test measures how far behind it is.
        settle();
        return st;
    }
    /// Ends `st`'s turn with `text` as its last, complete turn; answers when
    /// the stream has its result.
    std::optional<CloudResult> endWith(const std::shared_ptr<Cloud::CloudStream> &st, const QString &text)
    {
        // Closes the frame source before the turn is ended, so the stream can see that no more
        // audio will follow.
        frameState->finish();
        // The result and the flag live on the heap because the coroutine may still be suspended
        // when the wait below gives up and this function returns. References to locals would then
        // dangle.
        auto result = std::make_shared<std::optional<CloudResult>>();
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes what it needs by value. A coroutine copies its
        // parameters into its own frame, but captures stay in the closure object, which is gone at
        // the end of this statement while the coroutine may still be waiting.
        spawn([](std::shared_ptr<Cloud::CloudStream> st, std::shared_ptr<std::optional<CloudResult>> result,
                 std::shared_ptr<bool> done) -> QCoro::Task<> {
            *result = co_await st->endTurn();
            *done = true;
        }(st, result, done));
        // Plays the server's half of the closing exchange. A poll can see the same sent message
        // many times, so the flags make sure that the turn and the termination are each answered
        // once.
        bool forced = false, terminated = false;
        auto *socket = sockets.last();
        EXPECT_TRUE(waitUntil([&] {
            // The last turn goes out after the client has asked for the end point, not before, so
            // the stream receives it as the answer to its request. It is marked both ended and
            // formatted, which makes it a complete turn.
            if (!forced && socket->sentTexts().contains(Cloud::forceEndpointMessage())) {
                forced = true;
                socket->receiveText(
                    QStringLiteral(
                        R"({"type":"Turn","turn_order":0,"transcript":"%1","end_of_turn":true,"turn_is_formatted":true,"words":[{"text":"w","start":0,"end":250,"word_is_final":true}]})")
                        .arg(text));
            }
            if (!terminated && socket->sentTexts().contains(Cloud::terminateMessage())) {
                terminated = true;
                socket->receiveText(QStringLiteral(R"({"type":"Termination"})"));
            }
            // Time moves 10 ms per poll, so timers inside endTurn can run out on the fake clock.
            // Once the result is in, the clock is left alone and later times are not shifted.
            if (!*done)
                clock->advance(10ms);
            return *done;
        }));
        // If the wait failed, this is still empty: the expectation above has reported the failure,
        // and the caller gets no result instead of a made-up one.
        return *result;
    }

    /// Runs the race's settling until it answers or `limitMs` after key-up.
    std::optional<Raced> settleRace(const SessionPtr &s, std::optional<int> waitMs, qint64 draftWords, qint64 limitMs,
                                    qint64 *answeredAt = nullptr)
    {
        // The outer optional tells "not answered yet" from an answer. A race that ends without a
        // winner still answers, with a Raced whose `winner` is empty, and the loop below has to
        // stop for that too.
        auto answer = std::make_shared<std::optional<Raced>>();
        spawn([](DictationController *c, SessionPtr s, std::optional<int> waitMs, qint64 draftWords,
                 std::shared_ptr<std::optional<Raced>> answer) -> QCoro::Task<> {
            *answer = co_await c->race()->result(s, waitMs, draftWords);
        }(controller.get(), s, waitMs, draftWords, answer));
        settle();
        // Steps of 10 ms keep the measured time close to the real one. The tables allow 19 ms
        // after the earliest time, which leaves room for this step and for the race's own waiting.
        while (!*answer && sinceKeyUp() < limitMs)
            at(sinceKeyUp() + 10);
        if (answeredAt)
            *answeredAt = sinceKeyUp();
        return *answer;
    }

    /// Starts the real watch on `s` with a fresh race record.
    std::shared_ptr<RaceState> watch(const SessionPtr &s, bool recent = false,
                                     std::function<void(RaceState &)> fill = {})
    {
        // The record is filled before the watch starts, so its first look already sees what the
        // test wrote. A fill that came later would test a change during the watch instead of the
        // starting state.
        auto race = std::make_shared<RaceState>();
        if (fill)
            fill(*race);
        s->race = race;
        // Set by hand before the coroutine starts. The tests wait for this flag to fall to learn
        // that the watch has ended, with or without a trigger, so it must be up when they begin to
        // look.
        race->watching = true;
        spawn(controller->race()->watch(s, race, recent));
        settle();
        return race;
    }

    /// Finished session audio of `bytes` bytes.
    static std::shared_ptr<SessionAudio> audioOf(Platform::Clock &clock, qsizetype bytes, bool overflow = false)
    {
        // For `overflow` a whole `capBytes` is added on top of what is already there. With the
        // 3200 bytes the test uses, the total lies 3200 bytes over the cap; with `bytes` 0 it
        // would merely reach it.
        auto audio = std::make_shared<SessionAudio>(clock);
        if (bytes > 0)
            audio->add(QByteArray(bytes, '\1'));
        if (overflow)
            audio->add(QByteArray(SessionAudio::capBytes, '\1'));
        // The audio was added by hand above. Collecting from a source that is already finished and
        // holds nothing brings the recording to its end without adding a byte.
        auto ended = std::make_shared<StreamState<QByteArray>>(1);
        ended->finish();
        spawn(audio->collect(Stream<QByteArray>(ended)));
        settle();
        return audio;
    }

    Platform::Sim::SimWebSockets sockets;
    std::shared_ptr<StreamState<QByteArray>> frameState;
};

// ---- Settling the race ----

TEST_F(RaceTest, TheWinnerMarginAndTheDeadlines)
{
    // An empty `winner` means that the race must still answer, but with nobody's words. `earliest`
    // and `latest` are both 0 where the record alone settles the race and the clock need not move.
    struct Case {
        const char *name;
        std::function<void(RaceState &)> fill;
        std::optional<int> waitMs;
        qint64 draftWords;
        std::optional<Winner> winner;
        qint64 earliest, latest; ///< ms after key-up the answer comes
    };
    // `at` is the time the stream's words are said to have come, in ms after key-up. It is written
    // to the record and not waited for, so a case can state 1150 while the clock still stands at
    // 0.
    const auto streamDone = [](RaceState &r, const QString &text, qint64 at, bool complete) {
        r.assembly = finalOf(text);
        r.assemblyDone = true;
        r.assemblyAt = at;
        r.assemblyComplete = complete;
    };
    // A second hearing that was asked at `firedAt` and had its words at `at`. Its trigger is set
    // as well, because a partial stream final is judged differently once a second hearing has been
    // asked.
    const auto heard = [](RaceState &r, qint64 firedAt, qint64 at) {
        r.trigger = Trigger::NoBegin;
        r.firedAt = firedAt;
        r.deepgram = QStringLiteral("heard again");
        r.deepgramAt = at;
        r.deepgramDone = true;
    };
    // The margin compares recorded times: 1150 - 1000 = 150 keeps the stream, 1151 - 1000 = 151
    // gives the race to the second hearing. With no stream result yet, words at 1000 are held
    // until 1150 in case the stream still comes. An ask at 900 moves the end to 3400, which is
    // 2500 ms later, while an ask at 50 leaves the plain 3000. Without an ask, a partial of 2
    // words equals the draft of 2 and wins; 1 word loses at once, since nothing else can come.
    const Case cases[] = {
        {"second hearing 150 ms earlier: the stream",
         [&](RaceState &r) { streamDone(r, "one two", 1150, true), heard(r, 900, 1000); }, 3000, 2, Winner::assembly, 0,
         0},
        {"second hearing 151 ms earlier: the second hearing",
         [&](RaceState &r) { streamDone(r, "one two", 1151, true), heard(r, 900, 1000); }, 3000, 2, Winner::deepgram, 0,
         0},
        {"no usable stream: the second hearing 150 ms after its words", [&](RaceState &r) { heard(r, 900, 1000); },
         3000, 2, Winner::deepgram, 1150, 1169},
        {"a failed stream: the second hearing at once, the race being closed",
         [&](RaceState &r) {
             // Both sides are finished here, so the 150 ms of grace would wait for nobody. The
             // second hearing's words are stamped 0 and the answer is expected at 0, not at 150 as
             // for a stream that is still open.
             r.assembly = CloudResult{CloudResult::Failed{CloudFailure{CloudFailure::Timeout{}}}};
             r.assemblyDone = true;
             heard(r, 0, 0);
         },
         3000, 2, Winner::deepgram, 0, 0},
        {"asked at 900 with a 3000 ms wait: up to 3400",
         [&](RaceState &r) { r.trigger = Trigger::NoBegin, r.firedAt = 900; }, 3000, 2, std::nullopt, 3400, 3419},
        {"nothing asked, 3000 ms wait", [](RaceState &) {}, 3000, 2, std::nullopt, 3000, 3019},
        {"a partial stream final after a trigger waits for the second hearing",
         [&](RaceState &r) { streamDone(r, "one two three", 100, false), r.trigger = Trigger::Lag, r.firedAt = 50; },
         3000, 2, std::nullopt, 3000, 3019},
        {"a partial final as long as the draft, nothing asked",
         [&](RaceState &r) { streamDone(r, "one two", 100, false); }, 3000, 2, Winner::assembly, 0, 0},
        {"a partial final shorter than the draft, race closed", [&](RaceState &r) { streamDone(r, "one", 100, false); },
         3000, 2, std::nullopt, 0, 0},
    };
    // The rounds share one fixture but not a controller: the reset at the end of the loop makes
    // the next keyUp() build a new one, with a new session and a new time origin.
    for (const auto &k : cases) {
        const SessionPtr s = keyUp();
        auto race = std::make_shared<RaceState>();
        k.fill(*race);
        s->race = race;
        qint64 answeredAt = -1;
        const auto raced = settleRace(s, k.waitMs, k.draftWords, 6000, &answeredAt);
        // Checks that the race answered before the 6000 ms limit. An answer without a winner
        // passes here and is compared in the next line.
        ASSERT_TRUE(raced) << k.name;
        EXPECT_EQ(raced->winner, k.winner) << k.name;
        EXPECT_GE(answeredAt, k.earliest) << k.name;
        EXPECT_LE(answeredAt, k.latest) << k.name;
        // The race leaves its facts on the session even when nobody won, so the record has to
        // exist in the cases with an empty winner too.
        ASSERT_TRUE(s->stt) << k.name;
        if (k.winner) {
            EXPECT_EQ(s->stt->winner, DictationRace::winnerName(*k.winner)) << k.name;
        }
        if (k.winner == Winner::deepgram) {
            EXPECT_EQ(raced->deepgram, "heard again") << k.name;
        }
        // The session is cancelled while its controller still exists, and the settling after the
        // reset lets coroutines that were waiting run out before the next round.
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

// With no wait given, the deadline does not close the race as long as the stream has not finished.
// The second hearing was asked at 900 and came back empty, so the stream is the one side that can
// still bring words.
TEST_F(RaceTest, WithoutAWaitTheRaceWaitsWhileTheStreamWorks)
{
    const SessionPtr s = keyUp();
    auto race = std::make_shared<RaceState>();
    race->trigger = Trigger::SlowFinal;
    race->firedAt = 900;
    race->deepgramDone = true; // it gave nothing
    s->race = race;
    auto answer = std::make_shared<std::optional<Raced>>();
    spawn([](DictationController *c, SessionPtr s, std::shared_ptr<std::optional<Raced>> answer) -> QCoro::Task<> {
        *answer = co_await c->race()->result(s, std::nullopt, 0);
    }(controller.get(), s, answer));
    // 4000 lies 600 ms past the 3400 at which the same ask at 900 gave up when a 3000 ms wait was
    // set.
    at(4000);
    EXPECT_FALSE(*answer) << "past the 3400 ms deadline the stream is still awaited";
    race->assembly = finalOf(QStringLiteral("late words"));
    race->assemblyAt = 4000;
    race->assemblyDone = true;
    race->assemblyComplete = true;
    // The 40 ms give the waiting race time to look at the record again; it does not learn of the
    // change at the moment the fields are written.
    at(4040);
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->winner, Winner::assembly);
    EXPECT_EQ(s->stt->trigger, "slow_final");
    EXPECT_EQ(s->stt->assemblyMs, 4000);
}

// These rules are pure functions of the record, so no session or clock is needed. One record is
// changed step by step and each check builds on the values left by the one before, so the order of
// the lines matters.
TEST(RaceRules, UsableStreamResultsAndTheRaceFacts)
{
    // A fresh record has no finished stream, so it is not usable even against a draft of 0 words.
    RaceState r;
    EXPECT_FALSE(DictationRace::usableAssembly(r, 0));
    r.assemblyDone = true;
    r.assembly = finalOf(QStringLiteral("   "));
    EXPECT_FALSE(DictationRace::usableAssembly(r, 0)) << "a blank final";
    EXPECT_EQ(DictationRace::raceInfo(r, std::nullopt), SttInfo{}) << "no winner without words";
    // Two words are enough against drafts of 0 and 2 words but not against 3. Being as long as the
    // draft suffices; the partial need not be longer.
    r.assembly = finalOf(QStringLiteral("one two"));
    r.assemblyAt = 700;
    EXPECT_TRUE(DictationRace::usableAssembly(r, 0));
    EXPECT_TRUE(DictationRace::usableAssembly(r, 2));
    EXPECT_FALSE(DictationRace::usableAssembly(r, 3));
    r.assemblyComplete = true;
    EXPECT_TRUE(DictationRace::usableAssembly(r, 3)) << "complete beats the word count";
    // Taken back so that the next check sees a partial again. Otherwise the refusal after the
    // trigger could not be told from the rule that a complete final is usable whatever its length.
    r.assemblyComplete = false;
    r.trigger = Trigger::Lag;
    r.firedAt = 300;
    EXPECT_FALSE(DictationRace::usableAssembly(r, 0)) << "a partial after the second hearing was asked";

    // With no winner passed in, the facts name the stream because it has words, although
    // usableAssembly has just refused them. The two answer different questions: whose words there
    // are, and whether they may be used.
    SttInfo info = DictationRace::raceInfo(r, std::nullopt);
    EXPECT_EQ(info.winner, "assembly");
    EXPECT_EQ(info.trigger, "lag");
    EXPECT_EQ(info.assemblyMs, 700);
    EXPECT_EQ(info.deepgramMs, std::nullopt);
    r.deepgram = QStringLiteral("heard");
    r.deepgramAt = 1200;
    info = DictationRace::raceInfo(r, Winner::deepgram);
    EXPECT_EQ(info.winner, "deepgram");
    EXPECT_EQ(info.deepgramMs, 1200);
    // `assemblyAt` still holds 700 from above. The time is left out because of the failure, not
    // because the field is empty.
    r.assembly = CloudResult{CloudResult::Failed{CloudFailure{CloudFailure::Timeout{}}}};
    info = DictationRace::raceInfo(r, Winner::deepgram);
    EXPECT_EQ(info.assemblyMs, std::nullopt) << "a failed stream has no time";
}

// ---- The watch ----

TEST_F(RaceTest, TheTriggersAndTheirBoundaries)
{
    // `session` runs after the key-up and before the watch starts. Where `trigger` is empty, the
    // watch must end without asking, and `earliest` and `latest` then bound the time of that end
    // instead of the firing.
    struct Case {
        const char *name;
        std::function<void(const SessionPtr &)> session;
        bool recent;
        std::function<void(RaceState &)> fill;
        std::optional<Trigger> trigger;
        qint64 earliest, latest; ///< when it fires, ms after key-up
    };
    // The lag limit is exclusive: 16 frames are 1600 ms and fire at once, 15 frames are exactly
    // 1500 ms and do not. That stream has begun and has not failed, so the watch finds no reason
    // and gives up at 5000. Without a stream, the reason depends on what is known: a cloud that is
    // off or a pass that is over fires at 0, while an open question waits 800 ms for a Begin.
    const Case cases[] = {
        {"a recent failure", {}, true, {}, Trigger::RecentFailure, 0, 0},
        {"no stream and the cloud off",
         [](const SessionPtr &s) { s->cloudOff = CloudFailure{CloudFailure::NoToken{}}; },
         false,
         {},
         Trigger::NoSocket,
         0,
         0},
        {"no stream and the pass over",
         {},
         false,
         [](RaceState &r) { r.assemblyDone = true; },
         Trigger::NoSocket,
         0,
         0},
        {"no stream and nothing yet: no Begin at 800 ms", {}, false, {}, Trigger::NoBegin, 800, 819},
        {"a stream that never begins",
         [this](const SessionPtr &s) { s->cloud = stream(0, false); },
         false,
         {},
         Trigger::NoBegin,
         800,
         819},
        {"a stream 1600 ms behind",
         [this](const SessionPtr &s) { s->cloud = stream(16); },
         false,
         {},
         Trigger::Lag,
         0,
         0},
        {"a stream exactly 1500 ms behind is not late",
         [this](const SessionPtr &s) { s->cloud = stream(15); },
         false,
         {},
         std::nullopt,
         5000,
         5019},
        {"a failed stream",
         [this](const SessionPtr &s) {
             // The error arrives before the watch starts, and the settling lets the stream take it
             // in. The trigger is therefore expected at 0 and not at some later look.
             s->cloud = stream(1);
             sockets.last()->receiveText(QStringLiteral(R"({"error":"bad audio"})"));
             settle();
         },
         false,
         {},
         Trigger::SocketFailed,
         0,
         0},
        {"a failed stream after a recent failure",
         [this](const SessionPtr &s) {
             // The same broken stream as in the case before, now with `recent` set. It shows the
             // precedence: a recent failure is given as the reason even when the stream itself has
             // failed as well.
             s->cloud = stream(1);
             sockets.last()->receiveText(QStringLiteral(R"({"error":"bad audio"})"));
             settle();
         },
         true,
         {},
         Trigger::RecentFailure,
         0,
         0},
        {"words before the first poll",
         {},
         false,
         [](RaceState &r) {
             // The pass is over here too, as in the case that fires for a missing stream, but it
             // brought words. Words in hand end the watch without an ask.
             r.assembly = finalOf(QStringLiteral("hello"));
             r.assemblyDone = true;
         },
         std::nullopt,
         0,
         0},
    };
    for (const auto &k : cases) {
        // The log is removed for each round, so a line found below was written by this case and
        // not by an earlier one with the same trigger.
        QFile::remove(logFile);
        const SessionPtr s = keyUp();
        if (k.session)
            k.session(s);
        const auto race = watch(s, k.recent, k.fill);
        // The limit lies beyond the 5000 ms at which a watch without a reason ends, so a watch
        // that hangs shows up as a failed expectation and not as an endless loop.
        while ((race->watching) && sinceKeyUp() < 6000)
            at(sinceKeyUp() + 10);
        EXPECT_FALSE(race->watching) << k.name;
        EXPECT_EQ(race->trigger, k.trigger) << k.name;
        const qint64 ended = sinceKeyUp();
        if (k.trigger) {
            ASSERT_TRUE(race->firedAt) << k.name;
            EXPECT_GE(*race->firedAt, k.earliest) << k.name;
            EXPECT_LE(*race->firedAt, k.latest) << k.name;
            // The time in the log line is built from `firedAt` itself, so log and record must
            // agree to the millisecond, whatever the slack allowed above.
            EXPECT_TRUE(lines().contains(QStringLiteral("session <ck> second hearing asked at %1 ms: %2")
                                             .arg(*race->firedAt)
                                             .arg(SttRace::rawValue(*k.trigger))))
                << k.name << lines().join(u'\n').toStdString();
        } else {
            EXPECT_GE(ended, k.earliest) << k.name;
            EXPECT_LE(ended, k.latest) << k.name;
        }
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

// The 1200 ms count from the request for the end point, not from the key-up. The socket does
// answer Begin, and 2 frames are 200 ms of lag, well under the limit, so neither of those reasons
// can fire first.
TEST_F(RaceTest, ASlowFinalFiresAt1200MsAfterTheForce)
{
    const SessionPtr s = keyUp();
    s->cloud = stream(2);
    const auto race = watch(s);
    // The turn is ended by hand, and the fake server stays silent after that: no turn and no
    // termination is sent. The stream keeps waiting for its final, which is the state the trigger
    // is for.
    frameState->finish();
    spawn([](std::shared_ptr<Cloud::CloudStream> st) -> QCoro::Task<> { co_await st->endTurn(); }(s->cloud));
    auto *socket = sockets.last();
    // Time is moved until the request is seen on the socket, because the moment at which endTurn
    // sends it is up to the stream. The check comes before the step, so a request already sent
    // costs no time.
    ASSERT_TRUE(waitUntil([&] {
        if (!socket->sentTexts().contains(Cloud::forceEndpointMessage()))
            at(sinceKeyUp() + 10);
        return socket->sentTexts().contains(Cloud::forceEndpointMessage());
    }));
    // The request may have gone out up to one 10 ms step before it is noticed here. That step and
    // the one of the loop below are why the expected time has 20 ms of room on both sides.
    const qint64 forcedAt = sinceKeyUp();
    while (!race->trigger && sinceKeyUp() < 4000)
        at(sinceKeyUp() + 10);
    ASSERT_EQ(race->trigger, Trigger::SlowFinal);
    EXPECT_GE(*race->firedAt, forcedAt + 1200 - 20);
    EXPECT_LE(*race->firedAt, forcedAt + 1200 + 20);
    signal(SensorSignal::escape());
}

// ---- The second hearing's request ----

TEST_F(RaceTest, TheSecondHearingsAnswersAndTheBackOff)
{
    // `text` is what the caller gets and `backOff` whether further races are held off. The two are
    // separate: an answer can bring no words without closing the route.
    struct Case {
        const char *name;
        std::optional<Standin::Reply> reply; ///< none: the default transcript
        qsizetype audioBytes;
        bool overflow;
        std::optional<QString> text;
        bool backOff;
        QString log;
        bool sent;
    };
    // Blank words are a valid answer, so they give no text and no back-off. A missing route (404)
    // or a failing server (503) would meet the next dictation too and holds the race off; a
    // refused request (422) or a cut connection does not. The two cases without a request are
    // turned away before the network, so their reply plays no part.
    const Case cases[] = {
        {"words", Standin::DictationService::transcript(QStringLiteral("  hello there world \n"), 0, 40), 3200, false,
         QStringLiteral("hello there world"), false, QStringLiteral("second hearing words=3 server=40 ms"), true},
        {"blank words", Standin::DictationService::transcript(QStringLiteral("  "), 0, 7), 3200, false, std::nullopt,
         false, QStringLiteral("second hearing words=0 server=7 ms"), true},
        {"route missing", Standin::Reply::raw(404, QByteArray()), 3200, false, std::nullopt, true,
         QStringLiteral("second hearing: route not on this server yet"), true},
        {"server error", Standin::Reply::raw(503, QByteArray(R"({"detail":"busy"})")), 3200, false, std::nullopt, true,
         QStringLiteral("second hearing failed 503"), true},
        {"a refused request", Standin::Reply::raw(422, QByteArray(R"({"detail":"no"})")), 3200, false, std::nullopt,
         false, QStringLiteral("second hearing failed 422"), true},
        {"a cut connection", Standin::DictationService::cutConnection(), 3200, false, std::nullopt, false,
         QStringLiteral("second hearing failed offline"), true},
        {"no audio", std::nullopt, 0, false, std::nullopt, false,
         QStringLiteral("second hearing skipped: no audio, or longer than 120 s"), false},
        {"over 120 s", std::nullopt, 3200, true, std::nullopt, false,
         QStringLiteral("second hearing skipped: no audio, or longer than 120 s"), false},
    };
    for (const auto &k : cases) {
        // Log and recorded requests are emptied per case. Without that, the count of one request
        // below would grow with the rounds.
        QFile::remove(logFile);
        server.clearRequests();
        service->setTranscribeScript([&](const QJsonObject &) { return k.reply; });
        // Built here and not by keyUp(), because the dictionary must hold its terms before the
        // session starts. keyUp() then keeps this controller.
        make();
        // The cache is read, changed and written back as a whole, so its other fields keep the
        // values they had.
        auto cache = controller->dictionary()->cache();
        cache.keyterms = QStringList{QStringLiteral("Velto")};
        controller->dictionary()->setCache(cache);
        const SessionPtr s = keyUp();
        s->screenTerms = QStringList{QStringLiteral("fetchUserData")};
        s->audio = audioOf(*clock, k.audioBytes, k.overflow);
        // This passes even for the cases with 0 bytes and with too much audio. It is enough here
        // that a recording exists; its length is judged later, inside transcribe, which logs the
        // skip and sends nothing.
        EXPECT_TRUE(controller->race()->allowed(*s)) << k.name;
        const std::optional<QString> text = runTask(controller->race()->transcribe(s));
        EXPECT_EQ(text, k.text) << k.name;
        EXPECT_EQ(controller->race()->transcribeOffUntil().has_value(), k.backOff) << k.name;
        if (k.backOff) {
            // The end of the back-off can be compared exactly because time moves by the test's
            // hand: a failure at a given moment closes the route until 600 s after it.
            EXPECT_EQ(*controller->race()->transcribeOffUntil(), clock->now().addSecs(600)) << k.name;
            EXPECT_FALSE(controller->race()->allowed(*s)) << k.name << ": no race for 600 s";
        }
        EXPECT_TRUE(lines().contains(QStringLiteral("session <ck> ") + k.log))
            << k.name << lines().join(u'\n').toStdString();
        const auto sent = server.requests("POST", QStringLiteral("/v1/operator/dictation-transcribe"));
        // Exactly one request also for 503 and for the cut connection: a failed second hearing is
        // not tried again within the call.
        ASSERT_EQ(sent.size(), k.sent ? 1 : 0) << k.name;
        if (k.sent) {
            const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
            // The audio travels as base64 inside the JSON body. Decoding it and comparing the size
            // shows that the whole recording was sent, here 3200 bytes.
            EXPECT_EQ(QByteArray::fromBase64(body.value("audio").toString().toLatin1()).size(), k.audioBytes);
            EXPECT_EQ(body.value("languages").toArray(), QJsonArray{"en"}) << k.name;
            // The dictionary's terms come first and the terms from the screen after them, and the
            // order is part of the check.
            EXPECT_EQ(body.value("keyterms").toArray(), (QJsonArray{"Velto", "fetchUserData"})) << k.name;
        }
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

// One session is taken through the conditions one after the other. Each refusal is undone before
// the next condition is tried, so that a false answer has a single cause.
TEST_F(RaceTest, NoRaceWithoutAudioForAnOnDeviceAccountOrWithoutTheCloudPass)
{
    const SessionPtr s = keyUp();
    EXPECT_FALSE(controller->race()->allowed(*s)) << "no audio kept";
    s->audio = audioOf(*clock, 3200);
    EXPECT_TRUE(controller->race()->allowed(*s));
    // A cloud pass that is off for want of a token stops the stream but not the second hearing,
    // which uses a route of its own.
    s->cloudOff = CloudFailure{CloudFailure::NoToken{}};
    EXPECT_TRUE(controller->race()->allowed(*s)) << "only on-device accounts stop the race";
    s->cloudOff = CloudFailure{CloudFailure::OnDeviceOnly{}};
    EXPECT_FALSE(controller->race()->allowed(*s));
    s->cloudOff.reset();
    // The limit is exclusive: with the end set to the present moment, the race is allowed again
    // without the clock moving.
    controller->race()->setTranscribeOffUntil(clock->now());
    EXPECT_TRUE(controller->race()->allowed(*s)) << "a back-off that ends now is over";
    // The setting is changed after the session began and still counts, so the answer depends on
    // when allowed is called.
    settings->setDictationOutput(Settings::DictationOutput::instant);
    EXPECT_FALSE(controller->race()->allowed(*s)) << "instant output takes no cloud pass";
    signal(SensorSignal::escape());
}

// ---- The cloud final ----

class CloudFinalTest : public RaceTest {
protected:
    /// Runs the cloud final on a session whose race `fill` writes.
    std::optional<FormatResult> final(const SessionPtr &s, std::function<void(RaceState &)> fill, qint64 draftWords,
                                      std::optional<int> waitMs = 3000)
    {
        // `s->target` has to be set before this call, because it is dereferenced when the cloud
        // final starts. The record is filled first and the future is then made from its
        // `assembly`, so both tell the same story.
        auto race = std::make_shared<RaceState>();
        fill(*race);
        s->race = race;
        // Two optionals with two meanings: the outer one says that cloudFinal has returned, the
        // inner one whether it has words to type. With a single one, "nothing to type" would look
        // like "still running".
        auto answer = std::make_shared<std::optional<std::optional<FormatResult>>>();
        // The future is finished before it is handed over, so the cloud final does not wait for
        // the stream here. What time passes is spent on settling the race.
        QPromise<std::optional<CloudResult>> promise;
        promise.start();
        promise.addResult(race->assembly);
        promise.finish();
        spawn([](DictationController *c, SessionPtr s, QFuture<std::optional<CloudResult>> cloud, qint64 draftWords,
                 std::optional<int> waitMs,
                 std::shared_ptr<std::optional<std::optional<FormatResult>>> answer) -> QCoro::Task<> {
            *answer = co_await c->landing()->cloudFinal(s, cloud, *s->target, waitMs, draftWords);
        }(controller.get(), s, promise.future(), draftWords, waitMs, answer));
        while (!*answer && sinceKeyUp() < 6000)
            at(sinceKeyUp() + 10);
        EXPECT_TRUE(*answer);
        // Flattens the two levels for the caller. A call that did not return is reported above and
        // then reads as no words.
        return answer->value_or(std::nullopt);
    }
};

TEST_F(CloudFinalTest, TheShortPartialGuardAndWhatTheCloudLeaves)
{
    // Returns a filler that runs later, in the loop, so the text and flags are captured by copy.
    // Inside this test the name hides the fixture's stream().
    const auto stream = [](const QString &text, bool complete, bool formatted = true) {
        return [=](RaceState &r) {
            r.assembly = finalOf(text);
            r.assemblyDone = true;
            r.assemblyAt = 400;
            r.assemblyComplete = complete;
            r.assemblyFormatted = formatted;
        };
    };
    // `typed` says that the cloud final has words to give; otherwise the draft is left to be
    // typed. `shortPartial` is the log line for one of the reasons, so it can be false while
    // `typed` is false as well.
    struct Case {
        const char *name;
        std::function<void(RaceState &)> fill;
        qint64 draftWords;
        bool typed;
        bool shortPartial;
    };
    // Against a draft of 5, a partial of 3 words is refused and logged as short; the same 3 words
    // are taken when complete, and even 1 word is taken when there is no draft to prefer. The 6
    // unformatted words are longer than the draft, so their refusal is not logged as a short
    // partial.
    const Case cases[] = {
        {"3 words against 5, partial", stream("one two three", false), 5, false, true},
        {"3 words against 5, complete", stream("one two three", true), 5, true, false},
        {"any words against no draft", stream("one", false), 0, true, false},
        // A long dictation whose final did not come: the stream's words as
        // it heard them, unpunctuated, lose to the draft however many.
        {"6 unformatted words against 5, partial", stream("one two three four five six", false, false), 5, false,
         false},
        {"6 unformatted words against no draft", stream("one two three four five six", false, false), 0, true, false},
        {"6 unformatted words against 5, complete", stream("one two three four five six", true, false), 5, true, false},
        {"the second hearing's words",
         [](RaceState &r) {
             // The stream is over without a result and the second hearing brought one word. It is
             // taken against a draft of 5: the guard on length applies to the stream's partial
             // words, not to these.
             r.assemblyDone = true;
             r.trigger = Trigger::NoBegin;
             r.firedAt = 800;
             r.deepgram = QStringLiteral("one");
             r.deepgramAt = 0;
             r.deepgramDone = true;
         },
         5, true, false},
        {"no words", [](RaceState &r) { r.assemblyDone = true; }, 5, false, false},
    };
    for (const auto &k : cases) {
        QFile::remove(logFile);
        const SessionPtr s = keyUp();
        s->target = focus;
        const auto result = final(s, k.fill, k.draftWords);
        EXPECT_EQ(result.has_value(), k.typed) << k.name;
        EXPECT_EQ(lines().contains(QStringLiteral("session <ck> cloud final is a short partial, typing the draft")),
                  k.shortPartial)
            << k.name;
        // The time of the cloud final is noted on the session even where it gave nothing, so this
        // holds for the refused cases too.
        EXPECT_TRUE(s->timings.cloudFinalAfterKeyUp) << k.name;
        // The case names take part in this check: names with "unformatted" are skipped, and of the
        // others that were typed, just the one-word partial counts as incomplete. Renaming a case
        // can change what is expected. The second hearing's words count as complete.
        if (k.typed && std::string(k.name).find("unformatted") == std::string::npos) {
            EXPECT_EQ(s->cloudComplete, std::string(k.name) != "any words against no draft") << k.name;
        }
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
    // The log line without a winner or trigger.
    QFile::remove(logFile);
    const SessionPtr s = keyUp();
    s->target = focus;
    EXPECT_FALSE(final(
        s, [](RaceState &r) { r.assemblyDone = true; }, 2));
    const QStringList log = lines();
    ASSERT_FALSE(log.isEmpty());
    // The number of milliseconds is left open. The dashes are what the line shows for a race that
    // has neither a winner nor a trigger, and the line must be the last one of the session so far.
    EXPECT_TRUE(log.last().contains(QRegularExpression(
        QStringLiteral("^session <ck> cloud final \\d+ ms after key-up turns=0 winner=- trigger=-$"))))
        << log.join(u'\n').toStdString();
    signal(SensorSignal::escape());
}

// The failure is kept on the session in all three cases, while the time of the last stream failure
// is not. A timeout and a dropped connection set it; an on-device account does not, since there no
// stream broke.
TEST_F(CloudFinalTest, AFailedStreamIsNotedAndADroppedOneStampsTheFailureTime)
{
    struct Case {
        CloudFailure failure;
        bool stamps;
    };
    const Case cases[] = {{CloudFailure{CloudFailure::Timeout{}}, true},
                          {CloudFailure{CloudFailure::Dropped{QStringLiteral("1011")}}, true},
                          {CloudFailure{CloudFailure::OnDeviceOnly{}}, false}};
    for (const auto &k : cases) {
        const SessionPtr s = keyUp();
        s->target = focus;
        // Starts from an empty time, so a value found afterwards was set by this case.
        controller->race()->setLastAssemblyFailureAt(std::nullopt);
        EXPECT_FALSE(final(
            s,
            [&](RaceState &r) {
                r.assembly = CloudResult{CloudResult::Failed{k.failure}};
                r.assemblyDone = true;
            },
            2));
        EXPECT_EQ(s->cloudOff, k.failure);
        EXPECT_EQ(controller->race()->lastAssemblyFailureAt().has_value(), k.stamps) << k.failure.text().toStdString();
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

TEST_F(CloudFinalTest, APolishedAnswerReplacesTheWords)
{
    for (const PolishOutcome outcome : {PolishOutcome::ok, PolishOutcome::timeout}) {
        ScriptedCleanUp cleanUp([outcome](QString text, PolishRequest, CancelToken) -> QCoro::Task<PolishResult> {
            PolishResult r;
            r.outcome = outcome;
            r.text = outcome == PolishOutcome::ok ? QStringLiteral("Polished words here.") : text;
            co_return r;
        });
        settings->setDictationOutput(Settings::DictationOutput::polished);
        // The deps keep a pointer to `cleanUp`, which lives for one round of the loop. The
        // controller is reset at the end of the round, before the object goes out of scope.
        make([&cleanUp](DictationController::Deps &d) { d.cleanUp = &cleanUp; });
        const SessionPtr s = keyUp();
        s->target = focus;
        const auto result = final(
            s,
            [](RaceState &r) {
                r.assembly = finalOf(QStringLiteral("um polished words here"));
                r.assemblyDone = true;
                r.assemblyComplete = true;
            },
            2);
        ASSERT_TRUE(result);
        if (outcome == PolishOutcome::ok) {
            EXPECT_EQ(s->texts.polished, "Polished words here.");
            EXPECT_TRUE(result->text.startsWith(QStringLiteral("Polished words here")));
        } else {
            // A clean-up that ran out of time costs nothing but the polish: the formatted cloud
            // words are typed, and the polished field stays empty so the record does not claim
            // otherwise.
            EXPECT_FALSE(s->texts.polished);
            EXPECT_EQ(result->text, *s->texts.cloudFormatted);
        }
        EXPECT_EQ(s->texts.cloudRaw, "um polished words here");
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

TEST_F(CloudFinalTest, AHearingWithoutWordsSaysNothingHeardAndTypesNothing)
{
    // A silent hold whose final (or its clean-up) came back blank: the
    // island says "Nothing heard" instead of typing nothing.
    int inserts = 0;
    // The typing hook counts calls and would answer with a failure. The count shows that blank
    // words are stopped before the inserter, and that the empty state does not come from its
    // refusal.
    const SessionPtr s = keyUp([&](DictationController::Deps &d) {
        typing.onInsert = [&inserts](QString text, FocusTarget target,
                                     std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
            ++inserts;
            co_return InsertResult{InsertOutcome::Failed{QStringLiteral("empty")}, target, text};
        };
        d.typing = &typing;
    });
    s->target = focus;
    // The text is one blank and the word count 0, as a silent hold would leave it. The session
    // must still be concluded, or it would stay open with nothing left to do.
    runTask(controller->landing()->insertFirst(s, QStringLiteral(" "), 0, QStringLiteral("cloud"), {}, 1500, focus,
                                               std::nullopt));
    EXPECT_EQ(inserts, 0);
    EXPECT_TRUE(controller->widget()->state().is<WidgetState::Empty>())
        << controller->widget()->stateName().toStdString();
    EXPECT_TRUE(s->concluded);
    QList<QJsonObject> history;
    // History is written in the background, so the file is polled until a line is there.
    ASSERT_TRUE(waitUntil([&] {
        history = jsonLines(controller->history()->path());
        return !history.isEmpty();
    }));
    EXPECT_EQ(history.last()["kind"].toString(), "failed");
    EXPECT_EQ(history.last()["correction"].toString(), "empty");
}

TEST_F(CloudFinalTest, WordsTypedOnlyInPartLeaveTheRestOnTheClipboardAndTheWholeInHistory)
{
    QStringList copied;
    const SessionPtr s = keyUp([&](DictationController::Deps &d) {
        // The inserter reports "Hello " as what reached the field and "there." as what did not.
        // The two parts together make the text that was asked for.
        typing.onInsert = [](QString, FocusTarget target, std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
            co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::partly, QStringLiteral("there.")}, target,
                                   QStringLiteral("Hello ")};
        };
        typing.onCopyOnly = [&copied](const QString &text) { copied << text; };
        d.typing = &typing;
    });
    s->target = focus;
    runTask(controller->landing()->insertFirst(s, QStringLiteral("Hello there."), 2, QStringLiteral("cloud"), {}, 900,
                                               focus, std::nullopt));
    const auto *notTyped = controller->widget()->state().as<WidgetState::NotTyped>();
    ASSERT_TRUE(notTyped) << controller->widget()->stateName().toStdString();
    EXPECT_EQ(notTyped->reason, NotTypedReason::partly);
    // Just the missing part is copied: pasting it completes the field, whereas the whole text
    // would put "Hello " there twice.
    EXPECT_EQ(copied, QStringList{QStringLiteral("there.")});
    EXPECT_TRUE(s->concluded);
    QList<QJsonObject> history;
    ASSERT_TRUE(waitUntil([&] {
        // Waits for two lines, because the one that tells the outcome comes second and `last()`
        // would otherwise read the earlier one.
        history = jsonLines(controller->history()->path());
        return history.size() >= 2;
    }));
    EXPECT_EQ(history.last()["kind"].toString(), "failed");
    EXPECT_EQ(history.last()["correction"].toString(), "partly");
    EXPECT_EQ(history.last()["text"].toString(), "Hello there.");
}

TEST_F(CloudFinalTest, ASavedOutputRuleDecidesHowTheWordsLandInItsApplication)
{
    // The app's own seam over the saved rules: a "polished" rule for the
    // focused application sends its words to the clean-up; elsewhere the
    // Accurate setting types them as heard.
    ScriptedCleanUp cleanUp([](QString, PolishRequest, CancelToken) -> QCoro::Task<PolishResult> {
        PolishResult r;
        r.outcome = PolishOutcome::ok;
        r.text = QStringLiteral("The words, cleaned up.");
        co_return r;
    });
    // The round without a rule has to come first. The saved rule stays in the settings, and the
    // log is not emptied between rounds, so in the other order the rule and its log line would
    // show up in the round that expects neither.
    for (const bool saved : {false, true}) {
        if (saved)
            settings->rules()->addApp(focus.app.appId, focus.app.name, std::nullopt, OutputRule::Style::polished);
        make([this, &cleanUp](DictationController::Deps &deps) {
            deps.outputRule = savedOutputRules(settings.get());
            deps.cleanUp = &cleanUp;
        });
        const SessionPtr s = keyUp();
        // The output is already settled on the session when the key-up is reached, before there
        // are words. The rule is thus chosen for the application that had the focus, not when the
        // text lands.
        ASSERT_TRUE(s->output);
        EXPECT_EQ(s->output->rule.has_value(), saved);
        const auto result = final(
            s,
            [](RaceState &r) {
                r.assembly = finalOf(QStringLiteral("um the words here"));
                r.assemblyDone = true;
                r.assemblyComplete = true;
            },
            2);
        ASSERT_TRUE(result);
        // Both rounds get the same words and the same clean-up. With accurate as the general
        // setting, the cleaned text can come from the rule alone.
        EXPECT_EQ(result->text.startsWith(QStringLiteral("The words, cleaned up")), saved)
            << result->text.toStdString();
        EXPECT_EQ(lines().contains(QStringLiteral("session <ck> output rule app:") + focus.app.appId), saved);
        signal(SensorSignal::escape());
        controller.reset();
        settle();
    }
}

// ---- Typing once ----

TEST_F(RaceTest, TypingOnceDoesEverythingInItsOrder)
{
    // One list collects the entries of the inserter, the widget and the recorder, which is what
    // makes their order comparable.
    QStringList order;
    // Records the steps after the words instead of running them.
    struct Recorder final : LandingSteps {
        QStringList &seen;
        explicit Recorder(QStringList &o) : seen(o) {}
        QCoro::Task<> afterInsert(SessionPtr, FocusTarget, QList<VoiceCommandAction>) override
        {
            seen << QStringLiteral("after-insert");
            co_return;
        }
        DictationReceipts::Receipt receipt(const SessionRecord &, bool onDevice) override
        {
            // The returned chip is looked for in the widget's final state further down, which
            // shows that the receipt is passed on and not just asked for.
            seen << (onDevice ? QStringLiteral("receipt on-device") : QStringLiteral("receipt"));
            return {QStringLiteral("chip"), std::nullopt};
        }
        void offerAsSaid(SessionRecord &, const FocusTarget &) override { seen << QStringLiteral("as-said"); }
        void offerLetters(SessionRecord &, const FocusTarget &) override { seen << QStringLiteral("letters"); }
        void watchEdits(const SessionPtr &s, const FocusTarget &) override
        {
            // Notes whether the session was already concluded when the edit watch began. The order
            // of the calls alone would not show that.
            seen << (s->concluded ? QStringLiteral("edit watch after conclusion") : QStringLiteral("edit watch"));
        }
    } steps(order);
    make([&](DictationController::Deps &d) {
        d.landingSteps = &steps;
        typing.onInsert = [&](QString text, FocusTarget target, std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
            order << QStringLiteral("insert");
            co_return InsertResult{InsertOutcome::Landed{InsertMethod::paste, true}, target, text};
        };
    });
    // Connected after make(), since the widget belongs to the controller and does not exist
    // before. The keyUp() below keeps this controller, so the connection stays in place.
    QObject::connect(controller->widget(), &DictationWidget::eventEmitted, controller.get(), [&](const WidgetEvent &e) {
        if (std::holds_alternative<WidgetEvent::Seal>(e.value))
            order << QStringLiteral("seal");
    });
    const SessionPtr s = keyUp();
    FocusTarget target = focus;
    target.readable = true;
    runTask(controller->landing()->insertFirst(s, QStringLiteral("Hello there."), 2, QStringLiteral("cloud"), {}, 900,
                                               target, std::nullopt));
    // The insert comes before the seal, so success is not shown before the words are in the field.
    // The receipt and the offers follow, and watching for edits comes last.
    EXPECT_EQ(order, (QStringList{"insert", "after-insert", "seal", "receipt", "as-said", "letters",
                                  "edit watch after conclusion"}));
    const auto *done = controller->widget()->state().as<WidgetState::Done>();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->info.chip, "chip");
    EXPECT_FALSE(done->info.onDevice);
    EXPECT_EQ(s->typed, "Hello there.");
    EXPECT_EQ(controller->lastResult()->text, "Hello there.");
    ASSERT_TRUE(waitUntil([&] {
        QFile f(controller->history()->path());
        return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= 2;
    }));
    QFile f(controller->history()->path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    // Exactly two lines: the draft, and after it the insert. More would mean that one dictation
    // was recorded twice.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("kind"), "draft");
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("kind"), "inserted");
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("method"), "paste");
}

// ---- The correction ----

TEST_F(RaceTest, TheThreeCorrectionOutcomes)
{
    // Inside this test the name hides the Cloud namespace, so `Cloud::partial` below is this enum.
    enum class Cloud { none, partial, complete };
    struct Case {
        const char *name;
        Cloud cloud;
        // Empty means that the inserter must not be asked at all. The hook below dereferences it,
        // so a case in which a replacement is tried needs a value here.
        std::optional<ReplaceOutcome> replaced; ///< what the inserter does
        QString source;
        std::optional<QString> correction;
        bool onDevice, corrected;
        std::optional<bool> verified;
    };
    // `verified` starts as true in every case. It turns false only where a replacement went
    // through that reports itself as not verified; a skip leaves the first insert's check
    // standing.
    const Case cases[] = {
        {"no stream came up", Cloud::none, std::nullopt, "local", std::nullopt, true, false, true},
        {"a partial final", Cloud::partial, std::nullopt, "local", QStringLiteral("skipped:partial"), false, false,
         true},
        {"replaced", Cloud::complete, ReplaceOutcome{ReplaceOutcome::Replaced{InsertMethod::accessible, false}},
         "corrected", std::nullopt, false, true, false},
        {"refused by the inserter", Cloud::complete, ReplaceOutcome{ReplaceOutcome::Skipped{QStringLiteral("moved")}},
         "local", QStringLiteral("skipped:moved"), false, false, true},
    };
    const QString draft = QStringLiteral("hello word");
    for (const auto &k : cases) {
        QFile::remove(logFile);
        int replaces = 0;
        ScriptedTail field;
        // The field reads back exactly the draft with the caret at its end, as if the user had not
        // touched it. What stops a correction here is then the cloud's words or the inserter's
        // answer, not an edit.
        field.onReadField = [&](FocusTarget) -> QCoro::Task<std::optional<FieldRead>> {
            co_return FieldRead{draft, draft.size()};
        };
        field.onSameTarget = [](FocusTarget) -> QCoro::Task<bool> { co_return true; };
        field.onReplaceTail = [&](TailReplacement, FocusTarget, InsertMethod) -> QCoro::Task<ReplaceOutcome> {
            ++replaces;
            co_return *k.replaced;
        };
        make([&](DictationController::Deps &d) { d.typedTail = &field; });
        // The session is put by hand into the state after a draft has landed: the text typed, the
        // method, the check and the time. correct() takes it from there without an insert having
        // run.
        const SessionPtr s = keyUp();
        FocusTarget target = focus;
        target.readable = true;
        s->target = target;
        s->typed = draft;
        s->landed = InsertMethod::accessible;
        s->insertVerified = true;
        s->landedAt = clock->now();
        QPromise<std::optional<CloudResult>> promise;
        promise.start();
        if (k.cloud != Cloud::none) {
            s->cloudUp = true;
            // The words are the same in both branches, but here they come through a real stream
            // that has ended its turn. The partial case has no stream on the session to vouch for
            // them, and that is what makes it incomplete.
            if (k.cloud == Cloud::complete) {
                s->cloud = stream(1);
                promise.addResult(endWith(s->cloud, QStringLiteral("hello world")));
            } else {
                promise.addResult(finalOf(QStringLiteral("hello world")));
            }
        }
        // For the case without a cloud the promise finishes with no result in it, so correct() has
        // to cope with an empty future.
        promise.finish();
        runTask(controller->landing()->correct(s, draft, promise.future(), 900, target, {}, 2));
        const auto *done = controller->widget()->state().as<WidgetState::Done>();
        ASSERT_TRUE(done) << k.name << controller->widget()->stateName().toStdString();
        EXPECT_EQ(done->info.onDevice, k.onDevice) << k.name;
        EXPECT_EQ(done->info.corrected, k.corrected) << k.name;
        EXPECT_EQ(s->insertVerified, k.verified) << k.name;
        EXPECT_EQ(replaces, k.replaced ? 1 : 0) << k.name;
        if (k.cloud == Cloud::partial) {
            // Draft and cloud both have 2 words, so length is no reason to skip. The missing
            // completeness alone decides.
            EXPECT_TRUE(lines().contains(QStringLiteral(
                "session <ck> correct draftWords=2 cloudWords=2 finalWords=2 complete=false decision=skip(partial)")))
                << lines().join(u'\n').toStdString();
        }
        ASSERT_TRUE(waitUntil([&] {
            QFile f(controller->history()->path());
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("inserted");
        })) << k.name;
        QFile f(controller->history()->path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject line = QJsonDocument::fromJson(f.readAll().trimmed().split('\n').last()).object();
        EXPECT_EQ(line.value("source").toString(), k.source) << k.name;
        // A missing key and an empty string are kept apart: a line without a correction must not
        // carry the key at all.
        EXPECT_EQ(line.contains("correction") ? std::optional<QString>(line.value("correction").toString())
                                              : std::nullopt,
                  k.correction)
            << k.name;
        if (k.corrected) {
            // The count in history is checked against the text the session now holds as typed, so
            // record and session have to describe the same change.
            EXPECT_EQ(line.value("correctedChars").toInt(), Reconciler::changedChars(draft, *s->typed)) << k.name;
            EXPECT_NE(*s->typed, draft) << k.name;
        } else {
            EXPECT_EQ(line.value("text").toString(), draft) << k.name;
        }
        signal(SensorSignal::escape());
        controller.reset();
        settle();
        // The controller is gone by now, so the path is the history file's. It has to go before
        // the next round, whose wait for "inserted" would otherwise be met by this round's line.
        QFile::remove(controller ? QString() : dir.filePath("Dictation/history.jsonl"));
    }
}

TEST_F(RaceTest, ASessionReplacedWhileTheCloudWordsAreAwaitedRecordsNothing)
{
    const SessionPtr old = keyUp();
    old->cloudUp = true;
    old->typed = QStringLiteral("hello word");
    old->landed = InsertMethod::accessible;
    FocusTarget target = focus;
    // The promise is left open, so correct() is suspended on the cloud's words while the session
    // changes under it.
    QPromise<std::optional<CloudResult>> promise;
    promise.start();
    bool returned = false;
    spawn([](DictationController *c, SessionPtr s, QFuture<std::optional<CloudResult>> cloud, FocusTarget target,
             bool *returned) -> QCoro::Task<> {
        co_await c->landing()->correct(s, QStringLiteral("hello word"), cloud, 900, target, {}, 2);
        *returned = true;
    }(controller.get(), old, promise.future(), target, &returned));
    // The escape ends the old session, and keyUp() starts another on the same controller. The
    // correction still holds the old session through its shared pointer, so it wakes to an object
    // that exists but is no longer the current one.
    signal(SensorSignal::escape());
    const SessionPtr fresh = keyUp();
    ASSERT_NE(fresh, old);
    const QString shown = controller->widget()->stateName();
    // The words arrive after the new session is up and the widget's state has been noted. From
    // here on, a change to either could only come from the late correction.
    promise.addResult(finalOf(QStringLiteral("hello world")));
    promise.finish();
    ASSERT_TRUE(waitUntil([&] { return returned; }));
    EXPECT_EQ(controller->widget()->stateName(), shown) << "the new session's HUD is untouched";
    EXPECT_FALSE(old->texts.cloudRaw) << "nothing of the old session's words is recorded";
    // History is written in the background, so a line written by mistake gets time to appear
    // before the file is read. A file that does not exist passes too, as nothing was recorded.
    settle();
    QFile f(controller->history()->path());
    EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.readAll().contains("inserted"));
    signal(SensorSignal::escape());
}

} // namespace
} // namespace Velto::Testing
