// The recording writer's path per second of 48 kHz audio (pairing, levels,
// both 16 kHz feeds, AAC pieces through FFmpeg), and the join's speed, alone
// and beside FFmpeg's command line joining the same pieces to the same AAC
// settings (JoinBesideFfmpeg; Debian's ffmpeg package).
// Run by hand: build/tests/Features/Capture/bench/velto_recording_bench

#include "Features/Capture/RecordingWriter.h"
#include "Features/Capture/Stitcher.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Clock.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <sys/resource.h>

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

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Five minutes of pieces joined by the stitcher and by `ffmpeg` (the concat
// demuxer, AAC at 128 kbit/s with the fast coder the pieces use), one after
// the other in each iteration; CPU and wall seconds of each, and the ratios.
void JoinBesideFfmpeg(benchmark::State &state)
{
    Platform::FfmpegAudioFiles files;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("rec"));
    const QStringList pieces = writeSeconds(folder, files, 300);
    const QString list = dir.filePath(QStringLiteral("pieces.txt"));
    {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the list of pieces");
            return;
        }
        for (const QString &piece : pieces)
            f.write("file '" + piece.toUtf8() + "'\n");
    }
    const QStringList args{
        QStringLiteral("-nostdin"),   QStringLiteral("-v"),     QStringLiteral("error"),
        QStringLiteral("-f"),         QStringLiteral("concat"), QStringLiteral("-safe"),
        QStringLiteral("0"),          QStringLiteral("-i"),     list,
        QStringLiteral("-vn"),        QStringLiteral("-c:a"),   QStringLiteral("aac"),
        QStringLiteral("-aac_coder"), QStringLiteral("fast"),   QStringLiteral("-b:a"),
        QStringLiteral("128k"),       QStringLiteral("-y"),     dir.filePath(QStringLiteral("ffmpeg.m4a"))};
    double ours = 0, theirs = 0, oursWall = 0, theirsWall = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double before = cpuSeconds(RUSAGE_SELF);
        benchmark::DoNotOptimize(Stitcher::stitchNow(pieces, folder, files));
        ours += cpuSeconds(RUSAGE_SELF) - before;
        oursWall += double(wall.restart()) / 1000.0;
        const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
        if (QProcess::execute(QStringLiteral("ffmpeg"), args) != 0) {
            state.SkipWithError("ffmpeg is not installed (apt-get install ffmpeg) or failed");
            return;
        }
        theirs += cpuSeconds(RUSAGE_CHILDREN) - childBefore;
        theirsWall += double(wall.elapsed()) / 1000.0;
    }
    const double n = double(state.iterations());
    state.counters["velto_cpu_s"] = ours / n;
    state.counters["ffmpeg_cpu_s"] = theirs / n;
    state.counters["cpu_ratio"] = ours / theirs;
    state.counters["velto_wall_s"] = oursWall / n;
    state.counters["ffmpeg_wall_s"] = theirsWall / n;
    state.counters["wall_ratio"] = oursWall / theirsWall;
    state.counters["pieces"] = double(pieces.size());
    state.counters["audio_s"] = 300;
}
BENCHMARK(JoinBesideFfmpeg)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace
