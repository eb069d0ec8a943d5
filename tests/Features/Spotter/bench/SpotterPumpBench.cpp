// Spotter's pump per 100 ms of conversation: a 48 kHz stereo microphone in
// 2,048-frame buffers (channel 0 copied on the capture thread) and 48 kHz
// system audio in 20 ms blocks, both converted to 16 kHz chunks on the
// pump's worker and read as they come. Each iteration pumps ten seconds as
// fast as the worker takes them; `per_100ms` is the whole cost, capture
// threads and worker, of one tenth of a second.
// Run by hand: build/tests/Features/Spotter/bench/velto_spotter_pump_bench

#include "Features/Spotter/SpotterPump.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <thread>

using namespace Velto;

namespace {

constexpr double rate = 48000;
constexpr int seconds = 10;

std::vector<float> tone(double hz, int n, int channels)
{
    std::vector<float> v(static_cast<size_t>(n * channels));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i * channels + c)] = 0.3f * float(std::sin(2 * std::numbers::pi * hz * i / rate));
    return v;
}

void PumpTenSecondsOfBothSides(benchmark::State &state)
{
    constexpr int micFrames = 2048;
    constexpr int systemFrames = 960;
    constexpr int step = int(rate) / 10;
    const std::vector<float> mic = tone(440, micFrames, 2);
    const std::vector<float> system = tone(1000, systemFrames, 1);
    const Platform::AudioBuffer buffer{mic.data(), micFrames,
                                       Platform::AudioFormat{rate, 2, Platform::SampleType::Float32}};
    for (auto _ : state) {
        const auto me = SpotterPump::makeStream();
        const auto them = SpotterPump::makeStream();
        {
            SpotterPump pump(me, them);
            // Audio arrives as in a call, a tenth of a second at a time, and
            // is read as it comes: the queue never piles up.
            qint64 micPushed = 0, systemPushed = 0;
            int meTaken = 0, themTaken = 0;
            for (int k = 1; k <= seconds * 10; ++k) {
                for (; micPushed < qint64(k) * step; micPushed += micFrames)
                    pump.pushMic(buffer);
                for (; systemPushed < qint64(k) * step; systemPushed += systemFrames)
                    pump.pushThem(system, rate);
                // One chunk a side per tenth, less one for the converter's delay.
                while (meTaken < k - 1 || themTaken < k - 1) {
                    std::this_thread::yield();
                    while (me->take())
                        ++meTaken;
                    while (them->take())
                        ++themTaken;
                }
            }
            pump.finish();
        } // waits for the worker
        benchmark::DoNotOptimize(me->pending() + them->pending());
    }
    state.counters["per_100ms"] = benchmark::Counter(double(seconds * 10), benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}
BENCHMARK(PumpTenSecondsOfBothSides)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
