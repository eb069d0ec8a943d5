// The capture store on a private PulseAudio server: a whole recording, a
// sleep announced by a fake logind on a private bus, and a recorder killed
// with SIGKILL that the next launch's recovery joins.

#include "AudioCheck.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/MeetingLog.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/ChildProcess.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Audio/SleepWatch.h"
#include "Platform/Audio/SystemAudio.h"
#include "Platform/Clock.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <csignal>

using namespace Velto;
using namespace Velto::Testing;

namespace {

/// The machine's clocks, and a suspend of the machine: skip() moves the wall
/// and continuous time on at once, as they do across a real sleep, while
/// the monotonic time stands still.
class SuspendableClock final : public Platform::Clock {
public:
    qint64 uptimeMs() const override { return m_system.uptimeMs(); }
    qint64 continuousMs() const override { return m_system.continuousMs() + m_skipped; }
    QDateTime now() const override { return m_system.now().addMSecs(m_skipped); }
    // Waits in real time; a skip does not cut a running sleep short.
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token = {}) override
    {
        return m_system.sleep(duration, std::move(token));
    }
    void skip(std::chrono::milliseconds by) { m_skipped += by.count(); }

private:
    Platform::SystemClock m_system;
    // Skips add up here, and wall and continuous time both read this one value, so they stay in
    // step.
    qint64 m_skipped = 0;
};

// Runs the store on the real capture, system audio and file backends, against a sound server
// private to the test. Each test makes its store as a local, so the store is gone before the
// members it points to.
class PulseStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server reports why it could not start, and an empty reason means it is running.
        if (const QString why = server.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    }
    // The store keeps plain pointers to what is passed in, so a sleep watch or a listener has to
    // be declared before the store and outlive it. Left null, the recording runs without them.
    std::unique_ptr<CaptureStore> makeStore(Platform::SleepWatch *sleep = nullptr, RecordingSaved *saved = nullptr)
    {
        CaptureStore::Deps deps;
        deps.saved = saved;
        deps.hardware = {&mic, &system, &files, &clock, &log};
        deps.root = root();
        deps.clock = &clock;
        deps.sleep = sleep;
        return std::make_unique<CaptureStore>(std::move(deps));
    }
    QString root() const { return dir.filePath(QStringLiteral("Recordings")); }

    PulseTestServer server;
    QTemporaryDir dir;
    Platform::PulseCaptureEngine mic{Platform::PulseCaptureEngine::Mode::native};
    Platform::PulseSystemAudioBackend system;
    Platform::FfmpegAudioFiles files;
    SuspendableClock clock;
    MeetingLog log{dir.filePath(QStringLiteral("meetings.log"))};
};

} // namespace

TEST_F(PulseStore, ARecordingStartsRunsAndStopsIntoOneJoinedFileAndItsFinalMeta)
{
    auto mine = server.playTone(440, 10);
    // The two sides play different pitches, so a swapped or mixed channel would show in the
    // decoded file.
    auto theirs = server.playTone(1000, 10, PulseTestServer::othersSinkName);
    ASSERT_TRUE(mine && theirs);
    QStringList saved;
    struct : RecordingSaved {
        QStringList *ids = nullptr;
        void recordingSaved(const QString &id) override { *ids << id; }
    } savedTo;
    savedTo.ids = &saved;
    auto store = makeStore(nullptr, &savedTo);
    runTask(store->start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
    ASSERT_EQ(store->state(), CaptureStore::State::recording) << store->error().toStdString();
    const QString id = store->meta()->id;
    // Elapsed time follows audio that arrives in real time, so reaching 3 s takes at least that
    // long; the 15 s limit leaves room for a slow server.
    ASSERT_TRUE(waitUntil([&] { return store->elapsedMs() >= 3000; }, std::chrono::seconds(15)));
    runTask(store->stop(CaptureStore::StopReason::you));

    ASSERT_EQ(saved, QStringList{id}) << store->error().toStdString();
    const QString folder = root() + "/" + id;
    const auto meta = RecordingFiles::readMeta(folder);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->finalFile, QStringLiteral("recording.m4a"));
    EXPECT_EQ(meta->stopReason, QStringLiteral("you"));
    EXPECT_EQ(meta->segments, QStringList{"seg-0001.m4a"});
    EXPECT_GE(*meta->durationMs, 3000);
    const Decoded d = decodeAll(files, folder + "/recording.m4a");
    // One plane for each side: the microphone's comes first, and that is the one checked for the
    // 440 Hz tone.
    ASSERT_EQ(d.planes.size(), 2u);
    EXPECT_TRUE(carries(d.planes[0], qsizetype(d.rate), 440, 1000, d.rate));
}

TEST_F(PulseStore, ASleepFromLogindIsWrittenAsSilenceAndTheRecordingCarriesOn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not installed");
    ChildProcess bus;
    ASSERT_TRUE(bus.start(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")},
                          {}, std::nullopt, true));
    // With --print-address the daemon writes its address as its first line, which is the only way
    // the test learns where to connect.
    const QString address = QString::fromUtf8(bus.readLine(5000)).trimmed();
    ASSERT_FALSE(address.isEmpty());
    auto mine = server.playTone(440, 20);
    ASSERT_TRUE(mine);
    {
        // One connection listens and the other plays logind. Taking logind's bus name works
        // because this bus is private; the machine's own logind is not involved.
        auto watched = QDBusConnection::connectToBus(address, QStringLiteral("velto-store-watch"));
        auto logind = QDBusConnection::connectToBus(address, QStringLiteral("velto-store-logind"));
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        Platform::LogindSleepWatch watch(watched);
        // A signal sent before the subscription exists is simply lost, so this has to hold before
        // the sleep is announced.
        ASSERT_TRUE(watch.isWatching());
        auto store = makeStore(&watch);
        runTask(store->start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
        ASSERT_EQ(store->state(), CaptureStore::State::recording);
        const QString id = store->meta()->id;
        ASSERT_TRUE(waitUntil([&] { return store->elapsedMs() >= 2000; }, std::chrono::seconds(15)));

        // As logind does, it sends true just before the sleep and false after the wake.
        auto prepare = [&](bool going) {
            auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
            signal << going;
            logind.send(signal);
        };
        // The store measures the sleep on its clock from the moment it
        // held to the wake; what the test and the bus add to the skipped
        // time is bounded by the real time from the announcement to the
        // notice.
        QElapsedTimer asleep;
        asleep.start();
        prepare(true);
        // Flushes first, so that lines still buffered are seen. A log that can't be opened reads
        // as empty, and the wait then tries again.
        const auto logText = [&] {
            log.flush();
            QFile f(log.file());
            return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
        };
        // The clock may be moved only after the store has held. Skipped earlier, the 2500 ms would
        // fall before the start of the store's measurement and be missed.
        ASSERT_TRUE(waitUntil([&] { return logText().find("going to sleep, holding at") != std::string::npos; }))
            << logText();
        // This is the place in the recording where the silence begins; the checks on the file
        // below count from it.
        const qint64 heldAt = store->elapsedMs();
        clock.skip(std::chrono::milliseconds(2500));
        prepare(false);
        ASSERT_TRUE(waitUntil([&] { return store->warning().has_value(); }, std::chrono::seconds(15))) << logText();
        // The notice shows whole seconds, so each value from 2 up to the bound is accepted. With
        // 700 ms of real time the bound is 3200 ms, and both 2 s and 3 s pass.
        const qint64 longest = 2500 + asleep.elapsed();
        const QString notice = store->warning().value_or(QString());
        bool known = false;
        for (qint64 s = 2; s <= longest / 1000 && !known; ++s)
            known = notice == QStringLiteral("This computer slept for %1 s. The recording carried on.").arg(s);
        EXPECT_TRUE(known) << notice.toStdString() << " (at most " << longest << " ms asleep)";
        // Elapsed time includes the sleep, so this waits past the 2500 ms of silence and for 1500
        // ms of new sound after it.
        ASSERT_TRUE(waitUntil([&] { return store->elapsedMs() >= heldAt + 2500 + 1500; }, std::chrono::seconds(15)));
        runTask(store->stop(CaptureStore::StopReason::you));

        const QString folder = root() + "/" + id;
        const auto meta = RecordingFiles::readMeta(folder);
        ASSERT_TRUE(meta && meta->finalFile) << store->error().toStdString();
        EXPECT_EQ(meta->segments.size(), 2) << "the piece closed before sleep, a new one after";
        const Decoded d = decodeAll(files, folder + "/recording.m4a");
        // The silence written for the sleep, where the tone played before and after.
        const auto from = qsizetype((heldAt + 300) * d.rate / 1000);
        // The window starts 300 ms after the hold and ends 500 ms before the skipped time is over,
        // which keeps the tone's edges out of it. Held at 2100 ms and at 48 kHz, it covers samples
        // 115200 to 196800.
        const auto to = qsizetype((heldAt + 2000) * d.rate / 1000);
        // The loop below indexes up to this point without a check of its own.
        ASSERT_GT(qsizetype(d.planes[0].size()), to);
        float loudest = 0;
        for (qsizetype i = from; i < to; ++i)
            loudest = std::max(loudest, std::abs(d.planes[0][size_t(i)]));
        // The audio has been through an encoder, so silence is tested as nearly zero, not as exact
        // zeros.
        EXPECT_LT(loudest, 0.01f);
        EXPECT_TRUE(carries(d.planes[0], qsizetype(d.rate), 440, 1000, d.rate));
    }
    // The connections are closed by name only after the block above has destroyed the store and
    // the watch that used them.
    QDBusConnection::disconnectFromBus(QStringLiteral("velto-store-watch"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velto-store-logind"));
}

TEST_F(PulseStore, ARecorderKilledMidwayIsJoinedAtTheNextLaunchAsACrash)
{
    auto mine = server.playTone(440, 20);
    ASSERT_TRUE(mine);
    const QString id = QStringLiteral("2026-01-15T09-00-00-abcdef");
    const QString folder = root() + "/" + id;
    // The recorder is a program of its own beside the test binary, because SIGKILL would end the
    // test too if the recording ran in this process.
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/velto_recording_helper");
    ChildProcess recorder;
    ASSERT_TRUE(
        recorder.start(helper, {folder}, {{QStringLiteral("PULSE_SERVER"), server.address()}}, std::nullopt, true));
    qint64 lastMs = 0;
    while (lastMs < 3000) {
        // The helper reports its position as lines such as "ms 1200". A read that times out yields
        // no such line and fails the check, so the loop can't hang.
        const QByteArray line = recorder.readLine(10000);
        ASSERT_TRUE(line.startsWith("ms ")) << line.constData();
        lastMs = line.mid(3).toLongLong();
        // Written once, as soon as the folder is there. It holds no end time and no stop reason,
        // just like the metadata of a recording that is still running.
        if (!QFile::exists(folder + "/meta.json") && QDir(folder).exists()) {
            // What the store writes once the engine has made the folder.
            RecordingMeta meta;
            meta.id = id;
            meta.title = QStringLiteral("Recording");
            meta.startedAt = QDateTime::currentDateTimeUtc();
            meta.sampleRate = 48000;
            ASSERT_TRUE(RecordingFiles::writeMeta(meta, folder));
        }
    }
    // SIGKILL can't be caught, so the recorder gets no chance to close its piece.
    recorder.kill(SIGKILL);
    // Reports sent before the kill may still wait in the pipe. They are read until none comes for
    // 200 ms, so that lastMs is the true last position.
    for (QByteArray line; !(line = recorder.readLine(200)).isEmpty();)
        if (line.startsWith("ms "))
            lastMs = std::max(lastMs, line.mid(3).toLongLong());

    // A fresh store over the same root stands for the next launch; it knows the recording only
    // from what is on disk.
    auto store = makeStore();
    runTask(store->recoverAtLaunch(), std::chrono::seconds(30));
    const auto meta = RecordingFiles::readMeta(folder);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->finalFile, QStringLiteral("recording.m4a"));
    EXPECT_EQ(meta->stopReason, QStringLiteral("crash"));
    EXPECT_TRUE(meta->endedAt);
    EXPECT_EQ(meta->segments, QStringList{"seg-0001.m4a"});
    const Decoded d = decodeAll(files, folder + "/recording.m4a");
    const double seconds = double(d.frames()) / d.rate;
    // The end may lose up to a second that had not reached the disk, and may run slightly past the
    // last report. For a last report of 3200 ms, the length has to lie between 2.2 and 3.7 s.
    EXPECT_GT(seconds, lastMs / 1000.0 - 1.0);
    EXPECT_LT(seconds, lastMs / 1000.0 + 0.5);
}
