#pragma once

#include "ThinkingOrbs/Engine/Core.h"

#include <vector>

namespace Velto::Orbs {

/// A flat ring of dots that outlines a circle, then a triangle, then a
/// square, holding each and flowing into the next.
OrbFrame frameMorph(double S, double t, const OrbOptions &o);

struct MorphPoint {
    double x = 0;
    double y = 0;
};

/// A closed polygon in canvas units centred on 0 (y down).
struct PolyPath {
    std::vector<MorphPoint> verts;
    std::vector<double> lengths; ///< edge i runs from vertex i to i + 1 (the last back to 0)
    double total = 0;

    static PolyPath make(std::vector<MorphPoint> verts);
    /// The point at fraction f of the way round.
    MorphPoint point(double f) const;
};

/// The morph's constant outlines, built once.
const PolyPath &morphTriangle();
const PolyPath &morphSquare();

} // namespace Velto::Orbs
