/*
 * Draws three figures from one lattice of latitude rings on a sphere: a globe with a sweeping
 * highlight, a sphere whose rings swell and shrink, and one whose slabs turn like a puzzle. Each
 * generator passes callbacks to forLattice, which works out the points, and the callbacks turn,
 * tilt and shade them into dots for finalizeFrame. The puzzle's moves and progress are worked out
 * from the clock in every frame, so no state is carried from one frame to the next.
 */
#include "ThinkingOrbs/Engine/Lattice.h"

#include "ThinkingOrbs/Engine/Trig.h"

#include <algorithm>
#include <cmath>

namespace Velto::Orbs {
namespace {

// Calls dot(cl, sl, cosLon, sinLon) for every lattice point, ring by ring
// from pole to pole, after ring(i, cl, sl) for each ring.
template <typename Ring, typename Dot>
void forLattice(double L, double lonDensity, Ring &&ring, Dot &&dot)
{
    if (L < 0 || std::isnan(L))
        return;
    const double last = std::floor(L);
    // Both poles are included, so L = 17 gives 18 rings.
    for (int i = 0; double(i) <= last; ++i) {
        const double lat = ((double(i) / L) * kPi) - kHalfPi;
        const double cl = jsCos(lat), sl = jsSin(lat);
        // Rings shrink with the cosine of their latitude, which keeps the dots about evenly
        // spaced: at density 44, a ring at 60° gets 22. The minimum of 1 leaves a single dot at
        // each pole and keeps the division below valid.
        const double m = std::max(1.0, roundHalfUp(lonDensity * std::fabs(cl)));
        ring(i, cl, sl);
        const int count = ceilCount(m);
        for (int j = 0; j < count; ++j) {
            const double lon = ((double(j) / m) * 2) * kPi;
            dot(lon, cl, sl, jsCos(lon), jsSin(lon));
        }
    }
}

} // namespace

OrbFrame frameGlobe(double S, double t, const OrbOptions &o)
{
    clearUpperVectorState();
    const double dimBase = option(o, "dimBase", 1);
    const double rsPow = option(o, "rsPow", 0.6);
    const double rBase = option(o, "rBase", 0.6);
    const double rDepth = option(o, "rDepth", 1.7);
    const double rBoost = option(o, "rBoost", 1);
    const double inkFar = option(o, "inkFar", 0.62);
    const double inkSpan = option(o, "inkSpan", 0.54);
    const double latRings = option(o, "latRings", 17);
    const double lonDensity = option(o, "lonDensity", 44);
    const double rMin = option(o, "rMin", 0.3);

    const double c = S * 0.5;
    const double sc = std::pow(S / 300, rsPow);
    const double tl = jsSin(t * 0.35) * 0.06 + 0.4;
    const double s2 = jsSin(tl), c2 = jsCos(tl);
    const double sr = jsSin(t * 0.5), cr = jsCos(t * 0.5);
    // An absent scanMul gives 1.7, the same as a value of 1, while a present 0 gives 0.5. At 0.5
    // the highlight stays on one longitude, because the clock cancels out of d.
    const double k = hasOption(o, "scanMul") ? option(o, "scanMul", 0) * 1.2 + 0.5 : 1.7;
    const double ts = t * k;
    const double Q = (S * 0.5) * 0.82;

    std::vector<OrbDot> dots;
    forLattice(
        latRings, lonDensity, [](int, double, double) {},
        [&](double lon, double cl, double sl, double cj, double sj) {
            const double d = ((t * 0.5) + lon) - ts;
            // Folds the difference into −π … π, so the highlight crosses the seam at longitude 0
            // without a jump.
            const double g = std::atan2(jsSin(d), jsCos(d));
            // A bell curve around the highlight's centre: 1 at g = 0, and about 0.61 at g = 0.3,
            // where the exponent is −0.5.
            const double K = std::exp((g * g) / -0.18);
            const double M = cr * (cl * sj) - sr * (cl * cj);
            const double z = s2 * sl + c2 * M;
            // Only the near half lights up. Weighting by z lets the glow fade to nothing at the
            // rim instead of stopping there abruptly.
            const double h = z >= 0 ? std::min(z * K, 1.0) : 0;
            const double b = z >= 0 ? z * K : 0;
            const double x = c + Q * (cr * (cl * cj) + sr * (cl * sj));
            const double y = c - Q * (c2 * sl - s2 * M);
            const double q = (z + 1) * 0.5;
            // With dimBase at 1 the opacity stays 1 everywhere; with 0.3, a point with h = 0.5
            // gets 0.3 + 0.7 × 0.5 = 0.65.
            dots.push_back(
                {x, y, z, sc * ((rBase + rDepth * q) + rBoost * b), inkFar - inkSpan * q, dimBase + (1 - dimBase) * h});
        });
    return finalizeFrame(std::move(dots), {}, rMin);
}

OrbFrame frameWave(double S, double t, const OrbOptions &o)
{
    clearUpperVectorState();
    const double rsPow = option(o, "rsPow", 0.6);
    const double rBase = option(o, "rBase", 0.6);
    const double rDepth = option(o, "rDepth", 1.7);
    const double rings = option(o, "rings", 15);
    const double lonDensity = option(o, "lonDensity", 40);
    const double rMin = option(o, "rMin", 0.3);

    const double c = S * 0.5;
    const double sc = std::pow(S / 300, rsPow);
    const double s2 = jsSin(0.38), c2 = jsCos(0.38);
    const double s3 = jsSin(t * 0.18), c3 = jsCos(t * 0.18);
    const double F = (S * 0.5) * 0.874;

    // Values of the current ring, set by the first callback and read by the second. This relies on
    // forLattice announcing a ring before its dots.
    double G = 0, H = 0, V = 0, I = 0, e = 0;
    std::vector<OrbDot> dots;
    forLattice(
        rings, lonDensity,
        [&](int i, double, double sl) {
            const double di = double(i);
            // The weights add up to 1, so u stays within −1 … 1 and the ring's radius within 0.775
            // … 0.985 of F. The index shifts the phase, which makes the swell travel from ring to
            // ring.
            const double u = jsSin(t * 2.1 + di * (-0.52)) * 0.62 + jsSin(t * 1.27 + di * 0.83) * 0.38;
            G = F * (u * 0.105 + 0.88);
            H = s2 * (sl * G);
            V = c2 * (sl * G);
            // Only an outward swell enlarges and darkens the dots; an inward one leaves both as
            // they are.
            const double up = u >= 0 ? u : 0;
            I = up * 0.4 + 1;
            e = up * 0.1;
        },
        [&](double, double cl, double, double cosLon, double sinLon) {
            const double K = G * (cl * cosLon);
            const double P = G * (cl * sinLon);
            const double x = c + (c3 * K + s3 * P);
            const double P2 = c3 * P - s3 * K;
            const double y = c - (V - s2 * P2);
            const double z = H + c2 * P2;
            const double q = ((z / F) + 1) * 0.5;
            dots.push_back({x, y, z, sc * (I * (rBase + rDepth * q)), ((q * (-0.56)) + 0.66) - e, 1});
        });
    return finalizeFrame(std::move(dots), {}, rMin);
}

// Derives each move from its index alone, because the list is rebuilt for every frame and has to
// come out the same. A move is a quarter turn of a slab half a unit thick. The upper limits keep a
// hash of exactly 1 in range; a hash of 0.6 gives floor(2.4) × 0.5 − 1 = 0, the slab from 0 to
// 0.5.
std::vector<Move> makeMoves(int n)
{
    std::vector<Move> moves;
    moves.reserve(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        Move m;
        m.axis = int(std::min(std::floor(indexHash(i, 78.233 * 2.3) * 3), 2.0));
        m.lo = std::min(std::floor(indexHash(i, 78.233 * 5.9) * 4), 3.0) * 0.5 - 1;
        m.hi = m.lo + 0.5;
        m.ang = indexHash(i, 78.233 * 7.7) < 0.5 ? kHalfPi : -kHalfPi;
        moves.push_back(m);
    }
    return moves;
}

// Plays the n moves forwards, undoes them last to first, then rests with all progress at 0. With
// 14 moves, steps of 0.42 and a pause of 1.2, the busy part lasts 11.76 of a 12.96 cycle. At t =
// 6, k is 14, so move 13, the last one made, is being undone.
SolveCycle solveCycle(double t, int n, double stepDur, double pause)
{
    SolveCycle state;
    state.progress.assign(std::size_t(std::max(n, 0)), 0.0);
    const double busy = stepDur * double(n * 2);
    const double ph = std::fmod(t, pause + busy);
    if (!(busy > ph) || n <= 0)
        return state;
    // At the very end of the busy span, or for a clock before its origin, the
    // step number could land one outside 0 … 2n − 1; keep it in range.
    const int k = std::clamp(int(std::floor(ph / stepDur)), 0, 2 * n - 1);
    const double local = (ph - stepDur * k) / stepDur;
    // What is left of the step, easing out as a cube: halfway through the easing it is 0.125. The
    // turn is over at 70% of the step and holds for the rest.
    const double e = std::pow(1 - std::min(local / 0.7, 1.0), 3);
    const int at = k < n ? k : 2 * n - 1 - k;
    // Moves before the current one stay fully applied in both directions; later ones stay at 0.
    for (int i = 0; i < at; ++i)
        state.progress[std::size_t(i)] = 1;
    state.progress[std::size_t(at)] = k < n ? 1 - e : 1 - (1 - e);
    state.active = at;
    return state;
}

// Applies the moves in list order, each one working on the coordinates the previous left, so the
// order matters. Returns whether the move in progress turns this point.
bool applyMoves(double (&p)[3], const std::vector<Move> &moves, const SolveCycle &state)
{
    bool active = false;
    const std::size_t n = std::min(moves.size(), state.progress.size());
    for (std::size_t k = 0; k < n; ++k) {
        const double P = state.progress[k];
        if (!(P > 0))
            continue;
        const Move &mv = moves[k];
        const double s = p[mv.axis];
        // Turning about an axis leaves the coordinate along it unchanged, so a point stays in its
        // slab for the whole turn, and undoing catches the same points. The upper bound is
        // exclusive, so neighbouring slabs never share a point.
        if (!(mv.lo <= s && s < mv.hi))
            continue;
        if (int(k) == state.active)
            active = true;
        const double beta = P * mv.ang;
        const double u = jsCos(beta), v = jsSin(beta);
        double &px = p[0], &py = p[1], &pz = p[2];
        if (mv.axis == 0) {
            // Both results are computed before either is stored, since each needs the old pair.
            const double ny = py * u - pz * v, nz = pz * u + py * v;
            py = ny;
            pz = nz;
        } else if (mv.axis == 1) {
            const double nz = pz * u - px * v, nx = px * u + pz * v;
            pz = nz;
            px = nx;
        } else {
            const double ny = py * u + px * v, nx = px * u - py * v;
            py = ny;
            px = nx;
        }
    }
    return active;
}

OrbFrame frameRubik(double S, double t, const OrbOptions &o)
{
    clearUpperVectorState();
    const double rsPow = option(o, "rsPow", 0.6);
    const double rBase = option(o, "rBase", 0.6);
    const double rDepth = option(o, "rDepth", 1.7);
    const double rActive = option(o, "rActive", 0.3);
    const double inkFar = option(o, "inkFar", 0.62);
    const double inkSpan = option(o, "inkSpan", 0.54);
    const double latRings = option(o, "latRings", 15);
    const double lonDensity = option(o, "lonDensity", 40);
    const double rMin = option(o, "rMin", 0.3);

    const double c = S * 0.5;
    const double sc = std::pow(S / 300, rsPow);
    const double tl = jsSin(t * 0.9) * 0.1 + 0.35;
    const double s2 = jsSin(tl), c2 = jsCos(tl);
    const double s3 = jsSin(t * 0.55), c3 = jsCos(t * 0.55);
    const int n = countOption(o, "moveCount", 14);
    const std::vector<Move> moves = makeMoves(n);
    const SolveCycle state = solveCycle(t, n, 0.42, 1.2);
    const double V = (S * 0.5) * 0.82;

    std::vector<OrbDot> dots;
    forLattice(
        latRings, lonDensity, [](int, double, double) {},
        [&](double, double cl, double sl, double cosLon, double sinLon) {
            // The point stays on the unit sphere while the moves run, because slab bounds are
            // given in that scale; V enlarges it only afterwards.
            double p[3] = {cl * cosLon, sl, cl * sinLon};
            const bool active = applyMoves(p, moves, state);
            const double px = p[0], py = p[1], pz = p[2];
            const double P2 = c3 * pz - s3 * px;
            const double z = s2 * py + c2 * P2;
            const double q = (z + 1) * 0.5;
            double white = inkFar - inkSpan * q;
            // Points of the turning slab are drawn darker, and below also larger by rActive, so
            // the move stands out.
            if (active)
                white = white - 0.14;
            const double R = rBase + rDepth * q;
            const double r = active ? sc * (rActive + R) : sc * (R + 0);
            const double x = c + V * (s3 * pz + c3 * px);
            const double y = c - V * (c2 * py - s2 * P2);
            dots.push_back({x, y, z, r, white, 1});
        });
    return finalizeFrame(std::move(dots), {}, rMin);
}

} // namespace Velto::Orbs
