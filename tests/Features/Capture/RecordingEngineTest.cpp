/*
 * Runs a recording engine against doubles for the microphone, system audio, files and clock. Tests
 * push float buffers into the two audio doubles; the engine's writer pairs them on its own queue,
 * and the outcome is read back from pieces in memory, ticks and the lines of a log file. A
 * recording goes from start, through input changes or a hold and resume, to stop() or stopNow(),
 * which finish the queued audio before they hand back the pieces. A new piece begins when the
 * input changes and recording carries on, after a sleep, and at 30 s. Ticks come from the writer's
 * thread, so what they share with a test needs a lock or a queued call.
 */
#include "Features/Capture/RecordingEngine.h"
#include "Features/Capture/MeetingLog.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/MemoryAudioFiles.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimSystemAudio.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace Velto;
using namespace Velto::Testing;
using Platform::AudioFormat;
using Platform::SampleType;

namespace {

class EngineFixture : public ::testing::Test {
protected:
    // The engine takes the addresses of the doubles and the log, so they are declared before it
    // and outlive it. The log in turn needs the temporary folder first.
    EngineFixture()
        : mic(Platform::Sim::SimCaptureEngine::Script{AudioFormat{48000, 1, SampleType::Float32},
                                                      AudioFormat{48000, 1, SampleType::Float32}}),
          log(dir.filePath(QStringLiteral("meetings.log"))), engine({&mic, &system, &files, &clock, &log})
    {
        // True means that the recording carried on with the input, false that it could not.
        engine.onInputChanged = [this](bool on) { changes.push_back(on); };
    }

    QString folder() const { return dir.filePath(QStringLiteral("rec")); }
    // Pads the number to four digits, so piece 1 is seg-0001.m4a.
    QString piece(int n) const { return folder() + QStringLiteral("/seg-%1.m4a").arg(n, 4, 10, QLatin1Char('0')); }

    // An exception from the engine's start comes out of runTask(), which is what the failure tests
    // catch. The tick is stored under a lock because it arrives on the writer's thread.
    RecordingEngine::Started start()
    {
        return runTask(engine.start(folder(), [this](const WriterTick &t) {
            std::lock_guard g(tickLock);
            lastTick = t;
        }));
    }

    /// The meetings log's texts, without their stamps.
    QStringList lines()
    {
        // Flushes first so that lines still on their way are in the file. Each line loses its
        // first 24 characters, the stamp, and the empty rest after the last newline is skipped.
        log.flush();
        QFile f(log.file());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.size() > 24)
                out << QString::fromUtf8(l.mid(24));
        return out;
    }

    void micBuffer(int n, float value = 0.25f) { mic.pushFloats(std::vector<float>(size_t(n), value)); }
    // Gives -1 for a piece that was never made, to tell it from one that holds no audio.
    qint64 frames(int pieceNumber)
    {
        auto f = files.file(piece(pieceNumber));
        return f ? f->frames() : -1;
    }

    QTemporaryDir dir;
    Platform::Sim::SimCaptureEngine mic;
    Platform::Sim::SimSystemAudioBackend system;
    Platform::Sim::MemoryAudioFiles files;
    Platform::Sim::FakeClock clock;
    MeetingLog log;
    RecordingEngine engine;
    std::vector<bool> changes;
    std::mutex tickLock;
    WriterTick lastTick;
};

} // namespace

TEST_F(EngineFixture, StartsBothSidesAndWritesThemAsTwoChannels)
{
    auto started = start();
    EXPECT_EQ(started.sampleRate, 48000);
    EXPECT_TRUE(started.tapRunning);
    EXPECT_EQ(started.tapError, std::nullopt);
    EXPECT_EQ(mic.tapFrames(), 2048);
    EXPECT_TRUE(mic.isRunning());
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("recording: system audio tap at 48000 Hz"),
                                    QStringLiteral("recording: microphone at 48000 Hz, voice processing off")}));

    // Stereo at the mic's rate: mixed, paired 120 ms behind.
    for (int i = 0; i < 10; ++i) {
        // These 4096 floats are 2048 stereo frames, as long as the mono buffer below. Mixing two
        // channels of 0.5 gives 0.5 again.
        system.latest()->deliverFloats(std::vector<float>(2 * 2048, 0.5f));
        micBuffer(2048);
    }
    const QStringList pieces = runTask(engine.stop());
    EXPECT_EQ(pieces, QStringList{piece(1)});
    auto f = files.file(piece(1));
    // The microphone sets the length. At 48000 Hz the 120 ms delay is 5760 frames, so channel one
    // starts with silence and has reached the system's 0.5 well before frame 20,480.
    ASSERT_EQ(f->frames(), 10 * 2048);
    EXPECT_EQ(f->planes[0].front(), 0.25f);
    EXPECT_EQ(f->planes[1].front(), 0.0f) << "priming";
    EXPECT_EQ(f->planes[1].back(), 0.5f);
    EXPECT_FALSE(mic.isRunning());
    EXPECT_FALSE(mic.hasTap());
    EXPECT_FALSE(system.latest()->running());
    EXPECT_FALSE(engine.recording());
    EXPECT_TRUE(runTask(engine.stop()).isEmpty()) << "no writer, no pieces";
}

TEST_F(EngineFixture, AMissingMicrophoneOrAFailedStartLeavesNothingRunning)
{
    // A rate of zero and, below, a channel count of zero both mean that there is no microphone.
    // Either is found before a file is created.
    mic.setFormat(AudioFormat{0, 1, SampleType::Float32});
    try {
        start();
        ADD_FAILURE() << "started";
    } catch (const NoInputError &e) {
        EXPECT_STREQ(e.what(), "No microphone is available.");
    }
    mic.setFormat(AudioFormat{48000, 0, SampleType::Float32});
    EXPECT_THROW(start(), NoInputError);
    EXPECT_EQ(files.created(), 0);
    EXPECT_FALSE(mic.hasTap());

    mic.setFormat(AudioFormat{48000, 1, SampleType::Float32});
    // This failure comes from starting the device and not from its format, so it is a different
    // exception, and the tap must be gone again afterwards.
    mic.setStartError(QStringLiteral("device busy"));
    EXPECT_THROW(start(), Platform::CaptureError);
    EXPECT_FALSE(mic.hasTap());
    EXPECT_FALSE(engine.recording());
    // System audio is made once the microphone runs, so none of these failed starts touched it.
    EXPECT_EQ(system.made(), 0);
}

TEST_F(EngineFixture, WithoutSystemAudioChannelOneIsSilentAndTheReasonLogged)
{
    // A failure of system audio does not fail the start: it comes back as text in the result and
    // in the log.
    system.failure = Platform::SystemAudioFailure(Platform::SystemAudioFailure::Stage::device, 6, "no stream");
    auto started = start();
    EXPECT_FALSE(started.tapRunning);
    EXPECT_EQ(started.tapError, QStringLiteral("The system audio device could not be made (6)."));
    EXPECT_EQ(lines().value(0),
              QStringLiteral("recording: no system audio (The system audio device could not be made (6).)"));
    for (int i = 0; i < 5; ++i)
        micBuffer(2048);
    engine.stopNow();
    // Channel one is filled with zeros to the microphone's length, here 10,240 frames, so the
    // piece still has two full channels.
    EXPECT_EQ(files.file(piece(1))->planes[1], std::vector<float>(5 * 2048, 0.0f));
    EXPECT_EQ(lastTick.othersHeardMs, 0);
    EXPECT_FALSE(lastTick.othersEverHeard);
}

TEST_F(EngineFixture, AVoiceProcessingThatWillNotTurnOffIsLoggedAndRecordingGoesOn)
{
    Platform::Sim::SimCaptureEngine::Script script{AudioFormat{48000, 1, SampleType::Float32},
                                                   AudioFormat{48000, 1, SampleType::Float32}};
    script.voiceProcessing = true;
    script.voiceProcessingError = QStringLiteral("busy");
    Platform::Sim::SimCaptureEngine stubborn(script);
    RecordingEngine e({&stubborn, &system, &files, &clock, &log});
    // Passes an empty tick callback, which the engine has to accept.
    runTask(e.start(folder(), {}));
    EXPECT_TRUE(e.recording());
    EXPECT_EQ(lines().value(0), QStringLiteral("recording: voice processing could not be turned off (busy)"));
    e.stopNow();
}

TEST_F(EngineFixture, InputChangesKeepTheRateOrEndTheRecording)
{
    start();
    micBuffer(2048);
    // The format is unchanged, so the engine carries on in a new piece. The callback arrives
    // later, hence the wait for each entry in `changes`.
    mic.changeConfiguration();
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 1; }));
    EXPECT_TRUE(changes[0]);
    micBuffer(2048);

    // The input went away: the engine starts it again.
    mic.lose();
    mic.changeConfiguration();
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    EXPECT_TRUE(changes[1]);
    EXPECT_TRUE(mic.isRunning());
    micBuffer(2048);

    mic.lose();
    // Now the restart fails too. The engine reports false and logs the reason instead of throwing.
    mic.setStartError(QStringLiteral("gone"));
    mic.changeConfiguration();
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 3; }));
    EXPECT_FALSE(changes[2]);

    mic.setStartError(std::nullopt);
    // The microphone could start again here, but its 44100 Hz does not match the 48000 Hz the
    // recording began with, so this counts as lost as well.
    mic.setFormat(AudioFormat{44100, 1, SampleType::Float32});
    mic.changeConfiguration();
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 4; }));
    EXPECT_FALSE(changes[3]);

    const QStringList pieces = engine.stopNow();
    // Two changes carried on and added a piece each. The two that failed added none, and the stop
    // still returns all that was recorded.
    EXPECT_EQ(pieces, (QStringList{piece(1), piece(2), piece(3)}));
    EXPECT_EQ(frames(1), 2048);
    EXPECT_EQ(frames(2), 2048);
    const QStringList l = lines();
    // Skips the two lines written by the start.
    EXPECT_EQ(l.mid(2),
              (QStringList{QStringLiteral("recording: the input changed and the recording carried on"),
                           QStringLiteral("recording: the input changed and the recording carried on"),
                           QStringLiteral("recording: the microphone did not come back (gone)"),
                           QStringLiteral("recording: the input changed to 44100 Hz, which cannot go in this file")}));
}

TEST_F(EngineFixture, SleepHoldsAndWakeWritesTheSilenceFirst)
{
    start();
    micBuffer(2048);
    engine.hold();
    EXPECT_FALSE(mic.isRunning());
    EXPECT_FALSE(engine.tapRunning());
    micBuffer(2048); // held: dropped

    // The 5000 ms slept become 240,000 frames of silence at 48000 Hz, written at the head of a new
    // piece ahead of the next buffer.
    EXPECT_TRUE(runTask(engine.resumeAfterSleep(5000, false)));
    EXPECT_TRUE(mic.isRunning());
    EXPECT_TRUE(engine.tapRunning());
    // Waking makes a second system tap and does not reuse the one that was held.
    EXPECT_EQ(system.made(), 2);
    micBuffer(2048);
    engine.hold();
    // A user's pause survives the sleep; the slept time is still written.
    EXPECT_TRUE(runTask(engine.resumeAfterSleep(1000, true)));
    micBuffer(2048);
    engine.setPaused(false);
    micBuffer(2048);

    const QStringList pieces = engine.stopNow();
    EXPECT_EQ(pieces, (QStringList{piece(1), piece(2), piece(3)}));
    EXPECT_EQ(frames(1), 2048);
    EXPECT_EQ(frames(2), 240'000 + 2048);
    EXPECT_EQ(frames(3), 48'000 + 2048);
    EXPECT_EQ(lines().mid(2), (QStringList{QStringLiteral("recording: awake, carried on after 5 s"),
                                           QStringLiteral("recording: awake, carried on after 1 s")}));
}

// A resume that returns false leaves the engine held, so it can be tried again. The three tries
// here share one recording.
TEST_F(EngineFixture, WakingToAnotherMicrophoneSavesWhatThereIs)
{
    start();
    engine.hold();
    // 16000 Hz cannot go on in a recording made at 48000 Hz, so the resume refuses.
    mic.setFormat(AudioFormat{16000, 1, SampleType::Float32});
    EXPECT_FALSE(runTask(engine.resumeAfterSleep(1000, false)));
    EXPECT_EQ(lines().value(2),
              QStringLiteral("recording: woke to a different microphone (16000 Hz), saving what there is"));
    mic.setFormat(AudioFormat{48000, 1, SampleType::Float32});
    mic.setStartError(QStringLiteral("asleep still"));
    EXPECT_FALSE(runTask(engine.resumeAfterSleep(1000, false)));
    EXPECT_EQ(lines().value(3),
              QStringLiteral("recording: the microphone did not come back after sleep (asleep still)"));
    // Missing system audio does not stop the resume: with the microphone back it returns true and
    // logs the reason.
    system.failure = Platform::SystemAudioFailure(Platform::SystemAudioFailure::Stage::start, 3, "x");
    mic.setStartError(std::nullopt);
    EXPECT_TRUE(runTask(engine.resumeAfterSleep(1000, false)));
    EXPECT_EQ(lines().value(4),
              QStringLiteral("recording: no system audio after sleep (System audio could not start (3).)"));
    engine.stopNow();
}

TEST_F(EngineFixture, StopNowWaitsForQueuedWorkWithoutWaitingOnTheMainThread)
{
    std::vector<WriterTick> posted;
    runTask(engine.start(folder(), [&](const WriterTick &t) {
        // The store's way: hand the tick to the main thread, never wait for it.
        QMetaObject::invokeMethod(
            qApp, [&posted, t] { posted.push_back(t); }, Qt::QueuedConnection);
    }));
    for (int i = 0; i < 800; ++i)
        micBuffer(2048);
    // The main thread is blocked in here while the queue finishes. A tick that waited for the main
    // thread would lock both up, which is why the callback above posts its ticks.
    const QStringList pieces = engine.stopNow();
    EXPECT_EQ(pieces, (QStringList{piece(1), piece(2)}));
    // A piece is cut between buffers: 703 buffers are 1,439,744 frames, just short of the
    // 1,440,000 in 30 s, and the 704th passes it. The other 96 go into piece 2.
    EXPECT_EQ(frames(1), 704 * 2048) << "30 s reached at the 704th buffer";
    EXPECT_EQ(frames(2), 96 * 2048) << "everything queued before ran first";
    EXPECT_TRUE(files.file(piece(2))->closed);
    // The final tick has no microphone level but keeps the total time. Waiting for it also lets
    // every posted call run while `posted` still exists.
    ASSERT_TRUE(waitUntil([&] { return !posted.empty() && posted.back().you == 0 && posted.back().ms > 0; }));
    EXPECT_EQ(posted.back().ms, qint64(800) * 2048 * 1000 / 48000);
}

TEST_F(EngineFixture, AStopWhileTheMicrophoneStartsEndsTheStart)
{
    Platform::Sim::SimCaptureEngine::Script script{AudioFormat{48000, 1, SampleType::Float32},
                                                   AudioFormat{48000, 1, SampleType::Float32}};
    // The microphone's start now hangs until finishStart(), which leaves room to stop in between.
    script.slowStart = true;
    Platform::Sim::SimCaptureEngine slow(script);
    RecordingEngine e({&slow, &system, &files, &clock, &log});
    // Stays empty until the start has ended either way, so the wait below can tell "not yet" from
    // "did not throw".
    std::optional<bool> threw;
    // The lambda outlives its coroutine, which reads its captures.
    auto body = [&]() -> QCoro::Task<> {
        try {
            co_await e.start(folder(), {});
            threw = false;
        } catch (const std::exception &) {
            threw = true;
        }
    };
    auto starting = body();
    // There is no writer yet, so the stop returns no pieces.
    EXPECT_TRUE(runTask(e.stop()).isEmpty());
    // The microphone comes up after the stop. The start must notice that, throw, take its tap off
    // again and make no system audio.
    slow.finishStart();
    ASSERT_TRUE(waitUntil([&] { return threw.has_value(); }));
    EXPECT_TRUE(*threw);
    EXPECT_FALSE(e.recording());
    EXPECT_FALSE(slow.hasTap());
    EXPECT_EQ(system.made(), 0);
}

TEST_F(EngineFixture, AnEngineLeftWhileItsStopRunsWaitsForTheWriterBeforeGoing)
{
    // The writer's queue is held in its first tick while the stop is queued
    // behind it; the engine goes as soon as the queue may go on. The writer
    // closes its piece (the files) and reports its last tick (the sink)
    // before the engine is gone, so both may go with it.
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    // Atomic because the test's thread sets it while the writer's thread may be reading it.
    std::atomic<bool> engineGone = false;
    std::optional<bool> lastTickAfterEngine;
    auto e = std::make_unique<RecordingEngine>(RecordingEngine::Hardware{&mic, &system, &files, &clock, &log});
    runTask(e->start(folder(), [&](const WriterTick &t) {
        std::unique_lock g(lock);
        // Ticks with a microphone level wait until `open` is set and then pass freely. The final
        // tick has a level of zero, so it takes the other branch and notes whether the engine was
        // already gone.
        if (t.you > 0)
            cv.wait(g, [&] { return open; });
        else
            lastTickAfterEngine = engineGone.load();
    }));
    // Enough audio behind the held tick that the queue is still at work
    // when the engine goes.
    for (int i = 0; i < 800; ++i)
        micBuffer(2048);
    auto stopping = e->stop();
    {
        std::lock_guard g(lock);
        // Set under the lock, so the waiting tick cannot check it and fall asleep between this
        // change and the notify.
        open = true;
    }
    cv.notify_all();
    // Returns once the writer has finished. If it came back earlier, the flag set next would be
    // true in the last tick and the check below would fail.
    e.reset();
    engineGone = true;
    // The task outlives its engine and still delivers the pieces: two, since 800 buffers run past
    // 30 s.
    EXPECT_EQ(runTask(std::move(stopping)), (QStringList{piece(1), piece(2)}));
    std::lock_guard g(lock);
    EXPECT_EQ(lastTickAfterEngine, false);
    EXPECT_TRUE(files.file(piece(2))->closed);
}
