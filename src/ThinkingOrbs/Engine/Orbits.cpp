// Orbits: a dozen tilted circular orbits, each a ring of faint ghost dots
// with a few particles running along it, the whole set turning slowly.

#include "ThinkingOrbs/Engine/Orbits.h"

#include "ThinkingOrbs/Engine/Trig.h"

#include <algorithm>
#include <cmath>

namespace Velto::Orbs {

OrbFrame frameOrbits(double S, double t, const OrbOptions &o)
{
    clearUpperVectorState();
    const double orbitN = option(o, "orbitN", 12);
    const double ghostN = option(o, "ghostN", 40);
    const double particles = option(o, "particles", 3);
    const double ghostR = option(o, "ghostR", 0.9);
    const double ghostA = option(o, "ghostA", 0.5);
    const double partR = option(o, "partR", 1.2);
    const double partRDepth = option(o, "partRDepth", 1.6);
    const double rsPow = option(o, "rsPow", 0.6);
    const double rMin = option(o, "rMin", 0.3);

    // The view is tipped by a fixed 0.3 rad, while the spin takes 2π / 0.12, about 52 time units,
    // for a full turn.
    const double s0 = jsSin(0.3), c0 = jsCos(0.3);
    const double s1 = jsSin(t * 0.12), c1 = jsCos(t * 0.12);
    // Relative to a 300-point canvas. With rsPow 0.6 a 64-point canvas gives about 0.40 rather
    // than 0.21, so dots shrink less than the figure does.
    const double sc = std::pow(S / 300, rsPow);

    std::vector<OrbDot> dots;
    if (!(orbitN <= 0)) {
        const double c = S * 0.5;
        const double W = c * 0.82;
        const double gr = sc * ghostR;
        const int orbits = ceilCount(orbitN);
        const int ghosts = ghostN > 0 ? ceilCount(ghostN) : 0;
        const int parts = particles > 0 ? ceilCount(particles) : 0;
        dots.reserve(std::size_t(orbits) * std::size_t(ghosts + parts));
        for (int i = 0; i < orbits; ++i) {
            // The hashes depend on the orbit's index and not on t, so an orbit keeps its tilt,
            // radius and speed from frame to frame.
            const double h1 = indexHash(i, 78.233 * 1.7);
            const double h2 = indexHash(i, 78.233 * 5.2);
            const double h3 = indexHash(i, 78.233 * 8.9);
            // Taking the arc cosine of an even spread in −1 … 1 distributes the orbit normals
            // evenly over the sphere; an evenly spread angle would crowd them at the poles.
            const double theta = std::acos(h2 * 2 - 1);
            const double phi = (h1 * 2) * kPi;
            const double st = jsSin(theta), ct = jsCos(theta);
            const double cp = jsCos(phi), sp = jsSin(phi);
            const double R = W * (h1 * 0.52 + 0.45);

            // (A, B, C) is the unit normal of the orbit's plane. (M, 0, N) is perpendicular to it,
            // and (E2x, O, E2z) is the cross product of those two, so together they span the
            // plane.
            const double A = st * cp, B = st * sp, C = ct;
            // A normal along the y axis makes A and C both 0; the floor keeps the divisions below
            // finite.
            const double m = std::max(std::sqrt(C * C + A * A), 0.000001);
            const double N = A / m;
            const double M = -C / m;
            const double O = A * N - C * M;
            const double E2z = B * M - A * 0;
            const double E2x = C * 0 - B * N;

            struct Projected {
                double x, y, z;
            };
            // Places a point on the circle, spins it about the z axis, then tips it about the x
            // axis. World z runs up the screen, hence the minus in y, and the returned z is depth
            // within −R … R.
            auto at = [&](double alpha) {
                const double ca = jsCos(alpha), sa = jsSin(alpha);
                const double px = R * (M * ca + E2x * sa);
                const double py = R * (ca * 0 + O * sa);
                const double pz = R * (N * ca + E2z * sa);
                const double x1 = c1 * px + s1 * py;
                const double y1 = c1 * py - s1 * px;
                return Projected{c + x1, c - (c0 * pz - s0 * y1), s0 * pz + c0 * y1};
            };

            for (int j = 0; j < ghosts; ++j) {
                const double alpha = ((double(j) / ghostN) * 2) * kPi;
                const Projected p = at(alpha);
                // The last factor rises from 0.4 of ghostA at z = −R to all of it at z = R.
                dots.push_back({p.x, p.y, p.z, gr, 0.72, ghostA * ((((p.z / R) + 1) * 0.5) * 0.6 + 0.4)});
            }
            if (parts > 0) {
                // For h3 in 0 … 1 the rate lies in 0.25 … 0.8. Orbits above 0.5 run the other way,
                // and those are also the faster ones.
                double v = h3 * 0.55 + 0.25;
                if (h3 > 0.5)
                    v = -v;
                const double d = -t * v;
                for (int j = 0; j < parts; ++j) {
                    const double alpha = h2 * 6 + (d + ((double(j) / particles) * 2) * kPi);
                    const Projected p = at(alpha);
                    // Depth mapped to 0 … 1: the radius grows from partR to partR + partRDepth,
                    // while the next value falls from 0.3 to 0.08.
                    const double q = ((p.z / R) + 1) * 0.5;
                    dots.push_back({p.x, p.y, p.z, sc * (partR + partRDepth * q), q * (-0.22) + 0.3, 1});
                }
            }
        }
    }
    return finalizeFrame(std::move(dots), {}, rMin);
}

} // namespace Velto::Orbs
