// Web: nodes spread over a turning sphere, drifting with noise, joined where
// close, with signal dots hopping between them.

#include "ThinkingOrbs/Engine/Web.h"

#include "ThinkingOrbs/Engine/Trig.h"

#include <algorithm>
#include <cmath>

namespace Velto::Orbs {
namespace {

// Holds a point on the unit sphere, or the output of project(): canvas x and y, with z as depth.
struct Vec3 {
    double x, y, z;
};

} // namespace

OrbFrame frameWeb(double S, double t, const OrbOptions &o)
{
    clearUpperVectorState();
    const double spread = option(o, "spread", 1);
    const double rsPow = option(o, "rsPow", 0.6);
    const double nodeN = option(o, "nodeN", 30);
    const double thr = option(o, "thr", 0.72);
    const double nodeR = option(o, "nodeR", 1.4);
    const double nodeRDepth = option(o, "nodeRDepth", 1.8);
    const double lineW = option(o, "lineW", 0.8);
    const double rMin = option(o, "rMin", 0.3);

    const double s2 = jsSin(0.32), c2 = jsCos(0.32);
    const double s3 = jsSin(t * 0.12), c3 = jsCos(t * 0.12);
    const double sc = std::pow(S / 300, rsPow);
    const int n = countOption(o, "nodeN", 30);
    const double c = S * 0.5;
    const double D = (c * 0.8) * spread;
    // The 0.6 floor applies after scaling, so lines don't thin out further on small canvases.
    const double lw = std::max(sc * lineW, 0.6);

    // Turns the point about the vertical axis, then tilts it. y is subtracted because canvas y
    // grows downwards. z is not multiplied by D, so it stays within -1 to 1 for unit points, which
    // the depth formulas below rely on.
    auto project = [&](const Vec3 &p) {
        const double x = c + D * (c3 * p.x + s3 * p.z);
        const double p2 = c3 * p.z - s3 * p.x;
        const double y = c - D * (c2 * p.y - s2 * p2);
        return Vec3{x, y, s2 * p.y + c2 * p2};
    };

    // Both lists share the node index: nodes is for measuring distances and blending positions,
    // shown for drawing.
    std::vector<Vec3> nodes;
    std::vector<Vec3> shown;
    nodes.reserve(std::size_t(n));
    shown.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double e = double(i);
        // The golden angle between successive nodes keeps them from lining up in columns.
        const double ang = e * 2.399963229728653;
        const double ca = jsCos(ang), sa = jsSin(ang);
        // Time moves along the second noise axis, so each node drifts smoothly. The offsets 9, 27
        // and 55 and the differing rates keep the three axes from moving together.
        const double nx = vnoise(e * 0.31 + 9, t * 0.24);
        const double ny = vnoise(e * 0.53 + 27, t * 0.21);
        const double nz = vnoise(e * 0.77 + 55, t * 0.27);
        // Equal steps in height give equal areas on a sphere, hence an even spread. With 30 nodes
        // the first sits at 1 - 1/30.
        const double yy = 1 - ((e + 0.5) * 2) / nodeN;
        const double h = std::sqrt(1 - yy * yy);
        // Noise in [0, 1) becomes a shift of up to 0.3 either way on each axis; the division by
        // len then returns the node to the sphere.
        const double px = h * ca + ((nx - 0.5) * 0.3) * 2;
        const double py = yy + ((ny - 0.5) * 0.3) * 2;
        const double pz = h * sa + ((nz - 0.5) * 0.3) * 2;
        const double len = std::sqrt((px * px + py * py) + pz * pz);
        nodes.push_back({px / len, py / len, pz / len});
        shown.push_back(project(nodes.back()));
    }

    std::vector<OrbLine> lines;
    for (int i = 0; i < n; ++i) {
        const Vec3 &a = nodes[std::size_t(i)];
        // Starting at i + 1 visits each pair once and never joins a node to itself.
        for (int j = i + 1; j < n; ++j) {
            const Vec3 &b = nodes[std::size_t(j)];
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            const double dist = std::sqrt((dx * dx + dy * dy) + dz * dz);
            // Written as a negation so that a NaN distance is dropped too. Passing it means thr is
            // above 0, so the division below is defined.
            if (!(dist < thr))
                continue;
            const Vec3 &pa = shown[std::size_t(i)];
            const Vec3 &pb = shown[std::size_t(j)];
            // Lines fade out as they near the threshold, so they don't pop in and out, and are
            // fainter at the back. At half the threshold and mean depth 0, alpha is 0.5 * 0.575 =
            // 0.2875.
            const double alpha = (1 - dist / thr) * (((((pa.z + pb.z) * 0.5) + 1) * 0.5) * 0.55 + 0.3);
            lines.push_back({pa.x, pa.y, pb.x, pb.y, 0.42, alpha, lw});
        }
    }

    std::vector<OrbDot> dots;
    for (int j = 0; j < n; ++j) {
        const Vec3 &p = shown[std::size_t(j)];
        // The phase step of 2.7 per node keeps neighbours in the list from swelling together; the
        // radius varies by 25% either way.
        const double pulse = jsSin(t * 1.4 + double(j) * 2.7);
        const double q = (p.z + 1) * 0.5;
        dots.push_back({p.x, p.y, p.z, sc * ((pulse * 0.25 + 1) * (nodeR + nodeRDepth * q)), q * (-0.45) + 0.55, 1});
    }

    if (n > 0) {
        const int count = countOption(o, "signals", 5);
        for (int k = 0; k < count; ++k) {
            const double f = double(k);
            // The whole part of g selects the current hop and its fraction is the progress along
            // it. A hop lasts 1 / 0.55, about 1.8 units of t, and the f * 7.31 offset staggers the
            // signals.
            const double g = t * 0.55 + f * 7.31;
            const double hop = std::floor(g) * 12.9898;
            // Both ends depend only on the signal and the hop number, so a frame can be computed
            // for any t without remembering earlier ones.
            const double A = std::floor(nodeN * fract(jsSin((f * 3.1 + 1.7) * 78.233 + hop) * 43758.5453));
            const double B = std::floor(nodeN * fract(jsSin((f * 5.7 + 4.2) * 78.233 + hop) * 43758.5453));
            // When both ends hash to the same node, the signal is absent for that hop.
            if (A == B)
                continue;
            // A fractional node count could hash past the last node.
            if (!(A >= 0 && A < n && B >= 0 && B < n))
                continue;
            const Vec3 &a = nodes[std::size_t(A)];
            const Vec3 &b = nodes[std::size_t(B)];
            const double u = fract(g);
            const double x = a.x + (b.x - a.x) * u;
            const double y = a.y + (b.y - a.y) * u;
            const double z = a.z + (b.z - a.z) * u;
            // The straight path between the nodes is pushed out to the sphere. Between opposite
            // nodes it can pass through the centre, where the floor prevents a division by zero.
            const double len = std::max(std::sqrt((x * x + y * y) + z * z), 0.000001);
            const Vec3 p = project({x / len, y / len, z / len});
            const double q = (p.z + 1) * 0.5;
            dots.push_back({p.x, p.y, p.z, sc * (nodeR * 1.5 + nodeRDepth * q), 0.05, q * 0.5 + 0.5});
        }
    }
    return finalizeFrame(std::move(dots), std::move(lines), rMin);
}

} // namespace Velto::Orbs
