// The stream's rules on the fake socket and the fake clock: every wait is
// virtual time, so the 2 s bounds cost nothing.

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimWebSocket.h"
#include "Support/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <climits>

using namespace Velto;
using namespace Velto::Cloud;
using Platform::Sim::SimWebSocket;
using Kind = Platform::WebSocketError::Kind;
using namespace std::chrono_literals;

namespace {

// The modulus keeps the fill within one byte, and the four digits keep frames apart when it wraps:
// frame(252) has the same fill as frame(1) but starts with "0252".
QByteArray frame(int n)
{
    QByteArray b(3200, char(n % 251));
    b.replace(0, 4, QByteArray::number(n).rightJustified(4, '0'));
    return b;
}

// Both ends are included: frames(1, 3) holds three frames.
QList<QByteArray> frames(int from, int to)
{
    QList<QByteArray> out;
    for (int i = from; i <= to; ++i)
        out << frame(i);
    return out;
}

// Expected result of a finished turn. The word timings take part in the comparison, so leaving
// them out means that none are expected.
CloudResult final(const QString &text, QList<WordTiming> words = {})
{
    return CloudResult::Final{text, words};
}

CloudResult failed(CloudFailure f)
{
    return CloudResult::Failed{f};
}

// The test plays the service on a fake socket, and time moves only when a test or endTurn()
// advances the clock. Members are public because the case lambdas in FinalTurnWaits call say()
// through a reference to this class, which protected access would not allow.
class CloudStreamTest : public ::testing::Test {
public:
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimWebSockets sockets;
    QStringList log;
    std::shared_ptr<StreamState<QByteArray>> mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
    // Declared last so that it is destroyed first, while the sockets, clock and log it refers to
    // still exist. Tests that replace it in mid-run also replace the microphone, which start()
    // hands over.
    std::unique_ptr<CloudStream> stream = std::make_unique<CloudStream>(sockets, clock,
                                                                        QUrl(QStringLiteral("wss://speech.test")),
                                                                        [this](const QString &l) { log << l; });

    void start(const QStringList &codes = {}, const QString &token = QStringLiteral("tok"))
    {
        stream->start(token, QStringLiteral("en"), codes, {QStringLiteral("Velto")}, Stream<QByteArray>(mic));
    }
    // The newest socket: after a retry this is the second one. Tests that look at a socket after
    // teardown keep a QPointer, which turns null if the socket is deleted.
    SimWebSocket *socket() { return sockets.last(); }
    // Handling one event can post the next, so a single pass may stop halfway along the chain from
    // microphone to socket. Twenty passes let it run out, and virtual time stands still meanwhile.
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Settles afterwards so that the caller can check the stream's reaction on the next line.
    void say(const QString &json)
    {
        socket()->receiveText(json);
        settle();
    }
    void feed(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            mic->yield(frame(i));
        settle();
    }
    // Builds a turn message in which `end` sets both end_of_turn and turn_is_formatted, as arg()
    // replaces both places marked %3. Whatever the text, there is a single word "w" from 0 to
    // endMs, which is why the expected results list {"w", 0, 250} and the like.
    static QString turn(int order, const char *text, bool end, int endMs = 250)
    {
        return QStringLiteral(
                   R"({"type":"Turn","turn_order":%1,"transcript":"%2","end_of_turn":%3,"turn_is_formatted":%3,"words":[{"text":"w","start":0,"end":%4,"word_is_final":true}]})")
            .arg(order)
            .arg(QString::fromUtf8(text))
            .arg(end ? "true" : "false")
            .arg(endMs);
    }

    /// Runs endTurn() on virtual time in 5 ms steps; `peer` is called at each
    /// step with the ms elapsed, to play the service. Answers the result and
    /// the virtual ms it took.
    std::pair<CloudResult, qint64> endTurn(std::function<void(qint64)> peer = {})
    {
        std::optional<CloudResult> result;
        // The lambda has a name because its coroutine reads the captures through it after each
        // suspension; a temporary would be gone by then.
        auto run = [&]() -> QCoro::Task<> { result = co_await stream->endTurn(); };
        const qint64 began = clock.uptimeMs();
        spawn(run());
        // At most 2000 steps of 5 ms, or 10 s of virtual time, so a stream that never answers
        // fails the check below instead of hanging the test.
        for (int step = 0; step < 2000 && !result; ++step) {
            // Lets the stream send first, so that the peer sees what went out at this moment. The
            // second settle lets the stream act on the reply before the clock moves, so an
            // immediate answer costs 0 ms.
            settle();
            if (peer)
                peer(clock.uptimeMs() - began);
            settle();
            // Skipped once there is a result, or the reported time would be one step too long.
            if (!result)
                clock.advance(5ms);
        }
        EXPECT_TRUE(result.has_value());
        // The substitute result only avoids reading an empty optional; the expectation above has
        // already failed in that case.
        return {result.value_or(failed(CloudFailure::NoToken{})), clock.uptimeMs() - began};
    }
    /// The peer: answers the force with `final` and Terminate with Termination.
    std::function<void(qint64)> service(QString finalTurn)
    {
        // The two flags live inside the returned function, so one service answers each message
        // once, although the sent texts still contain it at later steps. A further turn needs a
        // new service.
        return [this, finalTurn, forced = false, terminated = false](qint64) mutable {
            // The socket may be gone by the time a step runs, for example after teardown.
            SimWebSocket *s = socket();
            if (!s)
                return;
            if (!forced && s->sentTexts().contains(forceEndpointMessage())) {
                forced = true;
                // With an empty turn the force goes unanswered, while Terminate still gets its
                // reply.
                if (!finalTurn.isEmpty())
                    s->receiveText(finalTurn);
            }
            if (!terminated && s->sentTexts().contains(terminateMessage())) {
                terminated = true;
                s->receiveText(QStringLiteral(R"({"type":"Termination"})"));
            }
        };
    }
};

TEST_F(CloudStreamTest, AnEmptyTokenFailsAtOnce)
{
    auto live = stream->takeLiveText();
    start({}, QString());
    // Without a token no connection is tried, and the live text ends at once so that a reader does
    // not wait for it.
    EXPECT_EQ(sockets.count(), 0);
    EXPECT_EQ(stream->failure(), CloudFailure(CloudFailure::NoToken{}));
    EXPECT_TRUE(live.isFinished());
    EXPECT_EQ(endTurn().first, failed(CloudFailure::NoToken{}));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(CloudStreamTest, AWholeTurn)
{
    auto live = stream->takeLiveText();
    auto committed = stream->takeCommittedTurns();
    auto drained = stream->takeDrained();
    start();
    ASSERT_EQ(sockets.count(), 1);
    const QUrlQuery query(socket()->url());
    EXPECT_EQ(socket()->url().path(), "/v3/ws");
    EXPECT_EQ(query.queryItemValue("token"), "tok");
    EXPECT_EQ(query.queryItemValue("keyterms_prompt", QUrl::FullyDecoded), R"(["Velto"])");
    EXPECT_FALSE(query.hasQueryItem("language_codes"));
    EXPECT_EQ(log, QStringList{"cloud open model=universal-3-5-pro keyterms=1 languages="});

    feed(1, 3); // the pre-roll, before "Begin"
    // Audio is held back until "Begin"; the three frames then go out ahead of 4 to 6.
    EXPECT_TRUE(socket()->sent().isEmpty());
    say(R"({"type":"Begin"})");
    EXPECT_TRUE(stream->isOpen());
    feed(4, 6);
    EXPECT_EQ(socket()->sentBinary(), frames(1, 6));
    say(turn(0, "hello", false));
    say(turn(0, "Hello there.", true, 600));
    say(turn(0, "Hello there.", true, 600)); // a re-send is not published again
    mic->finish();
    settle();

    // The service commits a second turn in answer to the force. The result joins the texts of both
    // turns with a space and lists their words one after the other.
    auto [result, ms] = endTurn(service(turn(1, "Bye.", true, 900)));
    EXPECT_EQ(result, final("Hello there. Bye.", {{"w", 0, 600}, {"w", 0, 900}}));
    EXPECT_TRUE(stream->isFinished());
    EXPECT_EQ(log.last(), "cloud close turns=2 formatted=true complete=true terminated=true");
    EXPECT_EQ(log.size(), 2);

    QStringList liveTexts;
    while (auto t = live.tryNext())
        liveTexts << *t;
    // Live text carries the whole transcript so far, so the last entry holds both turns. "Hello
    // there." may repeat here, whereas the committed turns below list order 0 once.
    EXPECT_EQ(liveTexts, (QStringList{"hello", "Hello there.", "Hello there.", "Hello there. Bye."}));
    QList<qint64> orders;
    while (auto t = committed.tryNext())
        orders << t->order;
    EXPECT_EQ(orders, (QList<qint64>{0, 1}));
    // Holds the text as it stood when the microphone's audio had gone out, and so without the
    // "Bye." that came after the force.
    EXPECT_EQ(drained.tryNext(), QString("Hello there."));
    EXPECT_TRUE(live.isFinished());
    EXPECT_TRUE(stream->lastTurnComplete());
    EXPECT_EQ(stream->turnCount(), 2);
}

// Frames, then ForceEndpoint, then Terminate, then a close with 1000.
TEST_F(CloudStreamTest, WhatGoesOnTheWireInOrder)
{
    // Keep the socket for inspection after teardown.
    start();
    QPointer<SimWebSocket> s = socket();
    say(R"({"type":"Begin"})");
    feed(1, 2);
    mic->finish();
    settle();
    endTurn(service({}));
    ASSERT_TRUE(s);
    // Two frames and two texts. The service gives no final turn here, yet Terminate must still
    // follow the force.
    ASSERT_EQ(s->sent().size(), 4);
    EXPECT_EQ(s->sentBinary(), frames(1, 2));
    EXPECT_EQ(s->sentTexts(), (QStringList{forceEndpointMessage(), terminateMessage()}));
    EXPECT_EQ(s->closedWith(), 1000);
}

TEST_F(CloudStreamTest, HoldBackBeforeBegin)
{
    struct Case {
        int before;
        bool lost;
    };
    // Exactly 100 frames fit. With 150, frames 101 to 150 are lost and the first 100 are kept, so
    // the wire carries 1 to 100 and then 151 to 155.
    for (const Case c : {Case{100, false}, Case{150, true}}) {
        SCOPED_TRACE(c.before);
        log.clear();
        mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
        stream = std::make_unique<CloudStream>(sockets, clock, QUrl("wss://speech.test"),
                                               [this](const QString &l) { log << l; });
        start();
        QPointer<SimWebSocket> s = socket();
        feed(1, c.before);
        // The loss counts as a failure as soon as the frames overflow, before the socket has
        // opened.
        EXPECT_EQ(stream->raceView().failed, c.lost);
        say(R"({"type":"Begin"})");
        feed(c.before + 1, c.before + 5);
        EXPECT_EQ(s->sentBinary(), frames(1, 100) + frames(c.before + 1, c.before + 5));
        // A complete turn arrives in both cases, which shows that the overflow alone turns the
        // second result into a failure.
        say(turn(0, "Heard.", true));
        mic->finish();
        const CloudResult result = endTurn(service({})).first;
        if (c.lost) {
            // Audio with a hole: the draft or the second hearing decide.
            EXPECT_EQ(result, failed(CloudFailure::Dropped{"overflow"}));
            EXPECT_TRUE(log.contains(R"(cloud drop dropped("overflow") held=100 open=false)"));
            EXPECT_TRUE(s->sentTexts().isEmpty());
        } else {
            EXPECT_EQ(result, final("Heard.", {{"w", 0, 250}}));
        }
    }
}

TEST_F(CloudStreamTest, NoBeginWithinTwoSeconds)
{
    start();
    feed(1, 3);
    auto [result, ms] = endTurn();
    EXPECT_EQ(result, failed(CloudFailure::Timeout{}));
    EXPECT_GE(ms, 2000);
    // The slack of 30 ms is six steps of endTurn().
    EXPECT_LE(ms, 2030);
    EXPECT_EQ(log.last(), "cloud timeout before open");
    EXPECT_EQ(stream->raceView().lagMs, std::nullopt);
}

TEST_F(CloudStreamTest, OneRetryWithoutLanguages)
{
    start({"en", "hi"});
    QPointer<SimWebSocket> first = socket();
    EXPECT_EQ(QUrlQuery(first->url()).queryItemValue("language_codes", QUrl::FullyDecoded), R"(["en","hi"])");
    feed(1, 4);
    // The arguments are close code 0 and error code 2. With no close code, the error code becomes
    // the reason, hence dropped("2") below.
    first->fail(Kind::Dropped, 0, 2);
    settle();
    ASSERT_EQ(sockets.count(), 2);
    SimWebSocket *second = socket();
    const QUrlQuery q(second->url());
    EXPECT_FALSE(q.hasQueryItem("language_codes"));
    EXPECT_EQ(q.queryItemValue("token"), "tok");
    EXPECT_EQ(q.queryItemValue("keyterms_prompt", QUrl::FullyDecoded), R"(["Velto"])");
    EXPECT_EQ(log.mid(1), (QStringList{R"(cloud drop dropped("2") closeCode=0 open=false)",
                                       "cloud retry without language_codes=en+hi"}));
    // The first drop is logged, but it does not count as the stream's failure while the retry is
    // under way.
    EXPECT_EQ(stream->failure(), std::nullopt);
    // The held frames wait for the new socket.
    feed(5, 5);
    say(R"({"type":"Begin"})");
    EXPECT_EQ(second->sentBinary(), frames(1, 5));

    // A second failure is not retried.
    second->fail(Kind::Offline);
    settle();
    EXPECT_EQ(sockets.count(), 2);
    EXPECT_EQ(stream->failure(), CloudFailure(CloudFailure::Offline{}));
    EXPECT_EQ(log.last(), "cloud drop offline closeCode=0 open=true");
    EXPECT_EQ(endTurn().first, failed(CloudFailure::Offline{}));
}

TEST_F(CloudStreamTest, FailuresBeforeBeginWithoutRetry)
{
    struct Case {
        Kind kind;
        int closeCode, errorCode;
        CloudFailure failure;
    };
    // The reason is the close code when there is one, so 4001 wins over error code 1, and
    // otherwise the error code, here -1. No language codes are passed, so none of these leads to a
    // retry.
    const QList<Case> cases{{Kind::Offline, 0, 0, CloudFailure::Offline{}},
                            {Kind::Timeout, 0, 5, CloudFailure::Timeout{}},
                            {Kind::Dropped, 4001, 1, CloudFailure::Dropped{"4001"}},
                            {Kind::Dropped, 0, -1, CloudFailure::Dropped{"-1"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure.text().toStdString());
        stream = std::make_unique<CloudStream>(sockets, clock, QUrl("wss://speech.test"),
                                               [this](const QString &l) { log << l; });
        mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
        start();
        socket()->fail(c.kind, c.closeCode, c.errorCode);
        settle();
        EXPECT_TRUE(stream->isFinished());
        // The log is not cleared between rounds, so only its newest line belongs to this case.
        EXPECT_EQ(log.last(),
                  QStringLiteral("cloud drop %1 closeCode=%2 open=false").arg(c.failure.text()).arg(c.closeCode));
        EXPECT_EQ(endTurn().first, failed(c.failure));
    }
}

TEST_F(CloudStreamTest, AServiceErrorSkipsTheEndOfTurnAndTheFirstFailureWins)
{
    start();
    QPointer<SimWebSocket> s = socket();
    say(R"({"type":"Begin"})");
    // The error message leaves the socket open; the socket's own failure comes later and must not
    // replace the reason recorded here.
    say(R"({"error":"Audio too fast"})");
    feed(1, 2); // audio keeps flowing until the socket fails
    EXPECT_EQ(s->sentBinary().size(), 2);
    s->fail(Kind::Dropped, 3005);
    settle();
    EXPECT_FALSE(stream->isFinished()); // opened: stays until endTurn
    EXPECT_EQ(log.mid(1), (QStringList{"cloud drop error=Audio too fast",
                                       R"(cloud drop dropped("3005") closeCode=3005 open=true)"}));
    auto [result, ms] = endTurn();
    EXPECT_EQ(result, failed(CloudFailure::Dropped{"Audio too fast"}));
    // Neither a force nor a wait takes place once the stream has failed, so no virtual time
    // passes.
    EXPECT_EQ(ms, 0);
    EXPECT_TRUE(s->sentTexts().isEmpty());
}

TEST_F(CloudStreamTest, FinalTurnWaits)
{
    // One state of the conversation when the microphone ends, with the delay before Terminate and
    // the result it must lead to.
    struct Case {
        const char *name;
        std::function<void(CloudStreamTest &)> before; // after Begin
        QString afterForce;                            // the service's answer to the force
        qint64 terminateAtMs;                          // when Terminate goes out
        CloudResult result;
    };
    const QList<Case> cases{
        // All committed, service silent: a 0.3 s grace after the force.
        {"silent", [](CloudStreamTest &t) { t.say(turn(0, "Done.", true)); }, {}, 300, final("Done.", {{"w", 0, 250}})},
        // Nothing heard and no end of turn: waits to the 2.0 s deadline.
        {"nothing", [](CloudStreamTest &) {}, {}, 2000, final("")},
        // An empty end of turn after the force ends that wait at once.
        {"empty end", [](CloudStreamTest &) {}, R"({"type":"Turn","turn_order":0,"transcript":"","end_of_turn":true})",
         0, final("")},
        // A turn still open: waits for its end.
        {"open turn", [](CloudStreamTest &t) { t.say(turn(0, "almost", false)); }, turn(0, "Almost.", true), 0,
         final("Almost.", {{"w", 0, 250}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stream = std::make_unique<CloudStream>(sockets, clock, QUrl("wss://speech.test"),
                                               [this](const QString &l) { log << l; });
        mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
        start();
        QPointer<SimWebSocket> s = socket();
        say(R"({"type":"Begin"})");
        c.before(*this);
        mic->finish();
        settle();
        std::optional<qint64> forcedAt, terminatedAt;
        // Notes the time of each message before the peer answers it, so both times are those at
        // which the stream sent them. The step is skipped once the socket is gone.
        auto [result, ms] = endTurn([&, peer = service(c.afterForce)](qint64 at) mutable {
            if (!s)
                return;
            if (!forcedAt && s->sentTexts().contains(forceEndpointMessage()))
                forcedAt = at;
            if (!terminatedAt && s->sentTexts().contains(terminateMessage()))
                terminatedAt = at;
            peer(at);
        });
        EXPECT_EQ(result, c.result);
        ASSERT_TRUE(forcedAt && terminatedAt);
        // The 2000 row is a deadline counted from the start of endTurn(), the others are delays
        // after the force. A force sent at 5 ms must therefore be followed by Terminate about 1995
        // ms later.
        EXPECT_NEAR(double(*terminatedAt - *forcedAt),
                    double(c.terminateAtMs == 2000 ? 2000 - *forcedAt : c.terminateAtMs), 30.0);
    }
}

TEST_F(CloudStreamTest, TerminationNotAnsweredIsNoError)
{
    start();
    say(R"({"type":"Begin"})");
    say(turn(0, "Done.", true));
    mic->finish();
    settle();
    // No peer is passed, so both the force and Terminate go unanswered.
    auto [result, ms] = endTurn();
    EXPECT_EQ(result, final("Done.", {{"w", 0, 250}}));
    EXPECT_NEAR(double(ms), 600.0, 30.0); // 0.3 s grace, 0.3 s terminate wait
    EXPECT_EQ(log.last(), "cloud close turns=1 formatted=true complete=true terminated=false");
}

TEST_F(CloudStreamTest, ThePeerClosingAfterTerminationIsNotAFailure)
{
    start();
    QPointer<SimWebSocket> s = socket();
    say(R"({"type":"Begin"})");
    say(turn(0, "Done.", true));
    mic->finish();
    settle();
    auto [result, ms] = endTurn([&, peer = service({})](qint64 at) mutable {
        // Termination is delivered first, and the close then follows in the same step, as the
        // stream must take it for the normal end.
        peer(at);
        if (s && s->sentTexts().contains(terminateMessage()))
            s->fail(Kind::Dropped, 1000);
    });
    EXPECT_EQ(result, final("Done.", {{"w", 0, 250}}));
}

TEST_F(CloudStreamTest, AudioStillGoingOutIsLogged)
{
    start();
    say(R"({"type":"Begin"})");
    feed(1, 2);
    // The microphone never ends.
    endTurn(service({}));
    // The stream does not wait for the microphone without limit: after 500 ms it logs the state
    // and forces the endpoint.
    EXPECT_TRUE(log.contains(
        "cloud audio still going out after 500 ms (micDone=false queueEmpty=true): forcing the endpoint anyway"));
}

TEST_F(CloudStreamTest, RaceView)
{
    start();
    EXPECT_EQ(stream->raceView(), (CloudStream::RaceView{false, false, std::nullopt, std::nullopt}));
    say(R"({"type":"Begin"})");
    feed(1, 30);
    say(turn(0, "a", false, 2400));
    // A 3200-byte frame counts as 100 ms, so 30 frames are 3000 ms of audio. With words heard up
    // to 2400 ms the lag is 600 ms; up to 3100 ms it would be -100 and is held at 0.
    EXPECT_EQ(stream->raceView().lagMs, 600);
    say(turn(0, "a", false, 3100));
    EXPECT_EQ(stream->raceView().lagMs, 0);
    say(turn(0, "a", true, 3100));
    mic->finish();
    settle();
    std::optional<qint64> since;
    endTurn([&](qint64 at) {
        // Steps are 5 ms apart, so 100 is hit exactly. The turn is already committed, and at this
        // point endTurn() is still in its 0.3 s grace after the force.
        if (at == 100)
            since = stream->raceView().sinceForceMs;
    });
    // The force went out within the first control drain.
    ASSERT_TRUE(since);
    // More than 80 ms at the 100 ms mark means that the force left within the first 20 ms.
    EXPECT_GT(*since, 80);
    EXPECT_LE(*since, 100);
}

TEST_F(CloudStreamTest, CancelAndSecondEndTurn)
{
    start();
    say(R"({"type":"Begin"})");
    mic->finish();
    settle();
    EXPECT_EQ(endTurn(service(turn(0, "x", true))).first, final("x", {{"w", 0, 250}}));
    // The result is handed out once; a second call answers NoToken and does not repeat it.
    EXPECT_EQ(endTurn().first, failed(CloudFailure::NoToken{}));

    log.clear();
    stream = std::make_unique<CloudStream>(sockets, clock, QUrl("wss://speech.test"),
                                           [this](const QString &l) { log << l; });
    mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
    start();
    stream->cancel();
    stream->cancel();
    // The second cancel() changes nothing and writes no line.
    EXPECT_EQ(log.count("cloud cancel"), 1);
    EXPECT_TRUE(stream->isFinished());
}

// Teardown while endTurn() waits: it finishes its bounded waits against the
// frozen fields and answers by the same rules.
TEST_F(CloudStreamTest, CancelDuringEndTurn)
{
    start();
    feed(1, 3);
    // Cancelling at 100 ms does not cut the wait short: the answer still comes after 2000 ms, and
    // it is the timeout for a stream that never opened.
    auto [result, ms] = endTurn([&](qint64 at) {
        if (at == 100)
            stream->cancel();
    });
    EXPECT_EQ(result, failed(CloudFailure::Timeout{}));
    EXPECT_GE(ms, 2000);
    EXPECT_EQ(log.mid(1), (QStringList{"cloud cancel", "cloud timeout before open"}));
}

TEST_F(CloudStreamTest, MessagesThatCannotBeDecodedChangeNothing)
{
    start();
    say(R"({"type":"Begin"})");
    say(turn(0, "kept", false));
    // One text that is not JSON, one turn whose end_of_turn is a string, and one whose word text
    // is a number. All three must be dropped whole, leaving turn 0 open with "kept".
    for (const char *bad : {"not json", R"({"type":"Turn","turn_order":0,"transcript":"x","end_of_turn":"yes"})",
                            R"({"type":"Turn","turn_order":0,"words":[{"text":3}]})"})
        say(QString::fromUtf8(bad));
    socket()->receiveBinary("ignored");
    settle();
    EXPECT_EQ(stream->failure(), std::nullopt);
    mic->finish();
    // The final turn has the same order, 0, so it replaces the partial "kept" and is not added to
    // it.
    EXPECT_EQ(endTurn(service(turn(0, "Kept.", true))).first, final("Kept.", {{"w", 0, 250}}));
}

} // namespace
