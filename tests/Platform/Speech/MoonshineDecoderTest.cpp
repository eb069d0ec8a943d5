#include "Platform/Speech/MoonshineDecoder.h"
#include "Platform/Speech/MoonshineRecognizer.h"

#include "Support/RunTask.h"
#include "Support/Spoken.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <optional>

using namespace Velto;
using namespace Velto::Platform;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

// "Go forward ten meters", 16 kHz 16-bit mono, from Debian's pocketsphinx-testdata.
const QString kPhrase = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
const QString kExpected = QStringLiteral("Go forward ten meters.");

QList<float> floats(const QByteArray &pcm)
{
    QList<float> out;
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        out.append(s[i] / 32768.0f);
    return out;
}

QList<float> silence(double seconds)
{
    return QList<float>(qsizetype(seconds * 16000), 0.0f);
}

MoonshineRecognizer::Options inFolder(const QString &folder)
{
    MoonshineRecognizer::Options options;
    options.folder = folder;
    return options;
}

MoonshineRecognizer::Options withBase(std::chrono::milliseconds idle = std::chrono::minutes(5))
{
    // Base decodes the end on this machine whatever its cores, so the words
    // checked are always base's.
    MoonshineRecognizer::Options options;
    options.finalModel = MoonshineRecognizer::Model::base;
    options.idleRelease = idle;
    return options;
}

// One decoder for most of the suite: loading the models takes seconds.
class MoonshineDecoding : public ::testing::Test {
protected:
    static void TearDownTestSuite() { shared.reset(); }
    void SetUp() override
    {
        if (!MoonshineRecognizer().modelInstalled())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the speech models are not installed (scripts/common.sh)");
        QFile f(kPhrase);
        if (!f.open(QIODevice::ReadOnly))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("pocketsphinx-testdata is not installed");
        phrase = floats(f.readAll());
    }
    /// The suite's decoder, or a fresh one with `options`.
    void make(std::optional<MoonshineRecognizer::Options> options = std::nullopt)
    {
        if (options) {
            own = runTask(MoonshineRecognizer(*options).build(QStringLiteral("en-US")));
            decoder = own.get();
        } else {
            if (!shared)
                shared = runTask(MoonshineRecognizer(withBase()).build(QStringLiteral("en-US")));
            decoder = shared.get();
        }
        QObject::connect(decoder, &SpeechDecoder::result, &context, [this](quint64 u, const SpeechResult &r) {
            results.append({u, r});
        });
        QObject::connect(decoder, &SpeechDecoder::ended, &context, [this](quint64 u) { ended.append(u); });
        QObject::connect(decoder, &SpeechDecoder::failed, &context, [this](quint64 u, const QString &e) {
            failed.append({u, e});
        });
        QObject::connect(decoder, &SpeechDecoder::unfinished, &context, [this](quint64 u, int n) {
            unfinished.append({u, n});
        });
    }
    void feed(const std::vector<float> &audio) { feed(QList<float>(audio.begin(), audio.end())); }
    void feed(const QList<float> &audio)
    {
        for (qsizetype at = 0; at < audio.size(); at += 1600)
            decoder->feed(audio.mid(at, 1600));
    }
    QList<SpeechResult> of(quint64 utterance, bool isFinal) const
    {
        QList<SpeechResult> out;
        for (const auto &[u, r] : results) {
            if (u == utterance && r.isFinal == isFinal)
                out.append(r);
        }
        return out;
    }
    // One utterance fed whole: the phrase and the pause before key-up.
    void decodePhrase(quint64 utterance, SpeechShape shape)
    {
        decoder->begin(utterance, shape);
        feed(phrase + silence(0.35));
        decoder->endAudio();
        ASSERT_TRUE(waitUntil([&] { return ended.contains(utterance); }, 60s));
    }

    static inline std::unique_ptr<SpeechDecoder> shared;
    std::unique_ptr<SpeechDecoder> own;
    SpeechDecoder *decoder = nullptr;
    QObject context;
    QList<float> phrase;
    QList<std::pair<quint64, SpeechResult>> results;
    QList<quint64> ended;
    QList<std::pair<quint64, QString>> failed;
    QList<std::pair<quint64, int>> unfinished;
};

} // namespace

TEST(MoonshineRecognizerLocales, OnlyAmericanEnglishWhileTheFilesAreThere)
{
    MoonshineRecognizer installed;
    if (!installed.modelInstalled())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the speech models are not installed (scripts/common.sh)");
    EXPECT_EQ(installed.supportedLocales(), QStringList{QStringLiteral("en_US")});
    EXPECT_TRUE(installed.supportsOnDevice(QStringLiteral("en-US")));
    EXPECT_FALSE(installed.supportsOnDevice(QStringLiteral("en_GB")));
    EXPECT_FALSE(installed.supportsOnDevice(QStringLiteral("de_DE")));
    EXPECT_FALSE(runTask(installed.assetsMissing(QStringLiteral("en_US"))));
    EXPECT_THROW(runTask(installed.build(QStringLiteral("de_DE"))), SpeechError);

    MoonshineRecognizer missing(inFolder(QStringLiteral("/nonexistent/models")));
    EXPECT_TRUE(missing.supportedLocales().isEmpty());
    EXPECT_THROW(runTask(missing.build(QStringLiteral("en_US"))), SpeechError);
}

// The files are there but the library is not one: the utterance fails with
// a sentence saying so, and nothing crashes.
TEST(MoonshineRecognizerLocales, ABrokenLibraryFailsTheUtteranceWithAClearError)
{
    QTemporaryDir dir;
    for (const char *name : {"lib/libsherpa-onnx-c-api.so", "lib/libonnxruntime.so", "tokens.txt",
                             "tiny/encoder_model.onnx", "tiny/decoder_model_merged.onnx", "base/encoder_model.onnx",
                             "base/decoder_model_merged.onnx", "vad/silero_vad.onnx"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    MoonshineRecognizer broken(inFolder(dir.path()));
    ASSERT_TRUE(broken.modelInstalled());
    auto decoder = runTask(broken.build(QStringLiteral("en_US")));
    QString error;
    QObject::connect(decoder.get(), &SpeechDecoder::failed, [&](quint64, const QString &e) { error = e; });
    decoder->begin(1, SpeechShape::stretches);
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_TRUE(error.startsWith(QStringLiteral("on-device speech is unavailable: "))) << error.toStdString();
    EXPECT_TRUE(decoder->isIdle());
}

TEST_F(MoonshineDecoding, LiveWordsWhileSpeakingThenTheWholePhraseExactlyAtTheEnd)
{
    make();
    decoder->begin(1, SpeechShape::stretches);
    // Two seconds in, before the end: live words come.
    feed(phrase.mid(0, 32000));
    ASSERT_TRUE(waitUntil([&] { return !of(1, false).isEmpty(); }, 60s));
    const SpeechResult live = of(1, false).last();
    EXPECT_TRUE(live.text.startsWith(QStringLiteral("Go forward"))) << live.text.toStdString();
    EXPECT_TRUE(live.runs.isEmpty());

    feed(phrase.mid(32000) + silence(0.35));
    decoder->endAudio();
    ASSERT_TRUE(waitUntil([&] { return ended.contains(1u); }, 60s));
    const QList<SpeechResult> finals = of(1, true);
    ASSERT_EQ(finals.size(), 1);
    EXPECT_EQ(finals.first().text, kExpected);
    // No word times: one run over the sound, on the utterance's clock.
    ASSERT_EQ(finals.first().runs.size(), 1);
    const SpeechRun run = finals.first().runs.first();
    EXPECT_EQ(run.text, kExpected);
    EXPECT_TRUE(run.timed);
    EXPECT_GE(run.startSeconds, 0.0);
    EXPECT_GT(run.endSeconds, 2.0);
    EXPECT_LE(run.endSeconds, phrase.size() / 16000.0 + 0.01);
    EXPECT_TRUE(decoder->isIdle());
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(MoonshineDecoding, SilenceGivesNoText)
{
    make();
    for (const SpeechShape shape : {SpeechShape::stretches, SpeechShape::transcription}) {
        const quint64 u = shape == SpeechShape::stretches ? 11 : 12;
        decoder->begin(u, shape);
        feed(silence(3));
        decoder->endAudio();
        ASSERT_TRUE(waitUntil([&] { return ended.contains(u); }, 60s));
    }
    for (const auto &[u, r] : results)
        EXPECT_TRUE(r.text.isEmpty()) << u << ": " << r.text.toStdString();
    // The transcription still ends with its (empty) final.
    EXPECT_TRUE(of(11, true).isEmpty());
    EXPECT_EQ(of(12, true).size(), 1);
}

TEST_F(MoonshineDecoding, ACancelledUtteranceSaysNothingAndTheNextIsDecoded)
{
    make();
    decoder->begin(21, SpeechShape::transcription);
    feed(phrase.mid(0, 16000));
    decoder->cancel();
    EXPECT_TRUE(decoder->isIdle());
    feed(phrase.mid(16000));
    decodePhrase(22, SpeechShape::transcription);
    EXPECT_FALSE(ended.contains(21u));
    for (const auto &[u, r] : results)
        EXPECT_EQ(u, 22u);
    ASSERT_EQ(of(22, true).size(), 1);
    EXPECT_EQ(of(22, true).first().text, kExpected);
    EXPECT_EQ(of(22, true).first().runs.size(), 1);
}

// Building is quick and loads nothing: the models load when an utterance
// begins (a key-down), on the decoder's own thread, and go after an idle
// while.
TEST_F(MoonshineDecoding, ModelsLoadAtTheFirstUtteranceAndIdleOnesAreLetGo)
{
    make(withBase(300ms));
    auto &moonshine = static_cast<MoonshineDecoder &>(*decoder);
    EXPECT_FALSE(moonshine.modelsLoaded());
    decodePhrase(1, SpeechShape::stretches);
    ASSERT_TRUE(waitUntil([&] { return !moonshine.modelsLoaded(); }));
    decodePhrase(2, SpeechShape::stretches);
    ASSERT_EQ(of(2, true).size(), 1);
    EXPECT_EQ(of(2, true).first().text, kExpected);
}

namespace {

const QStringList kSentences{
    QStringLiteral("The design team finished the new onboarding screens last week."),
    QStringLiteral("The first round of user tests went better than we expected."),
    QStringLiteral("Most people found the import button without any help."),
};
const QString kThreeSentences = kSentences.join(u' ');

/// The three sentences with the pauses a speaker makes between them.
std::vector<float> threeSentences()
{
    std::vector<float> out;
    for (const QString &sentence : kSentences) {
        const std::vector<float> said = spoken(sentence, 150);
        if (said.empty())
            return {};
        out.insert(out.end(), said.begin(), said.end());
        const std::vector<float> pause = quiet(0.5);
        out.insert(out.end(), pause.begin(), pause.end());
    }
    return out;
}

/// Lower-case words without their marks.
QStringList words(const QString &text)
{
    return plainWords(text).split(u' ', Qt::SkipEmptyParts);
}

/// Word edits from `ref` to `hyp`.
int edits(const QStringList &ref, const QStringList &hyp)
{
    QList<int> row(hyp.size() + 1);
    for (qsizetype j = 0; j <= hyp.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= ref.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= hyp.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[hyp.size()];
}

} // namespace

// Pauses close stretches that are decoded while the speaker goes on: finals
// come before the audio ends, each on the utterance's clock and after the
// one before, and at the end only the open stretch is left.
TEST_F(MoonshineDecoding, LongSpeechIsFinishedStretchByStretchWhileItIsSpoken)
{
    const std::vector<float> said = threeSentences();
    if (said.empty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("espeak-ng is not installed");
    make();
    decoder->begin(31, SpeechShape::stretches);
    feed(said);
    ASSERT_TRUE(waitUntil([&] { return of(31, true).size() >= 2; }, 60s));
    EXPECT_FALSE(ended.contains(31u));
    feed(silence(0.35));
    decoder->endAudio();
    ASSERT_TRUE(waitUntil([&] { return ended.contains(31u); }, 60s));

    const QList<SpeechResult> finals = of(31, true);
    ASSERT_GE(finals.size(), 3);
    QString all;
    for (qsizetype i = 0; i < finals.size(); ++i) {
        const SpeechResult &r = finals[i];
        ASSERT_EQ(r.runs.size(), 1);
        EXPECT_TRUE(r.runs.first().timed);
        // A stretch after the first starts a new word.
        EXPECT_EQ(r.text.startsWith(u' '), i > 0) << r.text.toStdString();
        if (i > 0) {
            EXPECT_GT(r.runs.first().startSeconds, finals[i - 1].runs.first().endSeconds);
        }
        all += r.text;
    }
    EXPECT_LE(edits(words(kThreeSentences), words(all)), 2) << all.toStdString();
    EXPECT_LE(finals.last().runs.first().endSeconds, double(said.size()) / 16000 + 0.01);
    // The island's count: stretches went through the finishing thread, and
    // none is left at the end.
    ASSERT_FALSE(unfinished.isEmpty());
    EXPECT_EQ(unfinished.last(), (std::pair<quint64, int>{31, 0}));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(decoder->isIdle());
}

// The whole transcription is one final at the end, its stretches joined as
// one utterance with a run each.
TEST_F(MoonshineDecoding, ATranscriptionJoinsItsStretchesIntoOneFinal)
{
    const std::vector<float> said = threeSentences();
    if (said.empty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("espeak-ng is not installed");
    make();
    decoder->begin(41, SpeechShape::transcription);
    feed(said);
    feed(silence(0.35));
    decoder->endAudio();
    ASSERT_TRUE(waitUntil([&] { return ended.contains(41u); }, 60s));
    const QList<SpeechResult> finals = of(41, true);
    ASSERT_EQ(finals.size(), 1);
    EXPECT_GE(finals.first().runs.size(), 3);
    EXPECT_FALSE(finals.first().text.startsWith(u' '));
    EXPECT_FALSE(finals.first().text.contains(QStringLiteral("  ")));
    EXPECT_LE(edits(words(kThreeSentences), words(finals.first().text)), 2) << finals.first().text.toStdString();
}

// Speech that never pauses is cut at its longest stretch where it is
// quietest: between two words, so none is lost or split in two.
TEST_F(MoonshineDecoding, SpeechWithoutPausesIsCutBetweenWords)
{
    QString unbroken = kThreeSentences + QStringLiteral(" ") + kThreeSentences;
    unbroken.remove(u'.');
    const std::vector<float> said = spoken(unbroken, 150);
    if (said.empty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("espeak-ng is not installed");
    ASSERT_GT(said.size(), size_t(MoonshineDecoder::longestStretchSamples));
    make();
    decoder->begin(51, SpeechShape::stretches);
    feed(said);
    feed(silence(0.35));
    decoder->endAudio();
    ASSERT_TRUE(waitUntil([&] { return ended.contains(51u); }, 60s));
    const QList<SpeechResult> finals = of(51, true);
    ASSERT_GE(finals.size(), 2);
    QString all;
    for (const SpeechResult &r : finals)
        all += r.text;
    EXPECT_LE(edits(words(unbroken), words(all)), 3) << all.toStdString();
}

// A long recording handed over at once (as a second hearing hears a whole
// dictation) is cut at its pauses as if it had streamed in: no stretch runs
// longer than a stretch may, and its sentences keep their full stops and
// capitals, as a short sentence's do.
TEST_F(MoonshineDecoding, ALongRecordingFedAtOnceIsCutAtItsPausesAndKeepsItsSentences)
{
    const QStringList more{
        QStringLiteral("We will go through the plan for the launch this morning."),
        QStringLiteral("Please send me your notes by Thursday so that I can share them."),
        QStringLiteral("The budget review moves to the week after next."),
    };
    std::vector<float> said = threeSentences();
    for (const QString &sentence : more) {
        const std::vector<float> one = spoken(sentence, 150);
        if (one.empty())
            break;
        said.insert(said.end(), one.begin(), one.end());
        const std::vector<float> pause = quiet(0.5);
        said.insert(said.end(), pause.begin(), pause.end());
    }
    if (said.size() < size_t(20 * 16000))
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("espeak-ng is not installed");
    make();
    decoder->begin(61, SpeechShape::transcription);
    decoder->feed(QList<float>(said.begin(), said.end()));
    decoder->feed(silence(0.35));
    decoder->endAudio();
    ASSERT_TRUE(waitUntil([&] { return ended.contains(61u); }, 120s));
    const QList<SpeechResult> finals = of(61, true);
    ASSERT_EQ(finals.size(), 1);
    const SpeechResult &whole = finals.first();
    ASSERT_GE(whole.runs.size(), 4) << whole.text.toStdString();
    for (const SpeechRun &run : whole.runs)
        EXPECT_LE(run.endSeconds - run.startSeconds, double(MoonshineDecoder::longestStretchSamples) / 16000)
            << run.text.toStdString();
    const QString all = kThreeSentences + u' ' + more.join(u' ');
    EXPECT_LE(edits(words(all), words(whole.text)), 4) << whole.text.toStdString();
    // Each sentence ends with its stop and the next begins with a capital.
    const qsizetype stops = whole.text.count(QRegularExpression(QStringLiteral("[.?!] [A-Z]")));
    EXPECT_GE(stops, 4) << whole.text.toStdString();
}
