// Braid: three strands winding round a vertical axis inside a faint dotted
// sphere, flowing from pole to pole and fading at both ends.

#include "ThinkingOrbs/Engine/Braid.h"

#include "ThinkingOrbs/Engine/Trig.h"

#include <algorithm>
#include <cmath>

namespace Velto::Orbs {

// Walks each strand from one pole to the other and projects its points; the depth that comes back
// sets a dot's size, ink and opacity. Strands and ghost sphere share one list, which finalizeFrame
// sorts by depth, so strands pass behind and in front of the sphere's dots.
OrbFrame frameBraid(double S, double t, const OrbOptions &o)
{
    clearUpperVectorState();
    const double rsPow = option(o, "rsPow", 0.6);
    const double ghostN = option(o, "ghostN", 150);
    const double strandN = option(o, "strandN", 52);
    const double turns = option(o, "turns", 3);
    const double rBase = option(o, "rBase", 1.2);
    const double rDepth = option(o, "rDepth", 1.8);
    const double rMin = option(o, "rMin", 0.3);

    const double s2 = jsSin(0.3), c2 = jsCos(0.3);
    const double s3 = jsSin(t * 0.4), c3 = jsCos(t * 0.4);
    const double c = S * 0.5;
    const double R = c * 0.76;
    const double sc = std::pow(S / 300, rsPow);

    const TurntableProjection project{c, s2, c2, s3, c3};

    std::vector<OrbDot> dots;
    appendGhostSphere(dots, project, countOption(o, "ghostN", 150), ghostN, R, sc);

    if (strandN > 0) {
        const int perStrand = ceilCount(strandN);
        for (int k = 0; k < 3; ++k) {
            const double w = ((double(k) / 3) * 2) * kPi;
            for (int j = 0; j < perStrand; ++j) {
                double b = t * 0.045 + double(j) / strandN;
                // Wraps the position into 0 … 1 and stretches it to −0.96 … 0.96. At t = 0, dot 13
                // of 52 has 0.25, which gives −0.48.
                b = ((b - std::floor(b)) * 2 - 1) * 0.96;
                const double C = turns * (b * kPi);
                const double m = jsSin(t * 0.8 + ((w * 2) + (C * 2))) * 0.075 + 1;
                const double ang = w + C;
                const double G = m * (R * std::sqrt(std::max(1 - b * b, 0.0)));
                const auto p = project(jsCos(ang) * G, m * (R * b), jsSin(ang) * G);
                const double q = ((p.z / R) + 1) * 0.5;
                // Opacity is full up to |b| = 0.9 and then falls: at 0.96 the factor is (1 − 0.96)
                // / 0.1 = 0.4, which softens the jump when a dot wraps.
                dots.push_back({p.x, p.y, p.z, sc * (rBase + rDepth * q), 0.55 - q * 0.45,
                                std::min((1 - std::fabs(b)) / 0.1, 1.0) * (q * 0.55 + 0.45)});
            }
        }
    }
    return finalizeFrame(std::move(dots), {}, rMin);
}

} // namespace Velto::Orbs
