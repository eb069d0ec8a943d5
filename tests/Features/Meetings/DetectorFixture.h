#pragma once

// A meeting detector on the fake clock, with scripted senses, a recording
// double and the call card's controller over recorded panels.

#include "Features/Meetings/MeetingDetector.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Meetings/MeetingSenses.h"
#include "MeetingSnapshotBuilder.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimFloatingPanels.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <atomic>
#include <mutex>

namespace Velto::Testing {

/// Senses that answer what the test last set. Snapshots are read on a
/// worker thread, so the script sits under a lock.
class ScriptedSenses final : public MeetingSenses {
public:
    void set(const MeetingSnapshot &snapshot)
    {
        std::lock_guard lock(m_lock);
        m_snapshot = snapshot;
    }
    Running runningApps() override
    {
        std::lock_guard lock(m_lock);
        return {m_snapshot.apps, m_snapshot.foregroundAppId};
    }
    MeetingSnapshot snapshot(const QList<SensedApp> &, const std::optional<QString> &, bool probe, double now) override
    {
        std::lock_guard lock(m_lock);
        probes.push_back(probe ? now : -1);
        threads.push_back(QThread::currentThread());
        MeetingSnapshot s = m_snapshot;
        s.now = now;
        return s;
    }
    /// With `atHand`, readings without a probe are at hand, as the sound
    /// server's are while nothing changes.
    std::optional<MeetingSnapshot> snapshotAtHand(const QList<SensedApp> &apps, const std::optional<QString> &front,
                                                  bool probe, double now) override
    {
        if (!atHand || probe)
            return std::nullopt;
        {
            std::lock_guard lock(m_lock);
            readAtHand.push_back(QThread::currentThread());
        }
        return snapshot(apps, front, probe, now);
    }
    bool accessibilityOn() override { return trusted; }
    bool micAllowed() override { return mic; }

    std::atomic<bool> atHand{false};
    /// The thread each reading at hand was taken on.
    std::vector<QThread *> readAtHand;

    std::atomic<bool> trusted{true};
    std::atomic<bool> mic{true};
    /// Per snapshot: the time it was taken when browsers were probed, else -1.
    std::vector<double> probes;
    /// Per snapshot: the thread it was read on.
    std::vector<QThread *> threads;

private:
    std::mutex m_lock;
    MeetingSnapshot m_snapshot;
};

/// The recording as the detector sees it: starts succeed or fail as set.
class FakeCapture final : public MeetingCapture {
public:
    struct Start {
        QString title;
        std::optional<MeetingPlatform> platform;
        std::optional<QString> appId;
    };
    bool active() const override { return isActive; }
    QString error() const override { return lastError; }
    std::optional<CaptureStore::CallEnded> callEnded() const override { return notice; }
    void setCallEnded(std::optional<CaptureStore::CallEnded> value) override
    {
        if (value != notice)
            notices.push_back(value);
        notice = value;
    }
    QCoro::Task<> start(QString title, std::optional<MeetingPlatform> platform, std::optional<QString> appId) override
    {
        starts.push_back({title, platform, appId});
        if (refuse) {
            lastError = refuse.value();
        } else {
            isActive = true;
        }
        co_return;
    }
    QCoro::Task<> stop(CaptureStore::StopReason reason) override
    {
        stops.push_back(reason);
        isActive = false;
        notice.reset();
        co_return;
    }
    void setOnKeepRecording(std::function<void()> callback) override { onKeep = std::move(callback); }
    /// The handle's keep-recording action.
    void keepRecording()
    {
        if (!notice || notice->kind != CaptureStore::CallEnded::Kind::savingIn)
            return;
        notice = CaptureStore::CallEnded::stillRecording();
        if (onKeep)
            onKeep();
    }

    bool isActive = false;
    QString lastError;
    std::optional<QString> refuse; ///< the error of every start, when set
    std::optional<CaptureStore::CallEnded> notice;
    std::vector<std::optional<CaptureStore::CallEnded>> notices;
    std::vector<Start> starts;
    std::vector<CaptureStore::StopReason> stops;
    std::function<void()> onKeep;
};

struct DetectorFixture : ::testing::Test {
    QTemporaryDir dir;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimScreenSource screens{clock};
    Platform::Sim::SimTicker ticker{clock};
    Platform::Sim::SimFloatingPanels panels;
    ScriptedSenses senses;
    FakeCapture capture;
    MeetingLog log{dir.filePath(QStringLiteral("meetings.log"))};
    bool signedIn = true;
    MeetingDetector::CallSettings settings;
    std::unique_ptr<MeetingDetector> detector;

    void SetUp() override
    {
        screens.list = {Platform::ScreenInfo{0, QRectF(0, 0, 1440, 900), 1, QRectF(0, 0, 1440, 875)}};
        screens.setPointer(QPointF(100, 100));
        MeetingDetector::Deps deps;
        deps.clock = &clock;
        deps.log = &log;
        deps.senses = &senses;
        deps.prompt.clock = &clock;
        deps.prompt.screens = &screens;
        deps.prompt.ticker = &ticker;
        deps.prompt.panels = &panels;
        detector = std::make_unique<MeetingDetector>(std::move(deps));
        MeetingDetector::Inputs inputs;
        inputs.signedIn = [this] { return signedIn; };
        inputs.settings = [this] { return settings; };
        inputs.capture = &capture;
        detector->bind(std::move(inputs));
    }

    double now() const { return double(clock.uptimeMs()) / 1000; }

    /// Starts the loop and waits for its first tick.
    void begin()
    {
        detector->start();
        ASSERT_TRUE(waitUntil([&] { return detector->ticks() == 1; }));
    }
    /// Lets `seconds` ticks run, one a second, with `snapshot` sensed.
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            const int n = detector->ticks();
            clock.advance(std::chrono::milliseconds(1000));
            ASSERT_TRUE(waitUntil([&] { return detector->ticks() == n + 1; })) << "tick " << n + 1;
        }
    }
    /// The log's lines without their time stamps.
    QStringList lines()
    {
        log.flush();
        QFile file(log.file());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.size() > 24)
                out.append(QString::fromUtf8(line.mid(24)));
        }
        return out;
    }
    QStringList linesStarting(const QString &prefix)
    {
        QStringList out;
        for (const QString &l : lines())
            if (l.startsWith(prefix))
                out.append(l);
        return out;
    }
    /// A Zoom call in the Zoom application, as the sensors see it.
    static MeetingSnapshot zoomCall() { return Snap(0).mic().app(zoom, false, QStringLiteral("zoom.us")).inOut(zoom); }
    static MeetingSnapshot quiet() { return Snap(0); }
};

} // namespace Velto::Testing
