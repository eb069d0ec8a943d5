// Cost of one orb frame per state and size, and of drawing it: with QPainter
// (paint) and with the view's own dot filler (render), both at 2x. Run by hand:
//   build/tests/ThinkingOrbs/bench/velto_orbs_bench

#include "ThinkingOrbs/Engine/OrbEngine.h"
#include "ThinkingOrbs/OrbPainter.h"

#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <string>

using namespace Velto::Orbs;

namespace {

void frame(benchmark::State &bench, OrbState state, OrbSize size)
{
    double t = 0;
    std::size_t dots = 0;
    for (auto _ : bench) {
        const OrbFrame f = ThinkingOrbEngine::frame(state, size, t);
        dots = f.dots.size() + f.lines.size();
        benchmark::DoNotOptimize(f.dots.data());
        t += 1.0 / 60;
    }
    bench.counters["elements"] = double(dots);
}

void paint(benchmark::State &bench, OrbState state, OrbSize size)
{
    const int px = int(points(size));
    QImage image(px * 2, px * 2, QImage::Format_ARGB32_Premultiplied);
    const OrbFrame f = ThinkingOrbEngine::frame(state, size, 2.5);
    for (auto _ : bench) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.scale(2, 2);
        OrbPainter::paint(p, f, true, std::nullopt);
    }
}

// What the view does per frame: its own dot filler into a 2x buffer.
void render(benchmark::State &bench, OrbState state, OrbSize size)
{
    const int px = int(points(size));
    QImage image(px * 2, px * 2, QImage::Format_ARGB32_Premultiplied);
    const OrbFrame f = ThinkingOrbEngine::frame(state, size, 2.5);
    for (auto _ : bench) {
        image.fill(Qt::transparent);
        OrbPainter::render(image, f, true, std::nullopt, 2);
        benchmark::DoNotOptimize(image.constBits());
    }
}

const int registered = [] {
    for (OrbState state : allOrbStates)
        for (OrbSize size : allOrbSizes) {
            const std::string name = std::string(rawValue(state)) + (size == OrbSize::px64 ? "/64" : "/20");
            benchmark::RegisterBenchmark(("frame/" + name).c_str(), frame, state, size)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("paint/" + name).c_str(), paint, state, size)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("render/" + name).c_str(), render, state, size)
                ->Unit(benchmark::kMicrosecond);
        }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
