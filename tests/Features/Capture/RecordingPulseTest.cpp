// Recording from a real sound server: a private PulseAudio server plays one
// tone into the sink the "microphone" listens to and another into the
// default sink, and each must land in its own channel and feed.

#include "AudioCheck.h"

#include "Features/Capture/RecordingEngine.h"
#include "Features/Capture/Stitcher.h"
#include "Features/Capture/MeetingLog.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Audio/SystemAudio.h"
#include "Platform/Clock.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <csignal>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Takes chunks until tryNext has none to give, so it returns just what has arrived so far. A
// caller that wants the whole feed has to call it repeatedly and append.
QByteArray drain(Stream<QByteArray> &s)
{
    QByteArray all;
    while (auto c = s.tryNext())
        all += *c;
    return all;
}

// The feed is read as 16-bit samples at 16000 a second, two bytes each, and scaled so that -32768
// becomes -1.0. Checking starts one second in, or halfway through a shorter feed: 48000 samples
// start at 16000, but 20000 start at 10000.
bool feedCarries(const QByteArray &pcm, double hz, double other)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    std::vector<float> samples(static_cast<size_t>(pcm.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(s[i]) / 32768.0f;
    // The first second may hold silence.
    return carries(samples, std::min<qsizetype>(qsizetype(samples.size()) / 2, 16000), hz, other, 16000);
}

class PulseRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        // start() answers with the reason it failed, or with an empty string once the server runs.
        if (const QString why = server.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    }
    PulseTestServer server;
    QTemporaryDir dir;
    Platform::FfmpegAudioFiles files;
};

} // namespace

TEST_F(PulseRecording, TheMicrophoneGoesToChannelZeroAndWhatPlaysToChannelOne)
{
    // 440 Hz stands for the user's side and 1000 Hz for the other side. Each later check names
    // both tones, the wanted one first, so swapped channels would show.
    auto mine = server.playTone(440, 8);
    auto theirs = server.playTone(1000, 8, PulseTestServer::othersSinkName);
    ASSERT_TRUE(mine && theirs);

    Platform::PulseCaptureEngine mic(Platform::PulseCaptureEngine::Mode::native);
    Platform::PulseSystemAudioBackend system;
    Platform::SystemClock clock;
    MeetingLog log(dir.filePath(QStringLiteral("meetings.log")));
    RecordingEngine engine({&mic, &system, &files, &clock, &log});
    // Written by the tick callback and read by the wait below; being atomic, it may be shared even
    // if ticks come from another thread.
    std::atomic<qint64> ms{0};
    const QString folder = dir.filePath(QStringLiteral("rec"));
    auto started = runTask(engine.start(folder, [&](const WriterTick &t) { ms = t.ms; }));
    EXPECT_GT(started.sampleRate, 0);
    ASSERT_TRUE(started.tapRunning) << started.tapError.value_or(QString()).toStdString();

    QByteArray you, others;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The feeds are emptied on each pass of the wait, while the recording is still
            // running.
            you += drain(started.you);
            others += drain(started.others);
            return ms.load() >= 3500;
        },
        std::chrono::seconds(15)));
    const QStringList pieces = runTask(engine.stop());
    // Picks up the chunks that came between the last pass and the end of the recording.
    you += drain(started.you);
    others += drain(started.others);
    ASSERT_EQ(pieces.size(), 1);

    EXPECT_TRUE(feedCarries(you, 440, 1000));
    EXPECT_TRUE(feedCarries(others, 1000, 440));

    const QString joined = runTask(Stitcher::stitch(pieces, folder, files));
    const Decoded d = decodeAll(files, joined);
    ASSERT_EQ(d.planes.size(), 2u);
    EXPECT_EQ(d.rate, started.sampleRate);
    // The joined file must be as long as the last tick said, within 0.2 s: a tick of 3500 ms
    // allows 3.3 to 3.7 s.
    EXPECT_NEAR(double(d.frames()) / d.rate, ms.load() / 1000.0, 0.2);
    const auto from = qsizetype(d.rate); // after a second, both sides run
    EXPECT_TRUE(carries(d.planes[0], from, 440, 1000, d.rate));
    EXPECT_TRUE(carries(d.planes[1], from, 1000, 440, d.rate));
}

TEST_F(PulseRecording, AKilledRecordingLeavesALastPieceThatDecodesAndJoins)
{
    auto mine = server.playTone(440, 20);
    auto theirs = server.playTone(1000, 20, PulseTestServer::othersSinkName);
    ASSERT_TRUE(mine && theirs);
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/velto_recording_helper");
    const QString folder = dir.filePath(QStringLiteral("rec"));
    ChildProcess recorder;
    // The recorder is a process of its own, because SIGKILL would otherwise end the test as well.
    // PULSE_SERVER points it at the private server.
    ASSERT_TRUE(
        recorder.start(helper, {folder}, {{QStringLiteral("PULSE_SERVER"), server.address()}}, std::nullopt, true));
    qint64 lastMs = 0;
    while (lastMs < 4000) {
        const QByteArray line = recorder.readLine(10000);
        // The helper also prints a line starting with "failed" when it cannot record; that, or no
        // line at all, ends the test here.
        ASSERT_TRUE(line.startsWith("ms ")) << line.constData();
        lastMs = line.mid(3).toLongLong();
    }
    // SIGKILL cannot be caught, so no code of the recorder gets to close the piece.
    recorder.kill(SIGKILL);
    ASSERT_FALSE(recorder.running());
    // Ticks it printed before the kill that were not read yet.
    for (QByteArray line; !(line = recorder.readLine(200)).isEmpty();)
        if (line.startsWith("ms "))
            lastMs = std::max(lastMs, line.mid(3).toLongLong());

    const QStringList names = QDir(folder).entryList({QStringLiteral("seg-*.m4a")}, QDir::Files, QDir::Name);
    ASSERT_EQ(names, QStringList{QStringLiteral("seg-0001.m4a")});
    const QString piece = QDir(folder).filePath(names[0]);
    // Never closed, the piece still reads up to its last fragment: within
    // about a second of the kill.
    const QStringList pieces{piece};
    const QString joined = runTask(Stitcher::stitch(pieces, folder, files));
    const Decoded d = decodeAll(files, joined);
    ASSERT_EQ(d.planes.size(), 2u);
    const double seconds = double(d.frames()) / d.rate;
    // With a last tick of 4200 ms the joined audio must be longer than 3.2 s and shorter than 4.7
    // s. The upper bound leaves room for audio written after the last tick that was printed.
    EXPECT_GT(seconds, lastMs / 1000.0 - 1.0);
    EXPECT_LT(seconds, lastMs / 1000.0 + 0.5);
    EXPECT_TRUE(carries(d.planes[0], qsizetype(d.rate), 440, 1000, d.rate));
    EXPECT_TRUE(carries(d.planes[1], qsizetype(d.rate), 1000, 440, d.rate));
}
