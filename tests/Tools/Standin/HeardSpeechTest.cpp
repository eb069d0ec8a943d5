// The speech peer hearing for real: espeak-ng phrases go through the
// dictation's cloud stream to the unscripted peer, which recognises them
// with the app's own on-device recogniser.

#include "DictationService.h"
#include "Hearing.h"
#include "SpeechPeer.h"
#include "Support/Spoken.h"
#include "StandinServer.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Platform/Clock.h"
#include "Platform/WebSocket/WebSocket.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>

#include <climits>

using namespace Velto;
using namespace Velto::Cloud;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

class HeardSpeechTest : public ::testing::Test {
protected:
    // The static pointer outlives each fixture, so the recogniser is let go here, after the
    // suite's last test, and not at static destruction.
    static void TearDownTestSuite() { hearing.reset(); }
    void SetUp() override
    {
        QString why;
        // Kept in a static, so later tests reuse the one already found; after a null answer the
        // next test asks again.
        if (!hearing)
            hearing = Standin::Hearing::installed(&why);
        if (!hearing)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        ASSERT_NE(http.start(), 0);
        dictation = Standin::installDictation(http, Standin::bearerToken("session"));
        // The peer asks the dictation service whether a token is one of its own, so the token must
        // be fetched from this same service. dictation is declared before peer and therefore
        // outlives it.
        peer = std::make_unique<Standin::SpeechPeer>([this](const QString &t) { return dictation->isSpeechToken(t); });
        peer->hearWith(hearing);
        ASSERT_NE(peer->start(), 0);
        QObject::connect(peer.get(), &Standin::SpeechPeer::textSent, peer.get(),
                         [this](int, const QString &text) { sent << QJsonDocument::fromJson(text.toUtf8()).object(); });
        QNetworkRequest request(http.baseUrl().resolved(QUrl("/v1/operator/stt-token")));
        request.setRawHeader("Authorization", "Bearer session");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray("{}")));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        token = QJsonDocument::fromJson(reply->readAll()).object().value("token").toString();
        ASSERT_FALSE(token.isEmpty());
        stream = std::make_unique<CloudStream>(sockets, clock, peer->url(), [](const QString &) {});
        // Taken before start(), so the test already holds the live text when the first words can
        // arrive.
        live = std::make_unique<Stream<QString>>(stream->takeLiveText());
        // The stream reads from the same shared state that feed() yields into and release()
        // finishes.
        stream->start(token, "en", {}, {}, Stream<QByteArray>(mic));
    }

    // ASSERT macros need a void function, so an empty phrase is only recorded as a failure here;
    // stopping the test is left to the caller.
    std::vector<float> say(const QString &said)
    {
        std::vector<float> samples = spoken(said);
        if (samples.empty())
            ADD_FAILURE() << "espeak-ng is not installed";
        return samples;
    }
    /// The audio in the microphone's 100 ms frames.
    void feed(const std::vector<float> &samples)
    {
        const QByteArray pcm = pcm16(samples);
        // 3200 bytes are 1600 samples of 16 bits, which is 100 ms at 16 kHz. mid() clips at the
        // end, so the last frame may be shorter. The frames are queued at once, not at speaking
        // pace.
        for (qsizetype at = 0; at < pcm.size(); at += 3200)
            mic->yield(pcm.mid(at, 3200));
    }
    /// Waits for live words (the first socket loads the models), then ends
    /// the turn as a key-up does.
    CloudResult release()
    {
        EXPECT_TRUE(waitUntil(
            [&] {
                // Each poll drains what has queued. heardLive latches, so a single text that isn't
                // empty is enough, even if empty ones follow it.
                while (auto t = live->tryNext())
                    heardLive = heardLive || !t->isEmpty();
                return heardLive;
            },
            60s))
            << "live words while speaking";
        // The audio is closed before the turn is ended, so no frame can follow the end.
        mic->finish();
        return runTask(stream->endTurn(), 20s);
    }
    // Picks "Turn" messages by their end_of_turn flag, in arrival order: false gives the partials,
    // true the ended turns. Messages of other types are left out.
    QList<QJsonObject> turns(bool final) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &m : sent)
            if (m.value("type") == "Turn" && m.value("end_of_turn").toBool() == final)
                out << m;
        return out;
    }

    static inline std::shared_ptr<Standin::Hearing> hearing;
    Standin::StandinServer http;
    std::shared_ptr<Standin::DictationService> dictation;
    std::unique_ptr<Standin::SpeechPeer> peer;
    QNetworkAccessManager network;
    QString token;
    // clock and sockets are handed to the stream, so they stand before it here and are destroyed
    // after it.
    Platform::SystemClock clock;
    Platform::SystemWebSockets sockets;
    // feed() queues whole phrases in one go, so the limit is set far above the number of frames a
    // test makes.
    std::shared_ptr<StreamState<QByteArray>> mic = std::make_shared<StreamState<QByteArray>>(INT_MAX);
    std::unique_ptr<CloudStream> stream;
    std::unique_ptr<Stream<QString>> live;
    bool heardLive = false;
    QList<QJsonObject> sent;
};

TEST_F(HeardSpeechTest, TheCloudPassGetsTheWordsSaid)
{
    const std::vector<float> phrase = say("please send the report by friday");
    ASSERT_FALSE(phrase.empty());
    // The silence goes onto a copy, because the length of phrase alone is the measure for the word
    // times below.
    std::vector<float> audio = phrase;
    const std::vector<float> after = quiet(0.5);
    audio.insert(audio.end(), after.begin(), after.end());
    feed(audio);
    // Until the peer has heard the phrase through: the app gives a turn's end
    // two seconds, which a loaded machine's recogniser can spend on the audio
    // it has not reached yet.
    ASSERT_TRUE(waitUntil(
        [&] { return turns(false).size() > 0 && turns(false).last()["transcript"].toString().contains("friday"); },
        60s))
        << "the partials reach the phrase's last word";
    const CloudResult result = release();

    ASSERT_TRUE(result.is<CloudResult::Final>());
    EXPECT_TRUE(plainWords(result.as<CloudResult::Final>()->text).contains("send the report by friday"))
        << result.as<CloudResult::Final>()->text.toStdString();
    // Partials as a streaming service sends them, then the formatted final.
    ASSERT_FALSE(turns(false).isEmpty());
    for (const QJsonObject &partial : turns(false)) {
        const QString text = partial.value("transcript").toString();
        EXPECT_EQ(text, text.toLower());
        EXPECT_FALSE(text.contains('.')) << text.toStdString();
        EXPECT_FALSE(partial.value("turn_is_formatted").toBool());
    }
    ASSERT_EQ(turns(true).size(), 1);
    const QJsonObject final = turns(true).first();
    EXPECT_TRUE(final.value("turn_is_formatted").toBool());
    EXPECT_EQ(final.value("turn_order").toInt(), 0);
    // Word times within the speech, in order, each word final.
    const QJsonArray words = final.value("words").toArray();
    ASSERT_GE(words.size(), 5);
    // 16 samples make a millisecond at 16 kHz: a phrase of 32000 samples lasts 2000 ms, and its
    // words may end at 2100 at the latest.
    const qint64 spokenMs = qint64(phrase.size()) / 16;
    qint64 before = 0;
    for (const QJsonValue &w : words) {
        const qint64 start = w["start"].toInteger(), end = w["end"].toInteger();
        // Compared with the previous word's start, not its end, so neighbouring words may touch or
        // overlap.
        EXPECT_GE(start, before);
        EXPECT_GE(end, start);
        EXPECT_LE(end, spokenMs + 100);
        EXPECT_TRUE(w["word_is_final"].toBool());
        before = start;
    }
    // The last word has to end in the second half of the phrase, which rules out times that are
    // all zero or bunched at the beginning.
    EXPECT_GT(words.last()["end"].toInteger(), spokenMs / 2);
}

// A pause longer than the dictation's max_turn_silence (2 s) ends the first
// turn where the speech does; the second turn's times run on the socket's
// clock, after the pause.
TEST_F(HeardSpeechTest, APauseEndsATurn)
{
    const std::vector<float> first = say("we moved the meeting to tuesday");
    const std::vector<float> second = say("please send the report by friday");
    ASSERT_FALSE(first.empty());
    std::vector<float> audio = first;
    // 600 ms beyond the two-second limit, so the silence alone has to end the turn; release() has
    // not been called yet.
    const std::vector<float> pause = quiet(2.6);
    audio.insert(audio.end(), pause.begin(), pause.end());
    feed(audio);
    ASSERT_TRUE(waitUntil([&] { return turns(true).size() == 1; }, 60s)) << "the pause ends the first turn";
    // The second phrase, until its words show, as a speaker who goes on.
    feed(second);
    // Partials of the first turn are still in sent, so a non-empty list is not enough: the newest
    // one must belong to turn 1.
    ASSERT_TRUE(waitUntil([&] { return turns(false).size() > 0 && turns(false).last()["turn_order"] == 1; }, 30s));
    feed(quiet(0.4));
    const CloudResult result = release();

    const QList<QJsonObject> finals = turns(true);
    ASSERT_EQ(finals.size(), 2);
    EXPECT_EQ(finals[0].value("turn_order").toInt(), 0);
    EXPECT_EQ(finals[1].value("turn_order").toInt(), 1);
    EXPECT_TRUE(plainWords(finals[0].value("transcript").toString()).contains("tuesday"));
    EXPECT_TRUE(plainWords(finals[1].value("transcript").toString()).contains("send the report"));
    const qint64 firstMs = qint64(first.size()) / 16;
    // The words end with the speech, give or take 100 ms; the pause that closed the turn must not
    // stretch the last one.
    EXPECT_LE(finals[0].value("words").toArray().last()["end"].toInteger(), firstMs + 100);
    // The second phrase begins 2600 ms after the first ends, less 100 ms of slack. After a first
    // phrase of 2000 ms its first word may start at 4500 at the earliest; times counted anew for
    // each turn would fall far below that.
    EXPECT_GE(finals[1].value("words").toArray().first()["start"].toInteger(), firstMs + 2500);
    ASSERT_TRUE(result.is<CloudResult::Final>());
    // The stream's result spans both turns, in the order they were spoken.
    const QString both = plainWords(result.as<CloudResult::Final>()->text);
    EXPECT_LT(both.indexOf("tuesday"), both.indexOf("report")) << both.toStdString();
}

// The second hearing answers with the words of the audio it is sent.
TEST_F(HeardSpeechTest, TheSecondHearingGetsTheWordsSaid)
{
    // SetUp gives the recogniser to the socket peer only, so the HTTP service gets it here. The
    // stream that SetUp opened is not fed in this test.
    dictation->hearWith(hearing);
    std::vector<float> audio = say("we moved the meeting to tuesday");
    ASSERT_FALSE(audio.empty());
    const std::vector<float> after = quiet(0.3);
    audio.insert(audio.end(), after.begin(), after.end());
    const QJsonObject body{{"audio", QString::fromLatin1(pcm16(audio).toBase64())},
                           {"languages", QJsonArray{"en"}},
                           {"keyterms", QJsonArray{}}};
    QNetworkRequest request(http.baseUrl().resolved(QUrl("/v1/operator/dictation-transcribe")));
    request.setRawHeader("Authorization", "Bearer session");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> heard(network.post(request, QJsonDocument(body).toJson()));
    ASSERT_TRUE(waitUntil([&] { return heard->isFinished(); }, 60s));

    EXPECT_EQ(heard->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject answer = QJsonDocument::fromJson(heard->readAll()).object();
    EXPECT_TRUE(plainWords(answer.value("text").toString()).contains("meeting to tuesday"))
        << QJsonDocument(answer).toJson().toStdString();
}

} // namespace
