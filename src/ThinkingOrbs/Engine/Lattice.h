#pragma once

#include "ThinkingOrbs/Engine/Core.h"

#include <vector>

namespace Velto::Orbs {

/// The scanning globe, the cube puzzle and the sound-wave sphere: three
/// figures on one sphere of dots laid out on rings of latitude.
OrbFrame frameGlobe(double S, double t, const OrbOptions &o);
OrbFrame frameRubik(double S, double t, const OrbOptions &o);
OrbFrame frameWave(double S, double t, const OrbOptions &o);

/// One slab turn of the puzzle: the slab lo ≤ coordinate < hi along `axis`
/// turns by `ang`.
struct Move {
    int axis = 0;
    double lo = 0;
    double hi = 0;
    double ang = 0;
    bool operator==(const Move &) const = default;
};

/// The puzzle at one moment: each move's progress (0 untouched … 1 turned)
/// and the move now turning (−1 while none is).
struct SolveCycle {
    std::vector<double> progress;
    int active = -1;
};

/// The puzzle's fixed list of `n` moves.
std::vector<Move> makeMoves(int n);
/// Turns the unit-sphere point `p` (x, y, z) by every move that has begun,
/// in order, each testing the already turned point against its slab
/// lo ≤ coordinate < hi. Returns whether the move now turning moved it.
bool applyMoves(double (&p)[3], const std::vector<Move> &moves, const SolveCycle &state);

/// Scrambles move by move, solves in reverse order, then pauses; repeats.
SolveCycle solveCycle(double t, int n, double stepDur, double pause);

} // namespace Velto::Orbs
