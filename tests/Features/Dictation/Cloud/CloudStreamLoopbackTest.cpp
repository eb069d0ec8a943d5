// The stream against the stand-in's speech peer over loopback, with a
// token minted by the stand-in's HTTP routes. Real time: a few tests only.

#include "DictationService.h"
#include "SpeechPeer.h"
#include "StandinServer.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Platform/Clock.h"
#include "Platform/WebSocket/WebSocket.h"
#include "Support/RunTask.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

#include <climits>

using namespace Velto;
using namespace Velto::Cloud;
using Velto::Standin::SpeechPeer;
using Action = SpeechPeer::Action;
using Step = SpeechPeer::Step;

namespace {

// A 3200-byte frame that tells its number twice: frame 7 is "0007" followed by 3196 bytes of value
// 7. Comparing whole frames therefore catches loss, reordering and damage.
QByteArray loopFrame(int n)
{
    QByteArray b(3200, char(n));
    b.replace(0, 4, QByteArray::number(n).rightJustified(4, '0'));
    return b;
}

// Joins the real stream to two local servers: http mints the token, and peer asks dictation
// whether a token presented to it is valid. The stream is declared last and so destroyed first,
// while the sockets, clock and log it refers to still exist.
class CloudStreamLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the HTTP server must be listening with its routes installed before
        // mintToken() posts to it. A failed assertion in SetUp() keeps the test body from running.
        ASSERT_NE(http.start(), 0);
        dictation = Standin::installDictation(http, Standin::bearerToken("session"));
        peer = std::make_unique<SpeechPeer>([this](const QString &t) { return dictation->isSpeechToken(t); });
        ASSERT_NE(peer->start(), 0);
        token = mintToken();
        ASSERT_FALSE(token.isEmpty());
    }

    // Posts with the same "session" bearer that the routes were installed with. A timeout, a body
    // that is not JSON or a missing "token" field all give an empty string, which SetUp() rejects.
    QString mintToken()
    {
        QNetworkRequest request(http.baseUrl().resolved(QUrl("/v1/operator/stt-token")));
        request.setRawHeader("Authorization", "Bearer session");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray("{}")));
        if (!Testing::waitUntil([&] { return reply->isFinished(); }))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object().value("token").toString();
    }

    // An empty base means the peer's own address. The log callback captures the fixture, so lines
    // from successive streams land in the same list unless a test clears it.
    void makeStream(QUrl base = {})
    {
        stream = std::make_unique<CloudStream>(sockets, clock, base.isEmpty() ? peer->url() : base,
                                               [this](const QString &l) { log << l; });
    }

    /// Starts with five frames of pre-roll already waiting.
    void start(const QStringList &codes = {}, const QString &withToken = {})
    {
        // A test that needs the live text or another address has already made its stream; that one
        // is kept.
        if (!stream)
            makeStream();
        // Yielded before stream->start(), so the frames are already queued when the stream first
        // reads the microphone.
        for (int i = 1; i <= 5; ++i)
            mic->yield(loopFrame(i));
        stream->start(withToken.isEmpty() ? token : withToken, "en", codes, {"Velto"}, Stream<QByteArray>(mic));
    }
    void feed(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            mic->yield(loopFrame(i));
    }
    // Runs in real time, with 10 s as the limit for the whole end of turn.
    CloudResult endTurn() { return Testing::runTask(stream->endTurn(), std::chrono::seconds(10)); }
    // Needs at least one connection, since QList::last() must not be called on an empty list.
    const SpeechPeer::Record &last() const { return peer->connections().last(); }

    Standin::StandinServer http;
    std::shared_ptr<Standin::DictationService> dictation;
    std::unique_ptr<SpeechPeer> peer;
    QNetworkAccessManager network;
    QString token;
    Platform::SystemClock clock;
    Platform::SystemWebSockets sockets;
    QStringList log;
    std::shared_ptr<StreamState<QByteArray>> mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
    std::unique_ptr<CloudStream> stream;
};

TEST_F(CloudStreamLoopbackTest, AWholeTurn)
{
    // The script plays the service: "Begin" on connecting, a partial at the eighth frame, the
    // formatted turn in answer to the forced endpoint, and the termination in answer to the
    // terminate message.
    peer->setScript(
        {Step::onConnect({Action::text(SpeechPeer::begin())}),
         Step::onFrame(8, {Action::text(SpeechPeer::turn(0, "hello velto", false, false))}),
         Step::onText(forceEndpointMessage(), {Action::text(SpeechPeer::turn(0, "Hello, Velto.", true, true))}),
         Step::onText(terminateMessage(), {Action::text(SpeechPeer::termination())})});
    start();
    feed(6, 10);
    // Ten frames are the 5 of pre-roll plus 6 to 10, so the script has passed its step at frame 8
    // before the microphone ends. The isEmpty() test comes first because last() needs a
    // connection.
    ASSERT_TRUE(Testing::waitUntil([&] { return !peer->connections().isEmpty() && last().frames.size() == 10; }));
    mic->finish();
    const CloudResult result = endTurn();
    EXPECT_EQ(result, CloudResult(CloudResult::Final{"Hello, Velto.", {{"Hello,", 0, 250}, {"Velto.", 300, 550}}}));
    // The peer hears of the close over its own socket, so its record is read only once it is
    // marked as ended.
    ASSERT_TRUE(Testing::waitUntil([&] { return last().ended; }));

    const SpeechPeer::Record &r = last();
    EXPECT_EQ(r.path, "/v3/ws");
    EXPECT_EQ(r.item("token"), token);
    EXPECT_EQ(r.item("speech_model"), "universal-3-5-pro");
    EXPECT_EQ(r.item("min_turn_silence"), "1000");
    EXPECT_EQ(r.item("keyterms_prompt"), R"(["Velto"])");
    // No codes were given to start(), so the parameter must be absent from the request, not
    // present and empty.
    EXPECT_FALSE(r.item("language_codes"));
    QList<QByteArray> expected;
    for (int i = 1; i <= 10; ++i)
        expected << loopFrame(i);
    EXPECT_EQ(r.frames, expected); // pre-roll first, in order, byte for byte
    EXPECT_EQ(r.texts, (QStringList{forceEndpointMessage(), terminateMessage()}));
    EXPECT_EQ(r.closeCode, 1000);
    EXPECT_EQ(log.last(), "cloud close turns=1 formatted=true complete=true terminated=true");
    // Neither the token nor a socket address may appear in a log line.
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(token) || line.contains("ws://")) << line.toStdString();
}

// Unscripted, the peer acts as the service does for hand runs: it speaks a
// sentence in turns as audio arrives and ends the turn on ForceEndpoint.
TEST_F(CloudStreamLoopbackTest, TheHandRunPeer)
{
    // Made here and not by start(), because the live text is taken from the stream before it
    // starts.
    makeStream();
    auto live = stream->takeLiveText();
    start();
    feed(6, 20);
    QStringList texts;
    // The predicate drains the live stream as it polls, collecting the partials across calls.
    // Twenty frames, 5 of pre-roll and 15 fed, are expected to give four partials; a fifth read in
    // the same pass would skip past the size of 4 and fail the wait.
    ASSERT_TRUE(Testing::waitUntil([&] {
        while (auto t = live.tryNext())
            texts << *t;
        return texts.size() == 4;
    }));
    EXPECT_EQ(texts, (QStringList{"the", "the stand-in", "the stand-in heard", "the stand-in heard every"}));
    mic->finish();
    const CloudResult result = endTurn();
    ASSERT_TRUE(result.is<CloudResult::Final>());
    EXPECT_EQ(result.as<CloudResult::Final>()->text, "The stand-in heard every.");
    EXPECT_EQ(log.last(), "cloud close turns=1 formatted=true complete=true terminated=true");
}

TEST_F(CloudStreamLoopbackTest, ALateBegin)
{
    // "Begin" comes 300 ms after connecting. Frames 1 to 7 are produced before the stream opens
    // and 8 and 9 after it, and all nine must arrive in order without a gap where the two groups
    // meet.
    peer->setScript({Step::after(300, {Action::text(SpeechPeer::begin())}),
                     Step::onText(forceEndpointMessage(), {Action::text(SpeechPeer::turn(0, "Late.", true, true))}),
                     Step::onText(terminateMessage(), {Action::text(SpeechPeer::termination())})});
    start();
    feed(6, 7);
    ASSERT_TRUE(Testing::waitUntil([&] { return stream->isOpen(); }));
    feed(8, 9);
    mic->finish();
    EXPECT_EQ(endTurn(), CloudResult(CloudResult::Final{"Late.", {{"Late.", 0, 250}}}));
    // Leaves 50 ms of slack below the scripted 300 ms.
    EXPECT_GE(*stream->openedMs(), 250);
    QList<QByteArray> expected;
    for (int i = 1; i <= 9; ++i)
        expected << loopFrame(i);
    EXPECT_EQ(last().frames, expected);
}

TEST_F(CloudStreamLoopbackTest, NoBegin)
{
    // The connection is accepted but "Begin" never comes, so endTurn() has to give up by itself,
    // and no audio may have left.
    peer->setScript({Step::onConnect({})});
    start();
    mic->finish();
    EXPECT_EQ(endTurn(), CloudResult(CloudResult::Failed{CloudFailure::Timeout{}}));
    EXPECT_EQ(log.last(), "cloud timeout before open");
    ASSERT_TRUE(Testing::waitUntil([&] { return last().ended; }));
    EXPECT_TRUE(last().frames.isEmpty());
}

TEST_F(CloudStreamLoopbackTest, FailuresWithTheirResultAndLogLine)
{
    // One way for an open stream to fail, with the failure it must report and the log line it must
    // write.
    struct Case {
        const char *name;
        QList<Step> script;
        CloudFailure failure;
        QString line;
    };
    // An error message gives its own text as the reason. A connection cut without a close code
    // counts as offline, while a close with 4001 becomes a drop named after the code. The last two
    // strike at frame 6, the single frame fed after the five of pre-roll.
    const QList<Case> cases{
        {"service error",
         {Step::onConnect({Action::text(SpeechPeer::begin()), Action::text(R"({"error":"Invalid audio"})")})},
         CloudFailure::Dropped{"Invalid audio"},
         "cloud drop error=Invalid audio"},
        {"abrupt drop",
         {Step::onConnect({Action::text(SpeechPeer::begin())}), Step::onFrame(6, {Action::drop()})},
         CloudFailure::Offline{},
         "cloud drop offline closeCode=0 open=true"},
        {"close with a code",
         {Step::onConnect({Action::text(SpeechPeer::begin())}), Step::onFrame(6, {Action::close(4001)})},
         CloudFailure::Dropped{"4001"},
         R"(cloud drop dropped("4001") closeCode=4001 open=true)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // start() builds a stream only when there is none, so the old one must go. The microphone
        // is replaced too, because the previous round finished it.
        stream.reset();
        mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
        peer->setScript(c.script);
        start();
        feed(6, 6);
        // Waits for failure() and not isFinished(), since a stream that has opened stays
        // unfinished until endTurn().
        ASSERT_TRUE(Testing::waitUntil([&] { return stream->failure().has_value(); }));
        mic->finish();
        EXPECT_EQ(endTurn(), CloudResult(CloudResult::Failed{c.failure}));
        EXPECT_TRUE(log.contains(c.line)) << log.join("\n").toStdString();
        EXPECT_TRUE(last().texts.isEmpty()); // no ForceEndpoint, no Terminate
    }
}

TEST_F(CloudStreamLoopbackTest, RetryWithoutLanguageCodes)
{
    // The peer turns down a handshake that carries language codes, so the stream has to connect a
    // second time without them to get its "Begin".
    peer->setRefuseLanguageCodes(true);
    peer->setScript({Step::onConnect({Action::text(SpeechPeer::begin())}),
                     Step::onText(forceEndpointMessage(), {Action::text(SpeechPeer::turn(0, "Retried.", true, true))}),
                     Step::onText(terminateMessage(), {Action::text(SpeechPeer::termination())})});
    start({"en", "hi"});
    ASSERT_TRUE(Testing::waitUntil([&] { return stream->isOpen(); }));
    mic->finish();
    EXPECT_EQ(endTurn(), CloudResult(CloudResult::Final{"Retried.", {{"Retried.", 0, 250}}}));
    ASSERT_EQ(peer->connections().size(), 2);
    EXPECT_TRUE(peer->connections()[0].refused);
    EXPECT_EQ(peer->connections()[0].item("language_codes"), R"(["en","hi"])");
    EXPECT_FALSE(peer->connections()[1].item("language_codes"));
    EXPECT_EQ(peer->connections()[1].item("token"), token);
    EXPECT_EQ(peer->connections()[1].frames.size(), 5); // the held pre-roll went to the new socket
    ASSERT_GE(log.size(), 3);
    // log[0] belongs to the opening. The refusal shows as 403 with closeCode=0, because no
    // WebSocket was established that could have been closed.
    EXPECT_EQ(log[1], R"(cloud drop dropped("403") closeCode=0 open=false)");
    EXPECT_EQ(log[2], "cloud retry without language_codes=en+hi");
}

TEST_F(CloudStreamLoopbackTest, ARefusedHandshakeIsNotOffline)
{
    start({}, "standin-stt-expired");
    ASSERT_TRUE(Testing::waitUntil([&] { return stream->isFinished(); }));
    EXPECT_EQ(stream->failure(), CloudFailure(CloudFailure::Dropped{"401"}));
    EXPECT_EQ(log.last(), R"(cloud drop dropped("401") closeCode=0 open=false)");
    EXPECT_TRUE(last().refused);
    mic->finish();
    EXPECT_EQ(endTurn(), CloudResult(CloudResult::Failed{*stream->failure()}));
    EXPECT_FALSE(log.join('\n').contains("standin-stt-expired"));
}

TEST_F(CloudStreamLoopbackTest, AClosedPortIsOffline)
{
    // Listening on port 0 makes the system choose a free port. The number is read before close(),
    // since serverPort() gives 0 once the server stops listening; after that, nothing there
    // answers the stream.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    QUrl closed("ws://127.0.0.1");
    closed.setPort(probe.serverPort());
    probe.close();
    makeStream(closed);
    start();
    ASSERT_TRUE(Testing::waitUntil([&] { return stream->isFinished(); }));
    EXPECT_EQ(stream->failure(), CloudFailure(CloudFailure::Offline{}));
    EXPECT_EQ(log.last(), "cloud drop offline closeCode=0 open=false");
    mic->finish();
    EXPECT_EQ(endTurn(), CloudResult(CloudResult::Failed{CloudFailure::Offline{}}));
}

} // namespace
