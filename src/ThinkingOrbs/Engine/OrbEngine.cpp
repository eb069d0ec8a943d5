/*
 * Turns a state, a size and a clock value into a frame: the resolved preset names the mode and
 * holds the options, and the mode picks the generator function. The preset's speed is not applied
 * here, so a caller scales t by speed() before asking for a frame.
 */
#include "ThinkingOrbs/Engine/OrbEngine.h"

#include "ThinkingOrbs/Engine/Braid.h"
#include "ThinkingOrbs/Engine/Lattice.h"
#include "ThinkingOrbs/Engine/Morph.h"
#include "ThinkingOrbs/Engine/Orbits.h"
#include "ThinkingOrbs/Engine/Ribbon.h"
#include "ThinkingOrbs/Engine/Web.h"

namespace Velto::Orbs {

OrbGenerator generatorFor(OrbMode mode)
{
    switch (mode) {
    case OrbMode::orbits: return &frameOrbits;
    case OrbMode::globe: return &frameGlobe;
    case OrbMode::rubik: return &frameRubik;
    case OrbMode::wave: return &frameWave;
    case OrbMode::web: return &frameWeb;
    case OrbMode::braid: return &frameBraid;
    case OrbMode::ribbon:
    case OrbMode::ring: return &frameRibbon;
    case OrbMode::morph: return &frameMorph;
    }
    // Reached only by a value outside the enum.
    return &frameOrbits;
}

double ThinkingOrbEngine::speed(OrbState state, OrbSize size)
{
    return resolvePreset(state, size).speed;
}

OrbFrame ThinkingOrbEngine::frame(OrbState state, OrbSize size, double t)
{
    const ResolvedPreset &p = resolvePreset(state, size);
    return generatorFor(p.mode)(points(size), t, p.opts);
}

} // namespace Velto::Orbs
