#pragma once

// A capture store over the engine's doubles: a scripted microphone and
// system audio, in-memory pieces, a fake clock, and a temporary root.

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/LiveWords.h"
#include "Features/Capture/MeetingLog.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/MemoryAudioFiles.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimSystemAudio.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace Velto::Testing {

/// Keeps the ids of the recordings a store reports saved.
struct SavedInto final : RecordingSaved {
    explicit SavedInto(QStringList &ids) : ids(ids) {}
    void recordingSaved(const QString &id) override { ids << id; }
    QStringList &ids;
};

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture()
        : mic(Platform::Sim::SimCaptureEngine::Script{Platform::AudioFormat{48000, 1, Platform::SampleType::Float32},
                                                      Platform::AudioFormat{48000, 1, Platform::SampleType::Float32}}),
          log(dir.filePath(QStringLiteral("meetings.log"))), defaults(dir.filePath(QStringLiteral("defaults.json")))
    {
        store = std::make_unique<CaptureStore>(deps());
    }

    /// What the store is made of, for a fixture that changes a seam.
    CaptureStore::Deps deps()
    {
        CaptureStore::Deps deps;
        deps.hardware = {&mic, &system, &files, &clock, &log};
        deps.root = root();
        deps.clock = &clock;
        deps.mic = &permission;
        deps.sleep = &sleep;
        deps.sensors = &sensors;
        deps.defaults = &defaults;
        deps.saved = &savedTo;
        deps.account = [this] { return signedIn; };
        deps.accountPending = [this] { return accountPending; };
        return deps;
    }

    /// Who the store finds signed in.
    std::optional<RecordingAccount> signedIn = RecordingAccount{QStringLiteral("usr_kj"),
                                                                QStringLiteral("katherine@example.com"),
                                                                QStringLiteral("Katherine Johnson")};

    /// Who is signed in is not known yet (the session is being restored).
    bool accountPending = false;

    QString root() const { return dir.filePath(QStringLiteral("Recordings")); }
    QString folder() const { return store->files().folderOf(id); }

    void start(std::optional<MeetingPlatform> platform = std::nullopt, std::optional<QString> app = std::nullopt)
    {
        runTask(store->start(QStringLiteral("Zoom call"), platform, app));
        if (auto m = store->meta())
            id = m->id;
    }
    void stop(CaptureStore::StopReason reason = CaptureStore::StopReason::you) { runTask(store->stop(reason)); }
    /// Microphone audio, enough for the writer to open a piece.
    void audio(int buffers = 4)
    {
        for (int i = 0; i < buffers; ++i)
            mic.pushFloats(std::vector<float>(2048, 0.25f));
    }
    std::optional<RecordingMeta> diskMeta() const { return RecordingFiles::readMeta(folder()); }
    QStringList logLines()
    {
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
    /// A writer report of `ms` with both sides at `level`.
    static WriterTick tick(qint64 ms, float you = 0.5f, float others = 0.0f, qint64 heard = 0, bool ever = false)
    {
        return WriterTick{ms, you, others, heard, ever};
    }
    /// Runs what the ticks scheduled (automatic stops) to its end.
    bool settle()
    {
        return waitUntil([this] {
            return store->state() == CaptureStore::State::idle || store->state() == CaptureStore::State::recording
                   || store->state() == CaptureStore::State::paused;
        });
    }

    QTemporaryDir dir;
    Platform::Sim::SimCaptureEngine mic;
    Platform::Sim::SimSystemAudioBackend system;
    Platform::Sim::MemoryAudioFiles files;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimMicPermission permission;
    Platform::Sim::SimSleepWatch sleep;
    Platform::Sim::SimMeetingSensors sensors;
    MeetingLog log;
    Platform::UserDefaults defaults;
    QStringList saved;
    SavedInto savedTo{saved};
    std::unique_ptr<CaptureStore> store;
    QString id;
};

} // namespace Velto::Testing
