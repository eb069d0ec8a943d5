// Speech for the self-tests: the WAVE reading and resampling, and espeak-ng
// itself.

#include "Platform/Speech/SpeechSynth.h"
#include "Platform/Speech/WaveAudio.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <cmath>
#include <numbers>

using namespace Velto::Platform;

namespace {

// Builds a little-endian 16-bit PCM file in memory. A dataSize of 0 means the true size of the
// samples; another value is written as given, even if it doesn't match them. The RIFF size stays
// 0, so a reader that relied on it would fail these tests.
QByteArray wave(int rate, int channels, const QList<qint16> &samples, quint32 dataSize = 0, bool extraChunk = false)
{
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray data;
    // The cast keeps the bit pattern, so -2 is written as the bytes FE FF.
    for (qint16 s : samples)
        data += u16(quint16(s));
    QByteArray out = "RIFF" + u32(0) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(quint16(channels)) + u32(quint32(rate))
                     + u32(quint32(rate * channels * 2)) + u16(quint16(channels * 2)) + u16(16);
    if (extraChunk)
        out += "LIST" + u32(3) + "abc" + '\0'; // odd size, padded
    out += "data" + u32(dataSize ? dataSize : quint32(data.size())) + data;
    return out;
}

TEST(WaveAudio, ReadsSixteenBitPcmAndTakesTheFirstChannel)
{
    // The extra chunk sits before the data: a reader that skipped its 3 bytes without the padding
    // byte would look for the next chunk one byte early.
    const auto mono = WaveAudio::read(wave(22050, 1, {1, -2, 3}, 0, true));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->rate, 22050);
    EXPECT_EQ(mono->samples, (QList<qint16>{1, -2, 3}));

    // Channels alternate sample by sample, so the first channel is 1, 2 and the second 100, 200.
    const auto stereo = WaveAudio::read(wave(16000, 2, {1, 100, 2, 200}));
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->samples, (QList<qint16>{1, 2}));

    // A writer that could not seek back leaves the largest size: to the end.
    const auto streamed = WaveAudio::read(wave(16000, 1, {5, 6}, 0x7fffffff));
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->samples, (QList<qint16>{5, 6}));

    EXPECT_FALSE(WaveAudio::read("not a wave file"));
    QByteArray eightBit = wave(8000, 1, {1});
    // The RIFF header takes 12 bytes and the chunk's name and size 8 more; the bit depth follows
    // 14 bytes into the format fields, at 34.
    eightBit[34] = 8; // bits per sample
    EXPECT_FALSE(WaveAudio::read(eightBit));
}

TEST(WaveAudio, ResamplingKeepsLengthAndTonesAndDropsWhatCannotFit)
{
    // One second of 440 Hz at 22,050 Hz becomes one second at 16 kHz with
    // the same tone; 10 kHz, above the new Nyquist, is filtered out.
    auto tone = [](double hz, int rate) {
        QList<qint16> out;
        for (int i = 0; i < rate; ++i)
            out << qint16(10000 * std::sin(2 * std::numbers::pi * hz * i / rate));
        return out;
    };
    // Leaves out 100 samples at either end, where a filter lacks neighbours on one side. The input
    // must therefore be longer than 200 samples.
    auto rms = [](const QList<qint16> &s) {
        double sum = 0;
        for (qsizetype i = 100; i < s.size() - 100; ++i)
            sum += double(s[i]) * s[i];
        return std::sqrt(sum / double(s.size() - 200));
    };
    const QList<qint16> low = WaveAudio::resample(tone(440, 22050), 22050, 16000);
    EXPECT_EQ(low.size(), 16000);
    EXPECT_NEAR(rms(low), 10000 / std::sqrt(2.0), 300);
    const QList<qint16> expected = tone(440, 16000);
    // Comparing single samples also catches a shift in time. At 1000 the tone crosses zero and
    // changes by about 1728 per sample, so a delay of a tenth of a sample already exceeds 150.
    for (int i : {1000, 5000, 12345})
        EXPECT_NEAR(low[i], expected[i], 150) << i;
    // Without the filter, 10 kHz would fold down to 6 kHz and stay near full strength, about 7071.
    EXPECT_LT(rms(WaveAudio::resample(tone(10000, 22050), 22050, 16000)), 300);
    EXPECT_EQ(WaveAudio::resample({1, 2, 3}, 16000, 16000), (QList<qint16>{1, 2, 3}));
}

class EspeakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("espeak-ng").isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("espeak-ng is not installed");
    }
    QTemporaryDir parent;
};

TEST_F(EspeakTest, SpeaksASentenceInSixteenKilohertzAndLeavesNoFile)
{
    EspeakSynth synth({QStringLiteral("espeak-ng"), parent.path(), 30000});
    const auto pcm = Velto::Testing::runTask(synth.speak("Hello there, this is a test.", {}), std::chrono::seconds(30));
    ASSERT_TRUE(pcm);
    // Some 1.5 to 4 seconds of 16-bit samples, not all silent.
    EXPECT_EQ(pcm->size() % 2, 0);
    // At 16000 samples of 2 bytes a second, 1.5 seconds are 48000 bytes and 4 seconds 128000.
    EXPECT_GT(pcm->size(), 16000 * 2 * 3 / 2);
    EXPECT_LT(pcm->size(), 16000 * 2 * 4);
    EXPECT_NE(pcm->count('\0'), pcm->size());
    // The private folder is the speaker's own and holds nothing afterwards.
    const QFileInfo folder(synth.folder());
    EXPECT_EQ(folder.absolutePath(), QFileInfo(parent.path()).absoluteFilePath());
    // Qt's permission flags use hex digits, so 0x0077 covers group and others, leaving access to
    // the owner alone.
    EXPECT_EQ(folder.permissions() & 0x0077, 0);
    EXPECT_TRUE(QDir(synth.folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());

    // Hindi speaks too; a voice espeak-ng doesn't have gives nothing.
    EXPECT_TRUE(Velto::Testing::runTask(synth.speak("नमस्ते", "Lekha"), std::chrono::seconds(30)));
    // The folder is checked again after this call, because a failed run must clean up too.
    EXPECT_FALSE(Velto::Testing::runTask(synth.speak("hello", "zzqq"), std::chrono::seconds(30)));
    EXPECT_TRUE(QDir(synth.folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

// An empty name falls back to English, a known voice name maps to its language, and a language
// code passes through unchanged.
TEST(EspeakVoices, MapTheTablesNames)
{
    EXPECT_EQ(EspeakSynth::voiceFor(""), "en");
    EXPECT_EQ(EspeakSynth::voiceFor("Rishi"), "en");
    EXPECT_EQ(EspeakSynth::voiceFor("Lekha"), "hi");
    EXPECT_EQ(EspeakSynth::voiceFor("de"), "de");
}

TEST(EspeakVoices, AMissingProgramGivesNothing)
{
    QTemporaryDir parent;
    EspeakSynth synth({QStringLiteral("/nonexistent/espeak-ng"), parent.path(), 1000});
    // A program that can't be started has to end in an empty result, not an exception or a hang.
    EXPECT_FALSE(Velto::Testing::runTask(synth.speak("hello", {})));
}

} // namespace
