// Cost of one paint of a soft shadow, as the scene graph asks for it: the
// island's shadow (blur 12) at one size painted again, and growing by a
// pixel a paint as the island does when it opens. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/Design/bench/velto_shadow_bench

#include "Design/Effects.h"

#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

using Velto::Design::SoftShadow;

namespace {

constexpr double kBlur = 12;

// `grow` pixels wider each paint, over a 360 px cycle from 320 px.
void paint(benchmark::State &bench, int grow)
{
    SoftShadow shadow;
    shadow.setBlur(kBlur);
    shadow.setRadius(22);
    shadow.setColor(QColor(0, 0, 0, 82));
    const double margin = 2 * kBlur;
    QImage target(int(680 + margin), int(64 + margin), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : bench) {
        const double width = 320 + (step++ * grow) % 360;
        shadow.setSize(QSizeF(width + margin, 64 + margin));
        QPainter p(&target);
        shadow.paint(&p);
    }
}

void steady(benchmark::State &s)
{
    paint(s, 0);
}
void growing(benchmark::State &s)
{
    paint(s, 1);
}

} // namespace

BENCHMARK(steady)->Unit(benchmark::kMicrosecond);
BENCHMARK(growing)->Unit(benchmark::kMicrosecond);
