// Ribbon and ring: a band of parallel lanes on an inclined great circle.
// The ribbon ripples across its width inside a faint sphere; with faceOn the
// band faces the viewer as a flat ring whose radius pulses.

#include "ThinkingOrbs/Engine/Ribbon.h"

#include "ThinkingOrbs/Engine/Trig.h"

#include <algorithm>
#include <cmath>

namespace Velto::Orbs {

OrbFrame frameRibbon(double S, double t, const OrbOptions &o)
{
    clearUpperVectorState();
    const double spin = option(o, "spin", 1);
    const double rsPow = option(o, "rsPow", 0.6);
    const double faceOnValue = option(o, "faceOn", 0);
    // NaN compares unequal to 0, so it needs its own test to count as off; other nonzero values
    // turn faceOn on.
    const bool faceOn = faceOnValue != 0 && !std::isnan(faceOnValue);
    const double ghostN = option(o, "ghostN", 150);
    const double wobMul = option(o, "wobMul", 1);
    const double lanes = option(o, "lanes", 5);
    const double segs = option(o, "segs", 88);
    const double bandMul = option(o, "bandMul", 1);
    const double rBase = option(o, "rBase", 1.1);
    const double rDepth = option(o, "rDepth", 1.7);
    const double rMin = option(o, "rMin", 0.3);

    const double s2 = jsSin(0.3), c2 = jsCos(0.3);
    const double s3 = jsSin((t * 0.1) * spin), c3 = jsCos((t * 0.1) * spin);
    const double pr = (t * 0.24) * spin;
    const double cf = jsCos(pr), sf = jsSin(pr);
    const double c = S * 0.5;
    const double R = c * 0.78;
    const double sc = std::pow(S / 300, rsPow);

    const TurntableProjection project{c, s2, c2, s3, c3};

    std::vector<OrbDot> dots;
    appendGhostSphere(dots, project, countOption(o, "ghostN", 150), ghostN, R, sc);

    const double inc = faceOn ? -0.3 : spin * (jsSin(t * 0.18) * 0.3) + 0.55;
    // (cf, 0, sf) and (Y, co, cf * so) are perpendicular unit vectors spanning the circle's plane,
    // and (nx, ny, nz) is their cross product, the direction across the band. Changing one without
    // the others skews the ring.
    const double so = jsSin(inc), co = jsCos(inc);
    const double Y = -(sf * so);
    const double nx = (cf * so) * 0 - sf * co;
    const double ny = sf * Y - cf * (cf * so);
    const double nz = cf * co - Y * 0;
    const double wb = wobMul * 0.23;
    // The two waves below add up to at most 0.23 * wobMul. Shrinking by 0.85 of that keeps the
    // pulsing ring near R: with wobMul 1, D is R / 1.1955 and the widest radius about 1.03 R.
    const double D = faceOn ? R / (wb * 0.85 + 1) : R;

    const double nl = std::max(1.0, roundHalfUp(lanes * bandMul));
    const int laneCount = ceilCount(nl);
    const double mid = (nl - 1) * 0.5;
    const int perLane = segs > 0 ? ceilCount(segs) : 0;
    dots.reserve(dots.size() + std::size_t(laneCount) * std::size_t(perLane));
    for (int li = 0; li < laneCount; ++li) {
        const double i = double(li);
        // md runs from 0 in the middle lane to 1 at the edges. With five lanes mid is 2, giving 1,
        // 0.5, 0, 0.5, 1. One or two lanes skip the division, which for a single lane would be 0 /
        // 0.
        double md = std::fabs(i - mid);
        if (mid >= 1)
            md = md / mid;
        if (perLane == 0)
            continue;
        const double off = (i - mid) * 0.075;
        for (int j = 0; j < perLane; ++j) {
            const double theta = ((double(j) / segs) * 2) * kPi;
            const double ct = jsCos(theta), st = jsSin(theta);
            const double w =
                wobMul * (jsSin(i * 0.22 + ((theta * 3) - t * 1.7)) * 0.16 + jsSin(t * 1.1 + theta * 5) * 0.07);
            const double rr = faceOn ? D * (w + 1) : D;
            // The wobble goes either into the radius (faceOn) or into the sideways offset, not
            // both.
            const double q2 = off + (faceOn ? -0.0 : w);
            const double ux = (cf * ct + Y * st) + nx * q2;
            const double uy = (ct * 0 + co * st) + ny * q2;
            const double uz = nz * q2 + (sf * ct + (cf * so) * st);
            // Dividing by the length puts the shifted point back on the sphere of radius rr, so an
            // offset changes its direction and not its distance from the centre.
            const double len = std::sqrt((ux * ux + uy * uy) + uz * uz);
            const auto p = project(rr * (ux / len), rr * (uy / len), rr * (uz / len));
            // q is 0 at p.z = -R and 1 at p.z = R. With the defaults, the middle lane goes from
            // radius 1.1, grey 0.52, opacity 0.4 to radius 2.8, grey 0.08, opacity 1, before sc.
            const double q = ((p.z / R) + 1) * 0.5;
            dots.push_back({p.x, p.y, p.z, sc * ((md * (-0.25) + 1) * (rBase + rDepth * q)),
                            md * 0.18 + (q * (-0.44) + 0.52), q * 0.6 + 0.4});
        }
    }
    return finalizeFrame(std::move(dots), {}, rMin);
}

} // namespace Velto::Orbs
