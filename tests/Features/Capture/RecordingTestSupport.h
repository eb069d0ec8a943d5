/*
 * Builds a RecordingWriter on feeds, files, a clock and a tick list that the fixture owns, pushes
 * synthetic buffers into it and reads the results back by piece number. A test pushes, then calls
 * drain or a finish, and looks at channels or ticks after that. A further makeWriter gets fresh
 * feeds but shares the folder, files, clock and ticks, so its pieces start again at seg-0001.
 */
#pragma once

// A writer over in-memory pieces and a fake clock, and readers of what it wrote.

#include "Features/Capture/RecordingWriter.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/MemoryAudioFiles.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <mutex>
#include <numeric>
#include <vector>

namespace Velto::Testing {

class WriterFixture : public ::testing::Test {
protected:
    std::shared_ptr<RecordingWriter> makeWriter(double rate = 48000)
    {
        you = std::make_shared<StreamState<QByteArray>>(64);
        others = std::make_shared<StreamState<QByteArray>>(64);
        RecordingWriter::Setup s;
        s.folder = dir.filePath(QStringLiteral("rec"));
        s.source = Platform::AudioFormat{rate, 1, Platform::SampleType::Float32};
        s.feed = you;
        s.othersFeed = others;
        // The callback holds a bare pointer to the fixture, so it must not run once the fixture is
        // gone.
        s.onTick = [this](const WriterTick &t) {
            std::lock_guard g(tickLock);
            ticks.push_back(t);
        };
        s.files = &files;
        s.clock = &clock;
        return RecordingWriter::make(std::move(s));
    }

    /// One mono microphone buffer of `n` frames, every sample `value`.
    static void mic(RecordingWriter &w, int n, float value = 0.25f)
    {
        const std::vector<float> s(size_t(n), value);
        w.push(Platform::AudioBuffer{s.data(), n, Platform::AudioFormat{w.rate(), 1, Platform::SampleType::Float32}});
    }
    /// System samples numbered from `first` (so positions can be checked).
    static void numbered(RecordingWriter &w, int first, int count, double rate = 0)
    {
        std::vector<float> s(static_cast<size_t>(count));
        // Floats hold whole numbers exactly up to 16,777,216, so equality checks on positions are
        // exact for the counts used here.
        std::iota(s.begin(), s.end(), float(first));
        w.pushOthers(std::move(s), rate > 0 ? rate : w.rate());
    }

    QString piece(int n) const
    {
        // Four is a minimum width: 1 gives seg-0001 and 10000 gives seg-10000.
        return QDir(dir.filePath(QStringLiteral("rec")))
            .filePath(QStringLiteral("seg-%1.m4a").arg(n, 4, 10, QLatin1Char('0')));
    }
    std::vector<float> channel(int pieceNumber, int c) const
    {
        // A piece that was not made reads as empty, so a size check fails instead of a null being
        // followed.
        auto f = files.file(piece(pieceNumber));
        return f ? f->planes[size_t(c)] : std::vector<float>{};
    }
    std::vector<WriterTick> takeTicks()
    {
        std::lock_guard g(tickLock);
        // Emptying the list means each call returns just the ticks since the last one.
        return std::exchange(ticks, {});
    }

    QTemporaryDir dir;
    Platform::Sim::FakeClock clock;
    Platform::Sim::MemoryAudioFiles files;
    std::shared_ptr<StreamState<QByteArray>> you, others;
    std::mutex tickLock;
    std::vector<WriterTick> ticks;
};

/// `count` numbers from `first` on.
inline std::vector<float> run(int first, int count)
{
    std::vector<float> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), float(first));
    return v;
}

inline std::vector<float> slice(const std::vector<float> &v, size_t from, size_t count)
{
    if (from >= v.size())
        return {};
    // The end is clipped, so a channel that came out short shows as a mismatch, not as a read past
    // its end.
    return {v.begin() + qsizetype(from), v.begin() + qsizetype(std::min(v.size(), from + count))};
}

} // namespace Velto::Testing
