#pragma once

#include "ThinkingOrbs/Engine/Core.h"
#include "ThinkingOrbs/Engine/Presets.h"

namespace Velto::Orbs {

/// A frame generator: (canvas points, orb clock, options) → frame.
using OrbGenerator = OrbFrame (*)(double S, double t, const OrbOptions &o);

/// The generator that draws `mode` (ribbon and ring share one).
OrbGenerator generatorFor(OrbMode mode);

/// Orb frames without a view.
class ThinkingOrbEngine {
public:
    /// The clock rate of a state at a size.
    static double speed(OrbState state, OrbSize size);
    /// The frame of a state at a size for clock `t`, used unscaled.
    static OrbFrame frame(OrbState state, OrbSize size, double t);
};

} // namespace Velto::Orbs
