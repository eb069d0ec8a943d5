/*
 * Draws one ring of dots that cycles from circle to triangle to square. The three outlines are
 * sampled once into 160 points each. From t, frameMorph picks two neighbouring outlines and a
 * blend between them, mixes them point by point, then walks the mixed outline by length to set its
 * dots at equal steps. It keeps nothing between calls but the cached outlines.
 */
#include "ThinkingOrbs/Engine/Morph.h"

#include "ThinkingOrbs/Engine/Trig.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Velto::Orbs {
namespace {

constexpr int kSamples = 160;
// Must equal kHold + kFlow (1.4 + 0.9), so that the blend reaches 1 just as the slot ends and the
// next slot opens on that same shape.
constexpr double kSlot = 2.3; // time units each shape owns: hold, then flow
constexpr double kHold = 1.4;
constexpr double kFlow = 0.9;

using Outline = std::array<MorphPoint, kSamples>;

// The 160 sample points of each shape of the cycle (circle, triangle,
// square); pure functions of constants, so computed once.
const std::array<Outline, 3> &cycleSamples()
{
    static const std::array<Outline, 3> samples = [] {
        std::array<Outline, 3> s{};
        for (int i = 0; i < kSamples; ++i) {
            // The quarter turn back starts the circle at the top, where both polygons start too,
            // and all three run clockwise with y down. Sample i thus lies in much the same
            // direction on each shape, which keeps the blend from twisting.
            const double ang = ((double(i) / kSamples) * 2) * kPi - kHalfPi;
            s[0][std::size_t(i)] = {jsCos(ang) * 0.24, jsSin(ang) * 0.24};
            s[1][std::size_t(i)] = morphTriangle().point(double(i) / kSamples);
            s[2][std::size_t(i)] = morphSquare().point(double(i) / kSamples);
        }
        return s;
    }();
    return samples;
}

} // namespace

PolyPath PolyPath::make(std::vector<MorphPoint> verts)
{
    PolyPath p;
    p.verts = std::move(verts);
    const std::size_t n = p.verts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const MorphPoint &a = p.verts[i];
        const MorphPoint &b = p.verts[(i + 1) % n];
        p.lengths.push_back(std::hypot(b.x - a.x, b.y - a.y));
    }
    for (double l : p.lengths)
        p.total = p.total + l;
    return p;
}

// Spends the distance f * total edge by edge. On the square, f = 0.25 gives 0.4: the first edge
// takes 0.2, and the other 0.2 is half of the next edge, so the point is (0.2, 0). The last edge
// takes whatever remains.
MorphPoint PolyPath::point(double f) const
{
    if (verts.empty())
        return {};
    double g = f * total;
    const std::size_t last = verts.size() - 1;
    for (std::size_t i = 0; i < verts.size(); ++i) {
        if (g > lengths[i] && i != last) {
            g = g - lengths[i];
            continue;
        }
        const MorphPoint &a = verts[i];
        const MorphPoint &b = verts[i == last ? 0 : i + 1];
        // Two equal neighbouring vertices give a zero length, which must not be divided by; the
        // cap stops f = 1 plus rounding from overshooting vertex 0.
        const double k = lengths[i] == 0 ? 0 : std::min(g / lengths[i], 1.0);
        return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k};
    }
    return verts.front();
}

const PolyPath &morphTriangle()
{
    static const PolyPath p = PolyPath::make({{0, -0.26}, {0.24, 0.16}, {-0.24, 0.16}});
    return p;
}

const PolyPath &morphSquare()
{
    // The top edge is split at its middle so that the walk starts at top centre.
    static const PolyPath p = PolyPath::make({{0, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}, {-0.2, -0.2}});
    return p;
}

OrbFrame frameMorph(double S, double t, const OrbOptions &o)
{
    clearUpperVectorState();
    const double spread = option(o, "spread", 1);
    const double iconD = option(o, "iconD", 1);
    const double rDot = option(o, "rDot", 0.021);
    const double rMin = option(o, "rMin", 0.3);
    const auto &shapes = cycleSamples();

    constexpr int n = 3;
    const double x = std::fmod(t, n * kSlot);
    // Rounding at the end of the cycle (or a clock before its origin) could
    // name a slot outside the cycle; keep it within.
    const int k = std::clamp(int(std::floor(x / kSlot)), 0, n - 1);
    const double local = x + k * (-kSlot);
    double b = 0;
    // Smoothstep, flat at both ends: t = 8.75 gives x = 1.85, slot 0, e = 0.5 and b = 0.5, halfway
    // from circle to triangle.
    if (local > kHold) {
        const double e = (local - kHold) / kFlow;
        b = e * e * (3 - e * 2);
    }
    const Outline &from = shapes[std::size_t(k)];
    const Outline &to = shapes[std::size_t((k + 1) % n)];
    const double sp = spread;

    Outline P;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const MorphPoint f = from[i], g = to[i];
        P[i] = {sp * (f.x + b * (g.x - f.x)), sp * (f.y + b * (g.y - f.y))};
    }
    std::array<double, kSamples> seg{};
    double sum = 0;
    // Runs to 160 so that the wrap to P[0] measures the closing segment as well.
    for (std::size_t i = 1; i <= kSamples; ++i) {
        const MorphPoint &cur = P[i % kSamples];
        const MorphPoint &prev = P[i - 1];
        seg[i - 1] = std::hypot(cur.x - prev.x, cur.y - prev.y);
        sum = sum + seg[i - 1];
    }

    const double m = std::max(6.0, roundHalfUp(34 * iconD));
    const double rd = rDot * 1.35;
    const double rad = std::max(S * (sp * rd), 0.35);
    const double K = jsSin(local * 3.1) * 0.02 + 1;

    std::vector<OrbDot> dots;
    const int count = ceilCount(m);
    dots.reserve(std::size_t(count));
    // D only grows with q, so j and acc carry over from dot to dot and the outline is walked once.
    std::size_t j = 0;
    double acc = 0;
    for (int q = 0; q < count; ++q) {
        const double D = sum * (double(q) / m);
        double C = seg[j];
        while (j < kSamples) {
            C = seg[j];
            // Stay on segment 159 even if rounding leaves D beyond it; a further step would index
            // past the arrays.
            if (j > 158)
                break;
            if (!(D > acc + C))
                break;
            acc = acc + C;
            j = j + 1;
        }
        const MorphPoint &F = P[j];
        const MorphPoint &G = P[(j + 1) % kSamples];
        const double u = C == 0 ? 0 : std::min((D - acc) / C, 1.0);
        dots.push_back(
            {S * 0.5 + ((F.x + (G.x - F.x) * u) * K) * S, S * 0.5 + ((F.y + (G.y - F.y) * u) * K) * S, 0, rad, 0.1, 1});
    }
    return finalizeFrame(std::move(dots), {}, rMin);
}

} // namespace Velto::Orbs
