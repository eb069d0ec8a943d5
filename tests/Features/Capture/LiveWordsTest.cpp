// One side's live words against the socket double, a scripted token source
// and the fake clock.

#include "Backend/APIError.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/LiveSocket.h"
#include "Features/Capture/LiveWords.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimWebSocket.h"
#include "Support/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <climits>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Kind = LiveWords::State::Kind;
using Platform::Sim::SimWebSocket;

namespace {

// The text goes into the JSON unescaped, so it must hold no quotes or backslashes. Text and flag
// are filled in by one arg() call, which keeps a "%3" inside the text from being taken for the
// flag's place.
QString turnJson(int order, const QString &text, bool end)
{
    return QStringLiteral(R"({"type":"Turn","turn_order":%1,"transcript":"%2","end_of_turn":%3})")
        .arg(order)
        .arg(text, end ? QStringLiteral("true") : QStringLiteral("false"));
}

// Holds one LiveWords and everything it talks to. Time moves when a test advances the fake clock,
// and the token source reads its answers from the fields below, so tests steer a start by setting
// fields.
class LiveWordsTest : public ::testing::Test {
protected:
    LiveWordsTest() { make(Turn::Who::you); }

    // Replaces the LiveWords with a fresh idle one. The sockets, log, feed and ask count carry on,
    // so a test that calls this again must reset `asks` or count across both.
    void make(Turn::Who who, const QString &name = {})
    {
        words = std::make_unique<LiveWords>(who, name);
        LiveWords::Deps deps;
        // Counts the ask first, so held and failing ones count too. While `holdToken` is set it
        // looks again every 10 ms of fake time. `failure` and `answer` are read at the end, so
        // they may be changed after make().
        deps.token = [this]() -> QCoro::Task<SttToken> {
            ++asks;
            while (holdToken)
                co_await clock.sleep(10ms);
            if (failure)
                throw *failure;
            co_return answer;
        };
        deps.sockets = &sockets;
        deps.clock = &clock;
        deps.speechBase = QUrl(QStringLiteral("ws://127.0.0.1:9"));
        deps.log = [this](const QString &line) { log << line; };
        words->setDeps(std::move(deps));
    }

    // Does not wait for the start to finish: it spawns it and turns the event loop once. With the
    // token held, it returns while the state is still connecting. Turns are stamped with whatever
    // `now` holds when their words come.
    void start()
    {
        spawn(words->start(Stream<QByteArray>(feed), [this] { return now; }));
        QCoreApplication::processEvents();
    }
    /// Stops while the clock moves on past the wait after Terminate.
    void stop()
    {
        bool done = false;
        // The lambda captures nothing and takes pointers as parameters, because parameters are
        // copied into the coroutine, while captures would die with this temporary lambda at the
        // end of the statement.
        spawn([](LiveWords *w, bool *done) -> QCoro::Task<> {
            co_await w->stop();
            *done = true;
        }(words.get(), &done));
        // The stop sleeps on the fake clock and would never end by itself, so events and 100 ms
        // steps take turns. The 50 rounds, 5 s of fake time, keep a stuck stop from hanging the
        // test.
        for (int i = 0; i < 50 && !done; ++i) {
            QCoreApplication::processEvents();
            clock.advance(100ms);
        }
        ASSERT_TRUE(done);
    }
    SimWebSocket *socket() const { return sockets.last(); }
    /// The peer says `json`; the adapter hands it to the receiver from the
    /// event loop.
    void say(const QString &json)
    {
        socket()->receiveText(json);
        QCoreApplication::processEvents();
    }
    // Writes each turn as id@stamp:text, for example "you-0@0:last words", so one comparison
    // covers all three.
    QStringList texts(const QList<Turn> &turns) const
    {
        QStringList out;
        for (const Turn &t : turns)
            out << QStringLiteral("%1@%2:%3").arg(t.id).arg(t.atMs).arg(t.text);
        return out;
    }

    Platform::Sim::FakeClock clock;
    Platform::Sim::SimWebSockets sockets;
    // The token's text is easy to search for, which lets a test prove that it stays out of the
    // log. The single key term is what the log counts as keyterms=1.
    SttToken answer{QStringLiteral("tok-secret-123"), 60, false, {QStringLiteral("Velto")}, {}, {}, {}};
    std::optional<APIError> failure;
    bool holdToken = false;
    int asks = 0;
    qint64 now = 0;
    QStringList log;
    std::shared_ptr<StreamState<QByteArray>> feed = std::make_shared<StreamState<QByteArray>>(INT_MAX);
    // Declared last so that it is destroyed first: its Deps point to the clock and the sockets
    // above.
    std::unique_ptr<LiveWords> words;
};

TEST_F(LiveWordsTest, StartAsksATokenOpensTheSocketAndStreamsTheFeed)
{
    feed->yield(QByteArray(3200, 'a')); // buffered while the token came
    start();
    ASSERT_EQ(sockets.count(), 1);
    EXPECT_EQ(words->state().kind, Kind::listening);
    const QUrl url = socket()->url();
    EXPECT_EQ(url.path(), "/v3/ws");
    QStringList names;
    for (const auto &item : QUrlQuery(url).queryItems())
        names << item.first;
    EXPECT_EQ(names, (QStringList{"speech_model", "sample_rate", "encoding", "min_turn_silence", "max_turn_silence",
                                  "keyterms_prompt", "token"}));
    EXPECT_EQ(QUrlQuery(url).queryItemValue("min_turn_silence"), "1000");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("max_turn_silence"), "2000");
    EXPECT_EQ(log, QStringList{"live open model=universal-3-5-pro keyterms=1"});

    feed->yield(QByteArray(3200, 'b'));
    // The chunk yielded before the start must come out first and whole, followed by the one
    // yielded while listening.
    ASSERT_TRUE(waitUntil([&] { return socket()->sentBinary().size() == 2; }));
    EXPECT_EQ(socket()->sentBinary(), (QList<QByteArray>{QByteArray(3200, 'a'), QByteArray(3200, 'b')}));

    // A second start, in any state but idle, changes nothing.
    start();
    // The second start returns before it asks for a token, so neither count moves.
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(sockets.count(), 1);
}

TEST_F(LiveWordsTest, EachFailedStartTurnsOffWithItsSentence)
{
    struct Row {
        std::optional<APIError> failure;
        bool onDevice;
        const char *reason;
    };
    // An unreachable service has its own sentence, while a server error and a refused session
    // share one. In the last row the token request succeeds, yet its on-device setting still rules
    // out a socket.
    const Row rows[] = {
        {APIError::transport(QStringLiteral("unreachable")), false, LiveWords::offlineText},
        {APIError::server(500, std::nullopt), false, LiveWords::failedText},
        {APIError::unauthorized(), false, LiveWords::failedText},
        {std::nullopt, true, LiveWords::settingsText},
    };
    for (const Row &r : rows) {
        // A LiveWords that is off ignores start(), so each row gets a new one.
        make(Turn::Who::you);
        failure = r.failure;
        answer.onDeviceOnly = r.onDevice;
        asks = 0;
        start();
        EXPECT_EQ(words->state(), LiveWords::State::off(QString::fromUtf8(r.reason))) << r.reason;
        EXPECT_EQ(words->offReason(), QString::fromUtf8(r.reason));
        start(); // off: changes nothing, asks nothing
        EXPECT_EQ(asks, 1);
        stop();
        EXPECT_EQ(words->state().kind, Kind::idle);
    }
    // Checked after all the rows: none of these failures got as far as creating a socket.
    EXPECT_EQ(sockets.count(), 0);
}

TEST_F(LiveWordsTest, KeyTermsAreFilteredCappedAndTrimmedToTheUrlLimit)
{
    QStringList terms;
    // Of every ten terms one is empty and one is 51 characters long, so 120 of the 150 can be
    // used. The first 100 of those are sent, ending with "t125". Capping before filtering would
    // leave just 80.
    for (int i = 0; i < 150; ++i)
        terms << (i % 10 == 0 ? QString() : i % 10 == 1 ? QString(51, 'x') : QStringLiteral("t%1").arg(i));
    answer.keyterms = terms;
    start();
    // The terms travel as a JSON array inside one percent-encoded query value, so they are decoded
    // twice: first the URL, then the JSON.
    const QStringList sent =
        QJsonDocument::fromJson(
            QUrlQuery(socket()->url()).queryItemValue("keyterms_prompt", QUrl::FullyDecoded).toUtf8())
            .toVariant()
            .toStringList();
    QStringList kept;
    for (const QString &t : terms)
        if (!t.isEmpty() && t.size() <= 50)
            kept << t;
    EXPECT_EQ(sent, kept.mid(0, 100));
    EXPECT_EQ(log.last(), "live open model=universal-3-5-pro keyterms=100");

    // Terms that can never fit leave the URL without any.
    make(Turn::Who::you);
    // Each of these letters takes six characters once percent-encoded, so a term takes 300 and the
    // hundred of them 30,000, far over the limit of 6000. One term alone fits. The check bounds
    // the URL's length and does not pin how many terms are left.
    answer.keyterms = QStringList(100, QString(50, QChar(0x00e9)));
    start();
    EXPECT_LE(socket()->url().toString(QUrl::FullyEncoded).size(), 6000);
    answer.keyterms = QStringList(1, QString(50, QChar(0x00e9))); // fits alone
    make(Turn::Who::you);
    start();
    EXPECT_TRUE(QUrlQuery(socket()->url()).hasQueryItem("keyterms_prompt"));
}

TEST_F(LiveWordsTest, TurnsAreStampedByTheirFirstWordsAndCommittedWhenTheyEnd)
{
    make(Turn::Who::other, QStringLiteral("Others"));
    start();
    now = 100;
    // Blank text must not start the turn's time. The stamp comes from the next message, at 200.
    say(turnJson(0, "  ", false)); // blank: no stamp yet
    now = 200;
    say(turnJson(0, "hello   there", false));
    EXPECT_TRUE(words->turns().isEmpty());
    // Runs of spaces are folded into one before the text is shown.
    EXPECT_EQ(words->partial(), "hello there");
    now = 300;
    say(turnJson(1, "and you", false)); // turn 1 begins before turn 0 ends
    // With two turns open, the partial text is that of the later one.
    EXPECT_EQ(words->partial(), "and you");
    now = 400;
    // The final text replaces the partial one, but the stamp stays at 200 where the first words
    // came, not 400 where the turn ended.
    say(turnJson(0, "Hello there.", true));
    EXPECT_EQ(texts(words->turns()), QStringList{R"(other("Others")-0@200:Hello there.)"});
    EXPECT_EQ(words->partial(), "and you");
    say(turnJson(0, "changed", true)); // committed: nothing changes
    // Neither a message of another type nor text that is not JSON may change the turns or turn the
    // live words off.
    say(R"({"type":"Begin"})");
    say("not json");
    EXPECT_EQ(texts(words->turns()), QStringList{R"(other("Others")-0@200:Hello there.)"});

    // Stop keeps the open turn as the last one, stamped with its first words.
    now = 900;
    stop();
    EXPECT_EQ(texts(words->turns()),
              (QStringList{R"(other("Others")-0@200:Hello there.)", R"(other("Others")-1@300:and you)"}));
    EXPECT_EQ(words->partial(), "");
    EXPECT_EQ(log.last(), "live close turns=2 state=listening");
}

// Each finished turn joins the list in turn order, whichever ends first.
TEST_F(LiveWordsTest, FinishedTurnsKeepTurnOrderWhicheverEndsFirst)
{
    make(Turn::Who::you);
    start();
    say(turnJson(0, "first", false));
    say(turnJson(1, "second", false));
    // Turn 2 arrives already finished, with no partial before it. The partial text then falls back
    // to the highest turn still open: the second, then the first, then nothing.
    say(turnJson(2, "third", true));
    EXPECT_EQ(words->partial(), "second");
    say(turnJson(1, "Second.", true));
    EXPECT_EQ(words->partial(), "first");
    say(turnJson(0, "First.", true));
    EXPECT_EQ(words->partial(), "");
    QStringList order;
    for (const Turn &turn : words->turns())
        order << turn.text;
    EXPECT_EQ(order, (QStringList{"First.", "Second.", "third"}));
}

TEST_F(LiveWordsTest, StopTerminatesWaitsOnTheClockClosesAndReadsAtMostOneMore)
{
    start();
    bool done = false;
    spawn([](LiveWords *w, bool *done) -> QCoro::Task<> {
        co_await w->stop();
        *done = true;
    }(words.get(), &done));
    // The socket may be destroyed once the stop is through with it. The QPointer turns null then,
    // which is why the checks below accept either a closed socket or none.
    QPointer<SimWebSocket> s = socket();
    // One pending sleep shows that the stop has reached its wait, so Terminate must be out and the
    // socket still open.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 1; }));
    EXPECT_EQ(s->sentTexts(), QStringList{R"({"type":"Terminate"})"});
    EXPECT_FALSE(s->closedWith());
    // The stop takes one more message after Terminate. The second one below arrives within the
    // wait too, yet must leave no turn.
    s->receiveText(turnJson(0, "last words", true));
    QCoreApplication::processEvents();
    s->receiveText(turnJson(1, "too late", true));
    QCoreApplication::processEvents();
    // The wait is 300 ms in all and a message does not cut it short: at 299 the stop is still
    // waiting, and one more millisecond lets it go.
    clock.advance(299ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(waitUntil([&] { return !s || s->closedWith(); }));
    if (s) {
        // 1000 is the WebSocket code for a normal closure.
        EXPECT_EQ(s->closedWith(), 1000);
    }
    EXPECT_EQ(texts(words->turns()), QStringList{"you-0@0:last words"});
    EXPECT_EQ(words->state().kind, Kind::idle);
    EXPECT_EQ(log.last(), "live close turns=1 state=listening");
}

// A stop from idle opens nothing and still writes its closing line, so each stop leaves one trace
// in the log.
TEST_F(LiveWordsTest, StopWithoutAStartLogsOneLine)
{
    stop();
    EXPECT_EQ(words->state().kind, Kind::idle);
    EXPECT_TRUE(words->turns().isEmpty());
    EXPECT_EQ(log, QStringList{"live close turns=0 state=idle"});
}

// An error message changes the state but does not end the reading: the socket stays open, and a
// turn that comes later is committed as usual.
TEST_F(LiveWordsTest, AnErrorMessageTurnsOffButTurnsStillArrive)
{
    start();
    say(R"({"error":"Model overloaded"})");
    EXPECT_EQ(words->state(), LiveWords::State::off(QString::fromUtf8(LiveWords::droppedText)));
    EXPECT_EQ(log.last(), "live error Model overloaded");
    say(turnJson(0, "still here", true));
    EXPECT_EQ(texts(words->turns()), QStringList{"you-0@0:still here"});
    stop();
    EXPECT_EQ(words->state().kind, Kind::idle);
    EXPECT_EQ(log.last(), "live close turns=1 state=off");
}

TEST_F(LiveWordsTest, ADroppedSocketTurnsOffAndTheLogKeepsTheTokenOut)
{
    start();
    // Unlike an error message, this ends the socket itself. The close code goes into the log line,
    // while the user's sentence stays the same.
    socket()->fail(Platform::WebSocketError::Kind::Dropped, 1011, 1);
    ASSERT_TRUE(waitUntil([&] { return words->state().kind == Kind::off; }));
    EXPECT_EQ(words->offReason(), QString::fromUtf8(LiveWords::droppedText));
    EXPECT_EQ(log.last(), "live drop The service closed the socket. closeCode=1011");
    for (const QString &line : log)
        EXPECT_FALSE(line.contains("tok-secret") || line.contains("ws://")) << line.toStdString();
}

TEST_F(LiveWordsTest, AFailedSendEndsOnlyTheSender)
{
    start();
    // The double records the first frame and reports failure, which ends the loop that sends. The
    // second frame is thus never tried. The state stays listening, because a failed send alone
    // does not turn live words off.
    socket()->sendResult = false;
    feed->yield(QByteArray(3200, 'a'));
    feed->yield(QByteArray(3200, 'b'));
    ASSERT_TRUE(waitUntil([&] { return socket()->sent().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(socket()->sent().size(), 1);
    EXPECT_EQ(words->state().kind, Kind::listening);
}

TEST_F(LiveWordsTest, AStopWhileTheTokenIsOnItsWayEndsThatStart)
{
    holdToken = true;
    start();
    EXPECT_EQ(words->state().kind, Kind::connecting);
    // This moves the fake clock while the token is still held, so the token source keeps looping
    // and the first start is still pending after the stop.
    stop();
    holdToken = false;
    // Wakes the token source for its last look. The token now reaches a start that has been
    // stopped, which must drop it without opening a socket or touching the state.
    clock.advance(10ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(sockets.count(), 0) << "no socket for a recording that ended";
    EXPECT_EQ(words->state().kind, Kind::idle);
    start();
    EXPECT_EQ(words->state().kind, Kind::listening) << "the next recording's live words start";
    EXPECT_EQ(sockets.count(), 1);
}

// Messages that come before anyone reads are kept in order, text and binary alike. A failure waits
// behind them and then stays: each later read reports it again, and sending returns false.
TEST(LiveSocketTest, QueuesMessagesAndReportsAFailureAfterThem)
{
    Platform::Sim::SimWebSockets sockets;
    LiveSocket socket(sockets.create());
    SimWebSocket *sim = sockets.last();
    sim->receiveText("one");
    sim->receiveBinary("two");
    sim->fail(Platform::WebSocketError::Kind::Offline);
    using K = LiveSocket::Received::Kind;
    auto next = [&]() -> QCoro::Task<LiveSocket::Received> { co_return co_await socket.next(); };
    EXPECT_EQ(runTask(next()).text, "one");
    EXPECT_EQ(runTask(next()).bytes, "two");
    EXPECT_EQ(runTask(next()).kind, K::Failed);
    EXPECT_EQ(runTask(next()).kind, K::Failed);
    EXPECT_FALSE(runTask(socket.sendText("x")));
}

TEST(LiveSocketTest, AFrameSentBeforeTheHandshakeEndsWaitsForItOrForTheFailure)
{
    Platform::Sim::SimWebSockets sockets;
    LiveSocket socket(sockets.create());
    std::optional<bool> sent;
    auto send = [](LiveSocket *s, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await s->sendBinary(QByteArray(3200, 'a'));
    };
    spawn(send(&socket, &sent));
    QCoreApplication::processEvents();
    // An empty optional means that the send is still suspended, which is different from a send
    // that came back false.
    EXPECT_FALSE(sent) << "not handed to a socket that is still connecting";
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:9")));
    ASSERT_TRUE(waitUntil([&] { return sent.has_value(); }));
    EXPECT_TRUE(*sent);
    EXPECT_EQ(sockets.last()->sentBinary(), QList<QByteArray>{QByteArray(3200, 'a')});

    // This socket is never opened, so the failure is what wakes the waiting send. It must answer
    // false and hand nothing to the socket.
    LiveSocket failing(sockets.create());
    sent.reset();
    spawn(send(&failing, &sent));
    sockets.last()->fail(Platform::WebSocketError::Kind::Offline);
    ASSERT_TRUE(waitUntil([&] { return sent.has_value(); }));
    EXPECT_FALSE(*sent);
    EXPECT_TRUE(sockets.last()->sent().isEmpty());
}

// Here the reader is suspended before anything arrives, the opposite of the queued case above.
TEST(LiveSocketTest, AWaitingReaderGetsTheMessageOrGoneWhenTheSocketGoes)
{
    Platform::Sim::SimWebSockets sockets;
    auto socket = std::make_unique<LiveSocket>(sockets.create());
    std::optional<LiveSocket::Received> got;
    auto read = [](LiveSocket *s, std::optional<LiveSocket::Received> *out) -> QCoro::Task<> {
        *out = co_await s->next();
    };
    spawn(read(socket.get(), &got));
    sockets.last()->receiveText("hi");
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->text, "hi");
    got.reset();
    spawn(read(socket.get(), &got));
    // Destroying the socket must resume the suspended reader with Gone; otherwise its coroutine
    // would wait forever.
    socket.reset();
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->kind, LiveSocket::Received::Kind::Gone);
}

} // namespace
