/*
 * Runs an installed PocketSphinx model over a recorded phrase and checks what its decoder reports.
 * The fixture's tests share one recogniser and one decoder, while each test has its own
 * connections and record of signals. Audio goes in through begin, feed and endAudio; the answers
 * come back as signals stored by utterance number, so a test waits for ended before it reads them.
 * Because the decoder carries over between tests, each utterance takes a number not used before.
 */
#include "Platform/Speech/PocketsphinxRecognizer.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

using namespace Velto;
using namespace Velto::Platform;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

const QString kPhrase = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

// Scales 16-bit samples to the range from -1 to just under 1: 16384 becomes 0.5 and -32768 becomes
// -1. Halving the byte count drops an odd last byte.
QList<float> floats(const QByteArray &pcm)
{
    QList<float> out;
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        out.append(s[i] / 32768.0f);
    return out;
}

struct Heard {
    QList<std::pair<quint64, SpeechResult>> results;
    QList<quint64> ended;
    QList<quint64> failed;
};

// One decoder for the suite: loading the model takes seconds.
class PocketsphinxDecoding : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        recognizer = new PocketsphinxRecognizer;
        // release() hands the decoder to the raw static pointer, so TearDownTestSuite has to
        // delete it. With no model it stays null, which SetUp tests for before connecting.
        if (recognizer->modelInstalled())
            decoder = runTask(recognizer->build(QStringLiteral("en-US")), 30s).release();
    }
    static void TearDownTestSuite()
    {
        // The decoder goes before the recogniser that built it; delete accepts the null left when
        // no decoder was built.
        delete decoder;
        delete recognizer;
        decoder = nullptr;
        recognizer = nullptr;
    }
    void SetUp() override
    {
        if (!decoder)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the pocketsphinx-en-us model is not installed");
        QFile f(kPhrase);
        if (!f.open(QIODevice::ReadOnly))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("pocketsphinx-testdata is not installed");
        phrase = floats(f.readAll());
        // With context as the receiver these connections end with the test object. The decoder
        // outlives it and would otherwise call lambdas holding a dangling this.
        QObject::connect(decoder, &SpeechDecoder::result, &context,
                         [this](quint64 u, const SpeechResult &r) { heard.results.append({u, r}); });
        QObject::connect(decoder, &SpeechDecoder::ended, &context, [this](quint64 u) { heard.ended.append(u); });
        QObject::connect(decoder, &SpeechDecoder::failed, &context,
                         [this](quint64 u, const QString &) { heard.failed.append(u); });
    }
    void feed(const QList<float> &audio)
    {
        // 1600 samples are 100 ms at 16 kHz; mid() shortens the last chunk when the length isn't a
        // multiple.
        for (qsizetype at = 0; at < audio.size(); at += 1600)
            decoder->feed(audio.mid(at, 1600));
    }
    QList<SpeechResult> finals(quint64 utterance) const
    {
        QList<SpeechResult> out;
        for (const auto &[u, r] : heard.results) {
            if (u == utterance && r.isFinal)
                out.append(r);
        }
        return out;
    }

    static inline PocketsphinxRecognizer *recognizer = nullptr;
    static inline SpeechDecoder *decoder = nullptr;
    QObject context;
    QList<float> phrase;
    Heard heard;
};

// Takes the earliest start allowed for the first word and the length of the audio, both in
// seconds. Only starts are compared from word to word, so a word may begin before the previous one
// has ended.
void expectWordsInOrder(const SpeechResult &r, double from, double to)
{
    double last = from;
    QStringList words;
    for (const SpeechRun &run : r.runs) {
        words.append(run.text);
        EXPECT_TRUE(run.timed);
        EXPECT_GE(run.startSeconds, last) << run.text.toStdString();
        EXPECT_GE(run.endSeconds, run.startSeconds) << run.text.toStdString();
        EXPECT_LE(run.endSeconds, to + 0.01) << run.text.toStdString();
        // Markers, fillers and pronunciation numbers never reach the words.
        EXPECT_FALSE(run.text.contains(QRegularExpression(QStringLiteral("[<>\\[\\]()+]")))) << run.text.toStdString();
        last = run.startSeconds;
    }
    EXPECT_EQ(words.join(QLatin1Char(' ')), r.text.trimmed());
}

} // namespace

TEST(PocketsphinxRecognizerLocales, OnlyAmericanEnglishWhileTheModelIsInstalled)
{
    PocketsphinxRecognizer installed;
    if (!installed.modelInstalled())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the pocketsphinx-en-us model is not installed");
    EXPECT_EQ(installed.supportedLocales(), QStringList{QStringLiteral("en_US")});
    EXPECT_TRUE(installed.supportsOnDevice(QStringLiteral("en-US")));
    EXPECT_FALSE(installed.supportsOnDevice(QStringLiteral("en_GB")));
    EXPECT_FALSE(installed.supportsOnDevice(QStringLiteral("de_DE")));
    EXPECT_EQ(installed.authorization(), SpeechAuthorization::authorized);
    EXPECT_FALSE(runTask(installed.assetsMissing(QStringLiteral("en_US"))));
    EXPECT_THROW(runTask(installed.build(QStringLiteral("de_DE"))), SpeechError);

    PocketsphinxRecognizer missing(QStringLiteral("/nonexistent/model"));
    EXPECT_TRUE(missing.supportedLocales().isEmpty());
    EXPECT_FALSE(missing.supportsOnDevice(QStringLiteral("en_US")));
}

TEST_F(PocketsphinxDecoding, StretchesEndAtPausesWithTimedWordsOnTheUtterancesClock)
{
    // The phrase, a second of silence, the phrase again.
    QList<float> audio = phrase;
    audio.append(QList<float>(16000, 0.0f));
    audio.append(phrase);
    decoder->begin(1, SpeechShape::stretches);
    feed(audio);
    decoder->endAudio();
    ASSERT_TRUE(waitUntil([&] { return heard.ended.contains(1); }, 20s));
    const QList<SpeechResult> stretches = finals(1);
    // More than two are allowed, since a pause within the phrase may end a stretch too. Stopping
    // here also keeps last() below off an empty list.
    ASSERT_GE(stretches.size(), 2);
    const double seconds = audio.size() / 16000.0;
    double from = 0;
    for (qsizetype i = 0; i < stretches.size(); ++i) {
        EXPECT_FALSE(stretches[i].text.trimmed().isEmpty());
        // Later stretches begin with a space, so that joined they read right.
        EXPECT_EQ(stretches[i].text.startsWith(QLatin1Char(' ')), i > 0);
        expectWordsInOrder(stretches[i], from, seconds);
        // The next stretch may not start before this one's last word, so a clock that restarted
        // with each stretch would fail.
        from = stretches[i].runs.last().startSeconds;
    }
    // The second phrase is heard after the pause, not at the start.
    EXPECT_GT(stretches.last().runs.first().startSeconds, phrase.size() / 16000.0);
    EXPECT_TRUE(decoder->isIdle());
}

TEST_F(PocketsphinxDecoding, ATranscriptionGrowsAndEndsFinalAndACancelledOneSaysNothingMore)
{
    decoder->begin(2, SpeechShape::transcription);
    // One second goes in before the cancel; the rest is fed with no utterance open and must not
    // count towards utterance 3.
    feed(phrase.mid(0, 16000));
    decoder->cancel();
    feed(phrase.mid(16000));
    decoder->begin(3, SpeechShape::transcription);
    feed(phrase);
    decoder->endAudio();
    ASSERT_TRUE(waitUntil([&] { return heard.ended.contains(3); }, 20s));
    EXPECT_FALSE(heard.ended.contains(2));
    const QList<SpeechResult> last = finals(3);
    ASSERT_EQ(last.size(), 1);
    EXPECT_FALSE(last.first().text.isEmpty());
    // Times count from the start of utterance 3: audio fed earlier must not push a word's end past
    // the phrase's own length.
    expectWordsInOrder(last.first(), 0, phrase.size() / 16000.0);
    // Results of the cancelled utterance stop at the cancel (queued ones
    // included): none arrives once the next utterance reports.
    qsizetype firstOfThree = -1;
    for (qsizetype i = 0; i < heard.results.size(); ++i) {
        if (heard.results[i].first == 3 && firstOfThree < 0)
            firstOfThree = i;
        if (firstOfThree >= 0) {
            EXPECT_EQ(heard.results[i].first, 3u);
        }
        EXPECT_FALSE(heard.results[i].first == 2 && heard.results[i].second.isFinal);
    }
}
