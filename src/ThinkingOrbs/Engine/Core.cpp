/*
 * Supplies the steps orb generators share, from reading options to finishing the frame. Dots
 * gather in a vector the generator owns, and finalizeFrame takes it over, filters it, then sorts
 * it for painting. Only the processor check is remembered between calls.
 */
#include "ThinkingOrbs/Engine/Core.h"
#include "ThinkingOrbs/Engine/Trig.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velto::Orbs {

double option(const OrbOptions &o, std::string_view key, double fallback)
{
    const auto it = o.find(key);
    return it == o.end() ? fallback : it->second;
}

bool hasOption(const OrbOptions &o, std::string_view key)
{
    return o.find(key) != o.end();
}

int countOption(const OrbOptions &o, std::string_view key, double fallback)
{
    const auto it = o.find(key);
    // Negated so that NaN also counts as none.
    if (it != o.end() && !(it->second > 0))
        return 0;
    return ceilCount(it == o.end() ? fallback : it->second);
}

void clearUpperVectorState()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        asm volatile("vzeroupper" ::: "memory");
#endif
}

double roundHalfUp(double x)
{
    const double f = std::floor(x);
    // Comparing the remainder avoids adding 0.5 first, which can round up a value just below a
    // half.
    return x - f >= 0.5 ? f + 1 : f;
}

int ceilCount(double v)
{
    if (!(v > 0))
        return 0;
    // Options come from constant tables; the clamp only keeps a nonsense value
    // from overflowing the loop counter.
    const double c = std::ceil(v);
    return c >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(c);
}

OrbFrame finalizeFrame(std::vector<OrbDot> dots, std::vector<OrbLine> lines, double rMin)
{
    constexpr double cutoff = 0.02;
    OrbFrame frame;
    // Dropping keeps the survivors in input order, so a stable sort by depth
    // gives the same total order as sorting by (z, input number).
    auto kept = std::remove_if(dots.begin(), dots.end(), [](const OrbDot &d) { return d.a < cutoff; });
    dots.erase(kept, dots.end());
    for (OrbDot &d : dots)
        d.r = rMin <= d.r ? d.r : rMin;
    std::stable_sort(dots.begin(), dots.end(), [](const OrbDot &l, const OrbDot &r) { return l.z < r.z; });
    frame.dots = std::move(dots);

    // Written so that a line with NaN opacity is dropped as well.
    auto keptLines = std::remove_if(lines.begin(), lines.end(), [](const OrbLine &l) { return !(l.a >= cutoff); });
    lines.erase(keptLines, lines.end());
    frame.lines = std::move(lines);
    return frame;
}

void appendGhostSphere(std::vector<OrbDot> &dots, const TurntableProjection &project, int count, double ghostN,
                       double R, double sc)
{
    for (int i = 0; i < count; ++i) {
        const double di = double(i);
        const double ang = di * 2.399963229728653;
        // Heights are evenly spaced: for 150 dots they run from 0.9933 down to −0.9933. The root
        // below needs i + 0.5 to stay within ghostN.
        const double u = 1 - ((di + 0.5) * 2) / ghostN;
        const double v = std::sqrt(1 - u * u);
        const auto p = project(R * (v * jsCos(ang)), R * u, R * (v * jsSin(ang)));
        // Opacity runs from 0.1 at the back to 0.32 in front, above the cutoff of finalizeFrame.
        dots.push_back({p.x, p.y, p.z, sc * 0.8, 0.78, (((p.z / R) + 1) * 0.5) * 0.22 + 0.1});
    }
}

} // namespace Velto::Orbs
