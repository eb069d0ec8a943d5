#pragma once

#include "ThinkingOrbs/Engine/Core.h"

namespace Velto::Orbs {

/// One frame of the figure for canvas size `S` (points), orb clock `t` and
/// resolved options `o`; the same inputs always give the same frame.
OrbFrame frameBraid(double S, double t, const OrbOptions &o);

} // namespace Velto::Orbs
