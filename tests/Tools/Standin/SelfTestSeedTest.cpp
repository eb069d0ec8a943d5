// What the stand-in hears while the dictation self-test runs: each socket
// that brings speech is the script's next sentence, final on the client's
// end of turn; a socket of silence hears nothing and takes no sentence.

#include "SelfTestSeed.h"
#include "SpeechPeer.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

using Velto::Standin::SelfTestSeed;

namespace {

// 100 ms of 16 kHz 16-bit PCM at `amplitude` (0: silence).
QByteArray frameOf(qint16 amplitude)
{
    QByteArray pcm(3200, Qt::Uninitialized);
    for (int i = 0; i < 1600; ++i)
        qToLittleEndian<qint16>(i % 2 ? amplitude : qint16(-amplitude), pcm.data() + 2 * i);
    return pcm;
}

QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

const QString forceEndpoint = QStringLiteral(R"({"type":"ForceEndpoint"})");
const QString terminate = QStringLiteral(R"({"type":"Terminate"})");

// One dictation on socket `socket`: frames at `amplitude`, then the end of
// turn; the transcript of its final turn.
QString dictate(SelfTestSeed &seed, int socket, qint16 amplitude)
{
    for (int i = 0; i < 10; ++i)
        seed.frame(socket, frameOf(amplitude));
    const SelfTestSeed::Answer end = seed.text(socket, forceEndpoint);
    EXPECT_EQ(end.texts.size(), 1); // a socket without speech still ends its turn, empty
    if (end.texts.isEmpty())
        return {};
    const QJsonObject turn = json(end.texts.first());
    EXPECT_TRUE(turn.value("end_of_turn").toBool());
    return turn.value("transcript").toString();
}

TEST(SelfTestSeed, EachSocketWithSpeechIsTheNextSentenceAndSilenceTakesNone)
{
    SelfTestSeed seed;
    EXPECT_EQ(dictate(seed, 0, 3000), "The onboarding words show up in this box.");
    EXPECT_EQ(dictate(seed, 1, 0), "");  // a dead microphone hears nothing
    EXPECT_EQ(dictate(seed, 2, 40), ""); // nor does a hiss below speech level
    // The second hearing of speech is that socket's sentence; of silence, nothing.
    QByteArray speech, silence;
    for (int i = 0; i < 10; ++i) {
        speech += frameOf(3000);
        silence += frameOf(0);
    }
    EXPECT_EQ(seed.secondHearing(speech), "The onboarding words show up in this box.");
    EXPECT_EQ(seed.secondHearing(silence), "");
    EXPECT_EQ(dictate(seed, 3, 3000), "Move it to thursday and call me when you land here.");
    EXPECT_EQ(dictate(seed, 4, 3000), "Send the notes after the call.");
    EXPECT_EQ(dictate(seed, 5, 3000), "I will review it tonight.");
    EXPECT_EQ(dictate(seed, 6, 3000), "new paragraph"); // as spoken: the app makes the paragraph
    EXPECT_EQ(seed.secondHearing(speech), "new paragraph");
}

TEST(SelfTestSeed, ASentenceIsCommittedOnceSpeechArrivedAndFlushedByTerminate)
{
    SelfTestSeed seed;
    for (int i = 0; i < SelfTestSeed::speechFrames - 1; ++i)
        EXPECT_TRUE(seed.frame(0, frameOf(3000)).isEmpty());
    const QStringList committed = seed.frame(0, frameOf(3000));
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(json(committed[0]).value("transcript").toString(), "the onboarding words show up in this box");
    EXPECT_FALSE(json(committed[0]).value("end_of_turn").toBool());
    EXPECT_TRUE(seed.frame(0, frameOf(3000)).isEmpty()); // once per socket

    // Escape ends the socket without an end of turn: the words still come
    // final before the termination, as the service flushes them.
    const SelfTestSeed::Answer end = seed.text(0, terminate);
    EXPECT_TRUE(end.close);
    ASSERT_EQ(end.texts.size(), 2);
    EXPECT_EQ(json(end.texts[0]).value("transcript").toString(), "The onboarding words show up in this box.");
    EXPECT_EQ(json(end.texts[1]).value("type").toString(), "Termination");
    // A socket that heard nothing ends with the termination alone.
    EXPECT_EQ(seed.text(1, terminate).texts, QStringList{Velto::Standin::SpeechPeer::termination()});
}

} // namespace
