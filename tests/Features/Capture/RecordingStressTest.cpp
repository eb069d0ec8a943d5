// The recording's threads under load: the capture thread and the system
// tap's thread push all the time while the main thread pauses, holds,
// resumes and stops. Built with -DVELTO_SANITIZE=thread this is the race
// check of the writer's design (run it with
// TSAN_OPTIONS=suppressions=<source>/tests/Features/Capture/tsan.supp, which
// waives only the internals of Qt and libpulse, neither built with the
// sanitizer); in the ordinary build it checks that nothing is lost, doubled
// or deadlocked.

#include "Features/Capture/RecordingEngine.h"
#include "Platform/Clock.h"
#include "Platform/Sim/MemoryAudioFiles.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimSystemAudio.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <atomic>
#include <thread>

using namespace Velto;
using namespace Velto::Testing;
using Platform::AudioFormat;
using Platform::SampleType;

TEST(RecordingStress, TapThreadSystemBlocksPauseAndStopRaceCleanly)
{
    QTemporaryDir dir;
    const AudioFormat format{48000, 1, SampleType::Float32};
    Platform::Sim::SimCaptureEngine mic(Platform::Sim::SimCaptureEngine::Script{format, format});
    Platform::Sim::SimSystemAudioBackend system;
    Platform::Sim::MemoryAudioFiles files;
    Platform::SystemClock clock;
    RecordingEngine engine({&mic, &system, &files, &clock, nullptr});

    for (int round = 0; round < 6; ++round) {
        std::atomic<qint64> ticks{0};
        const QString folder = dir.filePath(QStringLiteral("r%1").arg(round));
        auto started = runTask(engine.start(folder, [&](const WriterTick &) { ++ticks; }));
        std::atomic<bool> go{true};
        std::thread capture([&] {
            const std::vector<float> buffer(2048, 0.1f);
            while (go)
                mic.push(Platform::AudioBuffer{buffer.data(), 2048, format});
        });
        std::thread tap([&] {
            const std::vector<float> block(2 * 960, 0.2f);
            while (go)
                if (auto s = system.latest())
                    s->deliverFloats(block);
        });
        for (int i = 0; i < 20; ++i) {
            engine.setPaused(i % 2 == 0);
            if (i == 10) {
                engine.hold();
                EXPECT_TRUE(runTask(engine.resumeAfterSleep(100, false)));
            }
            while (started.you.tryNext()) {
            }
            while (started.others.tryNext()) {
            }
            std::this_thread::yield();
        }
        // Stop while both threads still push: the first half awaited, the
        // second half at once, as at quitting.
        const QStringList pieces = round % 2 ? engine.stopNow() : runTask(engine.stop());
        go = false;
        capture.join();
        tap.join();
        EXPECT_FALSE(engine.recording());
        ASSERT_FALSE(pieces.isEmpty());
        for (const QString &p : pieces) {
            auto f = files.file(p);
            ASSERT_TRUE(f);
            EXPECT_TRUE(f->closed);
            EXPECT_EQ(f->planes[0].size(), f->planes[1].size());
        }
        EXPECT_GT(ticks.load(), 0);
    }
}
