#pragma once

#include <cmath>

namespace Velto::Orbs {

/// The orb module's own sine and cosine. They give the same bits on every
/// machine (the platform's sin and cos differ between C libraries), so frames
/// are identical everywhere. Arguments beyond about 2^19·π/2 fall back to the
/// platform's functions; the figures never get there.
double jsSin(double x);
double jsCos(double x);

/// Smooth two-dimensional value noise in [0, 1) with a sine hash; equals the
/// lattice hash at whole-number points.
double vnoise(double x, double y);

/// The lattice hash vnoise interpolates: frac(jsSin(12.9898·i + 78.233·j)·43758.5453).
double vnoiseHash(double i, double j);

/// The fractional part, v - floor(v).
inline double fract(double v)
{
    return v - std::floor(v);
}

/// A pseudo-random value in [0, 1) for index i: frac(jsSin(12.9898·i + seed)·43758.5453).
inline double indexHash(int i, double seed)
{
    return fract(jsSin(double(i) * 12.9898 + seed) * 43758.5453);
}

} // namespace Velto::Orbs
