// Both sides of a recording, fed by the engine's doubles, stream to the
// stand-in's speech peer over loopback with tokens from its token route.
// Real time: a few tests only.

#include "CaptureStoreFixture.h"

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/WebSocket/WebSocket.h"
#include "SpeechPeer.h"
#include "StandinServer.h"

#include <QtNetwork/QTcpServer>

using namespace Velto;
using namespace Velto::Testing;
using Velto::Standin::SpeechPeer;
using Action = SpeechPeer::Action;
using Step = SpeechPeer::Step;

namespace {

// Adds a local HTTP service and a speech peer to the store fixture and points both of the store's
// LiveWords at them through the real HTTP and WebSocket transports. The clock handed over is the
// system's, so every wait in here costs real time.
class LiveWordsLoopback : public StoreFixture {
protected:
    void SetUp() override
    {
        // The order matters: the peer's token check looks into `dictation`, and wordsFrom() reads
        // both the service's base URL and the peer's URL, so the two servers must be listening
        // before it runs.
        ASSERT_NE(http.start(), 0);
        dictation = Standin::installDictation(http, Standin::bearerToken("session"));
        dictation->addWord(QStringLiteral("Velto"));
        peer = std::make_unique<SpeechPeer>([this](const QString &t) { return dictation->isSpeechToken(t); });
        ASSERT_NE(peer->start(), 0);
        wordsFrom(http.baseUrl());
    }

    /// Both sides' live words take their speech tokens from `service`.
    void wordsFrom(const QUrl &service)
    {
        // Both sides get the same Deps, so their log lines land in one list. That is why the tests
        // below expect two of each line.
        LiveWords::Deps deps;
        deps.token = LiveWords::tokenFrom(
            APIClient(Backend::BaseUrls::at(service), &transport, nullptr).withToken(QStringLiteral("session")));
        deps.sockets = &sockets;
        deps.clock = &realClock;
        deps.speechBase = peer->url();
        deps.log = [this](const QString &line) { liveLog << line; };
        store->words()->setDeps(deps);
        store->othersWords()->setDeps(deps);
    }

    /// About `chunks` of the 16 kHz feed on each side.
    void speak(int micChunks, int otherChunks)
    {
        // Multiplying before dividing keeps the half: 10 chunks give 25 pushes, 4 give 10, and 3
        // would give 7. The system side takes twice the floats per push because its buffers carry
        // two channels.
        for (int i = 0; i < micChunks * 5 / 2; ++i)
            mic.pushFloats(std::vector<float>(2048, 0.25f));
        for (int i = 0; i < otherChunks * 5 / 2; ++i)
            system.latest()->deliverFloats(std::vector<float>(4096, 0.25f));
    }
    // Null until connection `i` has come in. The pointer goes into the peer's own list, so use it
    // while no new connection can arrive.
    const SpeechPeer::Record *connection(int i) const
    {
        return peer->connections().size() > i ? &peer->connections()[i] : nullptr;
    }

    Standin::StandinServer http;
    std::shared_ptr<Standin::DictationService> dictation;
    // Declared after `dictation`, which its token check reads, so it is destroyed first.
    std::unique_ptr<SpeechPeer> peer;
    Platform::QtHttpTransport transport;
    Platform::SystemWebSockets sockets;
    Platform::SystemClock realClock;
    QStringList liveLog;
};

TEST_F(LiveWordsLoopback, TurnsOfBothSidesReachTheMergedListAndADropTurnsTheSidesOff)
{
    // Each connection plays this script for itself: a greeting, one finished turn at its second
    // frame, and a cut at its seventh. Two sides therefore yield two turns and two drops.
    peer->setScript({Step::onConnect({Action::text(SpeechPeer::begin())}),
                     Step::onFrame(2, {Action::text(SpeechPeer::turn(0, "Hello from here.", true, true))}),
                     Step::onFrame(7, {Action::drop()})});
    start();
    ASSERT_TRUE(store->tapRunning());
    ASSERT_TRUE(waitUntil([&] { return peer->connections().size() == 2; }));
    speak(10, 4);

    // Describes what the peer received and what was logged. It is streamed into the assertion
    // below, so it runs when the wait has failed.
    const auto heard = [&] {
        QStringList out;
        for (const SpeechPeer::Record &r : peer->connections())
            out << QStringLiteral("%1 frames, %2 texts").arg(r.frames.size()).arg(r.texts.size());
        return (out + liveLog).join(QStringLiteral("; ")).toStdString();
    };
    ASSERT_TRUE(waitUntil([&] { return store->turns().size() == 2; }, std::chrono::seconds(10))) << heard();
    const QList<Turn> turns = store->turns();
    QStringList ids;
    for (const Turn &t : turns) {
        ids << t.id;
        EXPECT_EQ(t.text, "Hello from here.");
        EXPECT_GE(t.atMs, 0);
        EXPECT_LE(t.atMs, store->elapsedMs()) << "stamped in recording time";
    }
    // Which side's turn arrives first is not fixed, so the ids are sorted before they are
    // compared; "other" sorts ahead of "you".
    ids.sort();
    EXPECT_EQ(ids, (QStringList{R"(other("Others")-0)", "you-0"}));

    // The writer keeps the two sides paired, so both reach the dropping frame.
    for (LiveWords *side : {store->words(), store->othersWords()}) {
        ASSERT_TRUE(
            waitUntil([&] { return side->state().kind == LiveWords::State::Kind::off; }, std::chrono::seconds(10)));
        EXPECT_EQ(side->offReason(), "Live words dropped. The note still gets everything.");
    }
    EXPECT_EQ(store->state(), CaptureStore::State::recording) << "the recording goes on";
    EXPECT_EQ(store->turns().size(), 2) << "what came before the drop stays";

    for (int i = 0; i < 2; ++i) {
        const SpeechPeer::Record *r = connection(i);
        // No null check is needed here, since the test has already waited for both connections.
        EXPECT_FALSE(r->refused);
        QStringList names;
        for (const auto &item : r->query)
            names << item.first;
        // Compares names and order alike, so adding, dropping or moving a query item fails here.
        EXPECT_EQ(names, (QStringList{"speech_model", "sample_rate", "encoding", "min_turn_silence", "max_turn_silence",
                                      "keyterms_prompt", "token"}));
        EXPECT_EQ(r->item("keyterms_prompt"), R"(["Velto"])");
        for (const QByteArray &f : r->frames)
            EXPECT_EQ(f.size(), 3200);
    }
    EXPECT_NE(connection(0)->item("token"), connection(1)->item("token")) << "a fresh token per side";

    audio();
    stop();
    EXPECT_EQ(store->words()->state().kind, LiveWords::State::Kind::idle);
    // The socket's URL carries the token in its query, so a logged URL would leak it just as the
    // bare token would.
    for (const QString &line : liveLog)
        EXPECT_FALSE(line.contains("standin-stt-") || line.contains("ws://")) << line.toStdString();
    EXPECT_EQ(liveLog.filter("live drop ").size(), 2);
    // The closing line reports the state from before the stop, hence "off" although the state is
    // idle by now.
    EXPECT_EQ(liveLog.filter("live close turns=1 state=off").size(), 2);
}

TEST_F(LiveWordsLoopback, TokenRouteFailuresTurnLiveWordsOffAndTheRecordingGoesOn)
{
    struct Row {
        std::function<void()> script;
        const char *reason;
    };
    const Row rows[] = {
        {[&] {
             // Each side asks for a token of its own, so one failing reply is queued per side.
             // With a single one the second side would connect.
             for (int side = 0; side < 2; ++side)
                 http.once("POST", "/v1/operator/stt-token", Standin::Reply::raw(500, "{}"));
         },
         LiveWords::failedText},
        {[&] {
             dictation->setSettings(QJsonObject{{"onDeviceOnly", true}});
         },
         LiveWords::settingsText},
    };
    // The same store records once per row, so this also shows that a new start replaces the reason
    // left by the last one. The reasons are read before stop().
    for (const Row &r : rows) {
        r.script();
        runTask(store->start(QStringLiteral("Call"), std::nullopt, std::nullopt));
        EXPECT_EQ(store->words()->offReason(), QString::fromUtf8(r.reason));
        EXPECT_EQ(store->othersWords()->offReason(), QString::fromUtf8(r.reason));
        EXPECT_EQ(store->state(), CaptureStore::State::recording);
        audio();
        stop();
    }
    // In both rows the start ended at the token, before any socket was opened.
    EXPECT_TRUE(peer->connections().isEmpty());

    // An unreachable service: the offline sentence.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. Once the probe is closed
    // nothing answers there, so the token request fails in transport and not with an HTTP status.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QUrl gone(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    probe.close();
    wordsFrom(gone);
    runTask(store->start(QStringLiteral("Call"), std::nullopt, std::nullopt));
    EXPECT_EQ(store->words()->offReason(), QString::fromUtf8(LiveWords::offlineText));
    audio();
    stop();
}

} // namespace
