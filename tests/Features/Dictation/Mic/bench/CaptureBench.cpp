// Cost of the capture path, from one engine buffer to every listener, and the
// delay until a listener waiting on the main thread has the chunk.
// Run by hand: velto_mic_bench [--benchmark_filter=...]

#include "Core/Async/AudioRing.h"
#include "Core/Async/Fanout.h"
#include "Features/Dictation/Mic/MicTap.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QtCore/QEventLoop>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace Velto;
using Platform::AudioBuffer;
using Platform::AudioFormat;
using Platform::SampleType;

namespace {

struct Path {
    std::shared_ptr<AudioRing> ring = std::make_shared<AudioRing>(600);
    std::shared_ptr<Fanout<QByteArray>> frames = std::make_shared<Fanout<QByteArray>>(false);
    std::shared_ptr<Fanout<double>> levels = std::make_shared<Fanout<double>>(true);
    std::vector<Stream<QByteArray>> listeners;
    Stream<double> meter;

    Path(int listenerCount)
    {
        ring->mark(0);
        listeners.push_back(ring->openGate(16000, 3200, [&](const QList<QByteArray> &chunks) {
            auto s = frames->subscribe(100, chunks);
            frames->setOpen(true);
            return s;
        }));
        for (int i = 1; i < listenerCount; ++i)
            listeners.push_back(frames->subscribe(100));
        meter = levels->subscribe(1);
    }
    // Listeners read what arrived, as the session's readers would.
    void read()
    {
        for (auto &l : listeners)
            while (l.tryNext()) {
            }
        meter.tryNext();
    }
};

template <typename Sample>
std::vector<Sample> tone(const AudioFormat &f, int frames)
{
    std::vector<Sample> s(size_t(frames) * size_t(f.channels));
    for (int i = 0; i < frames; ++i) {
        const double v = 0.3 * std::sin(2 * 3.14159265358979 * 440 * i / f.sampleRate);
        for (int c = 0; c < f.channels; ++c)
            s[size_t(i) * size_t(f.channels) + size_t(c)] = std::is_same_v<Sample, float> ? Sample(v)
                                                                                          : Sample(v * 32767);
    }
    return s;
}

template <typename Sample>
void capturePath(benchmark::State &state, AudioFormat format)
{
    Path path(int(state.range(0)));
    MicTap tap(*PcmConverter::make(format), path.ring, path.frames, path.levels);
    const auto samples = tone<Sample>(format, 1024);
    const AudioBuffer buffer{samples.data(), 1024, format};
    int n = 0;
    for (auto _ : state) {
        tap.push(buffer);
        if (++n % 64 == 0) {
            state.PauseTiming();
            path.read();
            state.ResumeTiming();
        }
    }
    // Seconds of audio handled per second of CPU: its inverse is the CPU
    // time a second of audio costs.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(double(state.iterations()) * 1024 / format.sampleRate, benchmark::Counter::kIsRate);
}

void BM_CapturePath_Server16kMono(benchmark::State &state)
{
    capturePath<qint16>(state, {16000, 1, SampleType::Int16});
}
void BM_CapturePath_Float48kStereo(benchmark::State &state)
{
    capturePath<float>(state, {48000, 2, SampleType::Float32});
}

// From the capture thread's yield to a coroutine on the main thread holding
// the chunk (the wake-up goes through the main event loop).
void BM_HandOffToWaitingListener(benchmark::State &state)
{
    Fanout<QByteArray> frames(true);
    auto stream = frames.subscribe(100);
    for (auto _ : state) {
        QEventLoop loop;
        std::chrono::steady_clock::time_point got;
        auto reader = [](Stream<QByteArray> &s, std::chrono::steady_clock::time_point &at,
                         QEventLoop &l) -> QCoro::Task<> {
            co_await s.next();
            at = std::chrono::steady_clock::now();
            l.quit();
        };
        auto task = reader(stream, got, loop);
        std::atomic<std::chrono::steady_clock::time_point::rep> sent{0};
        std::thread producer([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            sent = std::chrono::steady_clock::now().time_since_epoch().count();
            frames.yield(QByteArray(3200, '\0'));
        });
        loop.exec();
        producer.join();
        const auto from = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(sent.load()));
        state.SetIterationTime(std::chrono::duration<double>(got - from).count());
    }
}

} // namespace

BENCHMARK(BM_CapturePath_Server16kMono)->Arg(1)->Arg(3)->Arg(8);
BENCHMARK(BM_CapturePath_Float48kStereo)->Arg(1)->Arg(3);
BENCHMARK(BM_HandOffToWaitingListener)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
