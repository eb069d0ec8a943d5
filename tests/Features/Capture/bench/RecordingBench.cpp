// The recording writer's path per second of 48 kHz audio (pairing, levels,
// both 16 kHz feeds, AAC pieces through FFmpeg), and the join's speed.
// Run by hand: build/tests/Features/Capture/bench/velto_recording_bench

#include "Features/Capture/RecordingWriter.h"
#include "Features/Capture/Stitcher.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Clock.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <cmath>
#include <numbers>

using namespace Velto;

namespace {

constexpr double rate = 48000;
constexpr int frames = 2048;

std::vector<float> tone(double hz, int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = 0.3f * float(std::sin(2 * std::numbers::pi * hz * i / rate));
    return v;
}

// Writes `seconds` of both sides through a writer, as the capture threads
// would hand them over, and waits for the writer to finish.
QStringList writeSeconds(const QString &folder, Platform::AudioFiles &files, int seconds)
{
    Platform::SystemClock clock;
    auto you = std::make_shared<StreamState<QByteArray>>(64);
    auto others = std::make_shared<StreamState<QByteArray>>(64);
    RecordingWriter::Setup s;
    s.folder = folder;
    s.source = Platform::AudioFormat{rate, 1, Platform::SampleType::Float32};
    s.feed = you;
    s.othersFeed = others;
    s.onTick = [](const WriterTick &t) { benchmark::DoNotOptimize(t); };
    s.files = &files;
    s.clock = &clock;
    auto w = RecordingWriter::make(s);
    const auto mic = tone(440, frames);
    const auto sys = tone(1000, 960);
    qint64 sysAt = 0;
    for (qint64 at = 0; at < qint64(seconds * rate); at += frames) {
        for (; sysAt < at + frames; sysAt += 960)
            w->pushOthers(sys, rate);
        w->push(Platform::AudioBuffer{mic.data(), frames, s.source});
    }
    return w->finishBlocking();
}

void WriterPathPerSecond(benchmark::State &state)
{
    Platform::FfmpegAudioFiles files;
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(writeSeconds(dir.filePath(QString::number(run++)), files, 10));
    state.counters["audio_s"] = 10;
}
// CPU time counts every thread's: the writer does its work on its own queue.
BENCHMARK(WriterPathPerSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void JoinPerMinute(benchmark::State &state)
{
    Platform::FfmpegAudioFiles files;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("rec"));
    const QStringList pieces = writeSeconds(folder, files, 60);
    for (auto _ : state)
        benchmark::DoNotOptimize(Stitcher::stitchNow(pieces, folder, files));
    state.counters["audio_s"] = 60;
    state.counters["pieces"] = double(pieces.size());
}
BENCHMARK(JoinPerMinute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
