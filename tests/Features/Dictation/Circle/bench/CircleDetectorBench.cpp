// The detector runs on every 16 ms tick on the main thread. This feeds a
// 6-second stroke sample by sample: wandering loops that never quite close
// (the worst case: every tick scans every window of a full stroke), and
// clean circles drawn one after another.

#include "Features/Dictation/Circle/CircleDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Point {
    double x, y;
};

// 375 samples (6 s at 16 ms): a wobbly figure that stays within reach of its
// start but is too irregular to pass as a circle.
std::vector<Point> wanderingStroke()
{
    std::vector<Point> out;
    for (int i = 0; i < 375; ++i) {
        const double a = i * 0.09;
        const double r = 60 + 45 * std::sin(i * 0.31);
        out.push_back({600 + r * std::cos(a) + 30 * std::sin(i * 0.05), 400 + 0.5 * r * std::sin(a)});
    }
    return out;
}

std::vector<Point> circles()
{
    std::vector<Point> out;
    for (int i = 0; i < 375; ++i) {
        const double a = i * 2 * std::numbers::pi / 62;
        const double cx = 300 + 150 * (i / 62);
        out.push_back({cx + 40 * std::cos(a), 400 + 40 * std::sin(a)});
    }
    return out;
}

void feed(benchmark::State &state, const std::vector<Point> &stroke)
{
    Velto::Circle::CircleDetector detector;
    qint64 t = 0;
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        if (i == stroke.size()) {
            state.PauseTiming();
            detector.reset();
            i = 0;
            t += 10'000;
            state.ResumeTiming();
        }
        auto hit = detector.feed(stroke[i].x, stroke[i].y, t + qint64(i) * 16);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
        ++i;
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations());
}

void BM_WanderingStroke(benchmark::State &state)
{
    feed(state, wanderingStroke());
}
void BM_CleanCircles(benchmark::State &state)
{
    feed(state, circles());
}

BENCHMARK(BM_WanderingStroke);
BENCHMARK(BM_CleanCircles);

} // namespace

BENCHMARK_MAIN();
