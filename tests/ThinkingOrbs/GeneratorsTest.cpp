// The seven figure generators: element counts, positions at given times and
// the puzzle's move schedule.

#include "ThinkingOrbs/Engine/Braid.h"
#include "ThinkingOrbs/Engine/Lattice.h"
#include "ThinkingOrbs/Engine/Morph.h"
#include "ThinkingOrbs/Engine/OrbEngine.h"
#include "ThinkingOrbs/Engine/Orbits.h"
#include "ThinkingOrbs/Engine/Ribbon.h"
#include "ThinkingOrbs/Engine/Trig.h"
#include "ThinkingOrbs/Engine/Web.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velto::Orbs;

namespace {

const double kTimes[] = {0, 0.6, 1.3, 2.9, 7.7, 12.5, 19.3};

// One preset and its exact dot count. The connecting state has no row because its count varies
// with time; the web test checks it as a range.
struct CountRow {
    OrbState state;
    OrbSize size;
    std::size_t dots; // every dot the generator makes is opaque enough to stay
};

// The products follow the preset options. Working at 64 has 12 orbits of 40 ghost dots and 3
// particles, 516 in all; weaving at 64 has 75 sphere dots and 3 strands of 26, 153 in all. The
// ring sums list one half of a sphere and double it.
const CountRow kCounts[] = {
    {OrbState::working, OrbSize::px64, 12 * (40 + 3)},
    {OrbState::working, OrbSize::px20, 3 * (10 + 3)},
    {OrbState::searching, OrbSize::px64, 2 * (1 + 8 + 16 + 22 + 26 + 29)}, // 12 rings, poles of one dot
    {OrbState::solving, OrbSize::px64, 2 * (1 + 8 + 15 + 21 + 24)},
    {OrbState::listening, OrbSize::px64, 2 * (1 + 8 + 15 + 20 + 23)}, // 23 on the two equator rings
    {OrbState::weaving, OrbSize::px64, 75 + 3 * 26},
    {OrbState::weaving, OrbSize::px20, 17 + 3 * 6},
    {OrbState::composing, OrbSize::px64, 38 + 12 * 44},
    {OrbState::composing, OrbSize::px20, 8 + 10 * 20},
    {OrbState::breathing, OrbSize::px64, 11 * 44},
    {OrbState::breathing, OrbSize::px20, 8 * 15},
    {OrbState::shaping, OrbSize::px64, 24},
    {OrbState::shaping, OrbSize::px20, 18},
};

double distance(double x, double y, double cx, double cy)
{
    return std::hypot(x - cx, y - cy);
}

} // namespace

TEST(OrbGenerators, DotCountsOfEachPreset)
{
    for (const CountRow &row : kCounts)
        for (double t : kTimes) {
            // The count has to hold at each time, so a dot that fades below the opacity cut-off at
            // some moment shows up here as a missing one.
            const OrbFrame f = ThinkingOrbEngine::frame(row.state, row.size, t);
            EXPECT_EQ(f.dots.size(), row.dots) << rawValue(row.state) << " " << points(row.size) << " t=" << t;
            EXPECT_TRUE(f.lines.empty());
        }
}

TEST(OrbGenerators, WebNodesLinksAndSignals)
{
    // Nodes are present at each tested time, while signal dots come and go. At 64 points the total
    // therefore lies between 41 and 48.
    const struct {
        OrbSize size;
        std::size_t nodes;
        std::size_t signalDots; // "signals" is a Qt keyword where Qt's headers are in
    } rows[] = {{OrbSize::px64, 41, 7}, {OrbSize::px20, 8, 1}};
    for (const auto &row : rows)
        for (double t : kTimes) {
            const OrbFrame f = ThinkingOrbEngine::frame(OrbState::connecting, row.size, t);
            EXPECT_GE(f.dots.size(), row.nodes);
            EXPECT_LE(f.dots.size(), row.nodes + row.signalDots);
            // Each unordered pair of nodes is joined at most once: 41 nodes allow 41 * 40 / 2 =
            // 820 lines.
            EXPECT_LE(f.lines.size(), row.nodes * (row.nodes - 1) / 2);
            for (const OrbLine &l : f.lines) {
                EXPECT_GE(l.w, 0.6);
                // The same opacity cut-off that finalizeFrame applies to lines.
                EXPECT_GE(l.a, 0.02);
                EXPECT_EQ(l.white, 0.42);
            }
        }
    // A zero threshold joins nothing; a huge one joins every pair.
    OrbOptions o = resolvePreset(OrbState::connecting, OrbSize::px20).opts;
    // The options are a copy, so these edits leave the shared preset alone. With 8 nodes, joining
    // every pair gives 8 * 7 / 2 = 28 lines.
    o["thr"] = 0;
    EXPECT_TRUE(frameWeb(20, 1, o).lines.empty());
    o["thr"] = 1e9;
    EXPECT_EQ(frameWeb(20, 1, o).lines.size(), 28u);
    o["nodeN"] = 0;
    EXPECT_EQ(frameWeb(20, 1, o), OrbFrame{});
}

TEST(OrbGenerators, AbsentOptionsMeanTheBaseProfile)
{
    // Ring is left out of the list and checked by address below, since it shares the ribbon's
    // generator.
    const OrbMode modes[] = {OrbMode::orbits, OrbMode::globe, OrbMode::rubik, OrbMode::wave,
                             OrbMode::web,    OrbMode::braid, OrbMode::ribbon};
    for (OrbMode mode : modes)
        for (double S : {64.0, 20.0}) {
            SCOPED_TRACE(std::string(rawValue(mode)));
            // Frames are compared exactly, so each fallback inside a generator must be the same
            // double as the entry in baseProfile. Changing one of the two alone fails here.
            EXPECT_EQ(generatorFor(mode)(S, 3.3, {}), generatorFor(mode)(S, 3.3, baseProfile(mode)));
        }
    EXPECT_EQ(generatorFor(OrbMode::ring), &frameRibbon);
}

TEST(OrbGenerators, BreathingDrawsTheFaceOnRing)
{
    const ResolvedPreset &p = resolvePreset(OrbState::breathing, OrbSize::px64);
    EXPECT_EQ(p.opts.at("faceOn"), 1);
    // The engine passes the preset's options and the time to the generator and adds nothing, so
    // both frames are equal to the last bit.
    EXPECT_EQ(ThinkingOrbEngine::frame(OrbState::breathing, OrbSize::px64, 0), frameRibbon(64, 0, p.opts));
    EXPECT_EQ(ThinkingOrbEngine::speed(OrbState::breathing, OrbSize::px64), 3.24);
}

TEST(OrbGenerators, OrbitsStayWithinTheLargestOrbit)
{
    for (OrbSize size : allOrbSizes)
        for (double t : kTimes) {
            const double c = points(size) * 0.5;
            // The bound is a share of half the canvas: at 64 points 32 * 0.82 * 0.97 is about
            // 25.45 from the centre. The 1e-9 only absorbs rounding.
            for (const OrbDot &d : ThinkingOrbEngine::frame(OrbState::working, size, t).dots)
                ASSERT_LE(distance(d.x, d.y, c, c), c * 0.82 * 0.97 + 1e-9);
        }
}

TEST(OrbGenerators, ComposingSphereDoesNotTurnWithSpinOff)
{
    auto sphere = [](double t) {
        std::vector<OrbDot> out;
        // The whiteness 0.78 picks out the sphere's dots; the ribbon's dots carry other values.
        // The 38 found match the preset's ghostN.
        for (const OrbDot &d : ThinkingOrbEngine::frame(OrbState::composing, OrbSize::px64, t).dots)
            if (d.white == 0.78)
                out.push_back(d);
        return out;
    };
    EXPECT_EQ(sphere(0).size(), 38u);
    // The preset sets spin to 0. The lists are compared in order, so positions, depths and the
    // sorted sequence must all be unchanged after 8.5 time units.
    EXPECT_EQ(sphere(0), sphere(8.5));
}

TEST(OrbGenerators, BraidWithoutSphere)
{
    OrbOptions o = resolvePreset(OrbState::weaving, OrbSize::px64).opts;
    // Without the sphere only the strands remain: 3 * 26 = 78 dots, none with the sphere's
    // whiteness.
    o["ghostN"] = 0;
    const OrbFrame f = frameBraid(64, 2, o);
    EXPECT_EQ(f.dots.size(), 78u);
    for (const OrbDot &d : f.dots)
        EXPECT_NE(d.white, 0.78);
}

TEST(OrbMorph, ShapesAndRadii)
{
    // The base is 0.48 wide; each slanted side spans half of it, 0.24, over a height of 0.42.
    EXPECT_NEAR(morphTriangle().total, 0.48 + 2 * std::hypot(0.24, 0.42), 1e-15);
    // The outline starts in the middle of the top edge, so that edge is split into a first and a
    // last piece of 0.2 around three full edges of 0.4.
    EXPECT_EQ(morphSquare().lengths, (std::vector<double>{0.2, 0.4, 0.4, 0.4, 0.2}));
    EXPECT_NEAR(morphSquare().total, 1.6, 1e-15);
    // Walking 0.8 passes the half edge (0.2) and the right or left side (0.4), then 0.2 more along
    // the bottom, which ends at (0, 0.2). Positive y points down.
    const MorphPoint half = morphSquare().point(0.5); // 0.8 of 1.6: the bottom edge's middle
    EXPECT_NEAR(half.x, 0, 1e-15);
    EXPECT_NEAR(half.y, 0.2, 1e-15);

    const OrbFrame big = ThinkingOrbEngine::frame(OrbState::shaping, OrbSize::px64, 0);
    const OrbFrame small = ThinkingOrbEngine::frame(OrbState::shaping, OrbSize::px20, 0);
    // The radius is a fixed share of the side: 1.45 * 0.008295 * 1.35 is about 0.01624, times 64
    // gives 1.039. The 20-point preset has a larger rDot, 0.021231, and so still reaches 0.831.
    EXPECT_NEAR(big.dots[0].r, 64 * (1.45 * 0.008295 * 1.35), 1e-12);
    EXPECT_NEAR(big.dots[0].r, 1.039, 0.001);
    EXPECT_NEAR(small.dots[0].r, 0.831, 0.001);
    for (const OrbDot &d : big.dots) {
        EXPECT_EQ(d.z, 0);
        EXPECT_EQ(d.white, 0.1);
    }
}

TEST(OrbMorph, CircleAtZeroTriangleDuringItsHold)
{
    const double radius = 0.24 * 1.45 * 64;
    for (double t : {0.0, 6.9, 0.5}) {
        const OrbFrame f = ThinkingOrbEngine::frame(OrbState::shaping, OrbSize::px64, t);
        // Three shapes of 2.3 each make a cycle of 6.9, so t = 6.9 is back at the start. The pulse
        // changes the size by at most 2 %: at t = 0.5 the radius grows from 22.27 to about 22.72.
        const double pulse = jsSin(std::fmod(t, 3 * 2.3) * 3.1) * 0.02 + 1;
        EXPECT_NEAR(f.dots[0].x, 32, 1e-9);
        EXPECT_NEAR(f.dots[0].y, 32 - radius * pulse, 1e-9);
        for (const OrbDot &d : f.dots)
            EXPECT_NEAR(distance(d.x, d.y, 32, 32), radius * pulse, 0.02) << t;
    }
    // t = 3: the triangle holds and the first dot sits on its top corner.
    const OrbFrame tri = ThinkingOrbEngine::frame(OrbState::shaping, OrbSize::px64, 3.0);
    // The pulse restarts with each shape, so its time counts from the triangle's start at 2.3.
    // With 0.7 elapsed k is about 1.0165, which puts the corner at y = 7.47.
    const double k = jsSin((3.0 - 2.3) * 3.1) * 0.02 + 1;
    EXPECT_NEAR(tri.dots[0].x, 32, 1e-9);
    EXPECT_NEAR(tri.dots[0].y, 32 + (1.45 * -0.26) * k * 64, 1e-9);
    // t = 5: the square holds; the first dot is the middle of its top edge.
    const OrbFrame sq = ThinkingOrbEngine::frame(OrbState::shaping, OrbSize::px64, 5.0);
    EXPECT_NEAR(sq.dots[0].x, 32, 1e-9);
    // The square starts at 4.6, two shapes into the cycle, so 0.4 has elapsed and the edge lies at
    // about y = 13.09.
    EXPECT_NEAR(sq.dots[0].y, 32 + (1.45 * -0.2) * (jsSin((5.0 - 4.6) * 3.1) * 0.02 + 1) * 64, 1e-9);
}

TEST(OrbRubik, MovesAreFixed)
{
    const std::vector<Move> moves = makeMoves(14);
    // Two calls must give the same list. Frames are computed from the time alone, so a schedule
    // that differed between calls would make the dots jump.
    ASSERT_EQ(moves.size(), 14u);
    EXPECT_EQ(moves, makeMoves(14));
    for (const Move &m : moves) {
        EXPECT_GE(m.axis, 0);
        EXPECT_LE(m.axis, 2);
        EXPECT_EQ(m.hi, m.lo + 0.5);
        // Four slabs of thickness 0.5 cover the range from -1 to 1 on each axis. Halves are exact
        // in binary, so comparing them with == is sound.
        EXPECT_TRUE(m.lo == -1 || m.lo == -0.5 || m.lo == 0 || m.lo == 0.5);
        EXPECT_EQ(std::fabs(m.ang), kHalfPi);
    }
    EXPECT_TRUE(makeMoves(0).empty());
}

TEST(OrbRubik, ScrambleSolveAndPause)
{
    // A cycle is 14 scrambling steps, 14 solving steps and a rest: 28 * 0.42 = 11.76, plus 1.2
    // makes 12.96.
    const int n = 14;
    const double step = 0.42;
    // Pause from 11.76 to 12.96: nothing turned, nothing active.
    for (double t : {11.77, 12.5, 12.95}) {
        const SolveCycle s = solveCycle(t, n, step, 1.2);
        // -1 means no move is turning, so it must be ruled out before it is used as an index.
        EXPECT_EQ(s.active, -1);
        EXPECT_EQ(s.progress, std::vector<double>(n, 0.0));
    }
    // First instant of scrambling step 3: moves 0-2 done, move 3 at 0.
    SolveCycle s = solveCycle(3 * step, n, step, 1.2);
    EXPECT_EQ(s.active, 3);
    EXPECT_EQ(s.progress[2], 1);
    EXPECT_EQ(s.progress[3], 0);
    EXPECT_EQ(s.progress[4], 0);
    // From 70 % of a step on the move rests at 1.
    s = solveCycle(3 * step + 0.8 * step, n, step, 1.2);
    EXPECT_EQ(s.progress[3], 1);
    // Solving step 14 turns move 13 back, starting from 1.
    s = solveCycle(14 * step + 1e-12, n, step, 1.2);
    // Solving undoes the moves last to first: step s turns move 27 - s, so step 14 takes move 13
    // and step 27 takes move 0. The added 1e-12 keeps rounding from landing just before the step's
    // border.
    EXPECT_EQ(s.active, 13);
    EXPECT_NEAR(s.progress[13], 1, 1e-9);
    s = solveCycle(27 * step + 0.9 * step, n, step, 1.2);
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.progress[0], 0);
    // The cycle repeats every 12.96.
    EXPECT_EQ(solveCycle(5.1 + 12.96, n, step, 1.2).active, solveCycle(5.1, n, step, 1.2).active);
    // Clocks before the origin and empty puzzles stay in range.
    EXPECT_NO_THROW(solveCycle(-0.3, n, step, 1.2));
    // With no moves the cycle consists of the rest alone, and no division or index may depend on a
    // move being there.
    EXPECT_EQ(solveCycle(4, 0, step, 1.2).active, -1);
}

TEST(OrbRubik, NoMovesGiveAnEvenlyInkedSphere)
{
    OrbOptions o = resolvePreset(OrbState::solving, OrbSize::px64).opts;
    o["moveCount"] = 0;
    for (double t : {0.0, 3.0, 6.0}) {
        const OrbFrame f = frameRubik(64, t, o);
        EXPECT_EQ(f.dots.size(), 138u);
        // Ink depends on depth alone here: whiteness falls evenly from 0.62 at the back (z = -1)
        // to 0.08 at the front (z = 1). The match is exact, so the order of operations counts too.
        for (const OrbDot &d : f.dots)
            EXPECT_EQ(d.white, 0.62 - 0.54 * ((d.z + 1) * 0.5));
    }
    // With moves, some dots are darker while a slab turns.
    const OrbFrame turning = ThinkingOrbEngine::frame(OrbState::solving, OrbSize::px64, 0.3);
    // Counts dots more than 0.1 below the whiteness their depth alone would give, a margin far
    // above rounding error.
    std::size_t darker = 0;
    for (const OrbDot &d : turning.dots)
        darker += d.white < 0.62 - 0.54 * ((d.z + 1) * 0.5) - 0.1;
    EXPECT_GT(darker, 0u);
}

TEST(OrbRubik, SlabsIncludeTheirLowerBoundOnly)
{
    // A move is axis, lower bound, upper bound and angle; axis 1 is y. Progress 1 below applies
    // the full quarter turn while the move still counts as active.
    const std::vector<Move> moves = {{1, 0, 0.5, kHalfPi}};
    SolveCycle turning;
    turning.progress = {1};
    turning.active = 0;

    double onLo[3] = {1, 0, 0}; // y = lo: in the slab, turned a quarter about y
    EXPECT_TRUE(applyMoves(onLo, moves, turning));
    EXPECT_NEAR(onLo[0], 0, 1e-15);
    EXPECT_NEAR(onLo[2], -1, 1e-15);

    double onHi[3] = {0.6, 0.5, 0.2}; // y = hi: outside, untouched
    // An exclusive upper bound puts a point on the border of two slabs in just one of them. An
    // untouched point keeps its exact coordinates, hence the plain equality below.
    EXPECT_FALSE(applyMoves(onHi, moves, turning));
    EXPECT_EQ(onHi[0], 0.6);
    EXPECT_EQ(onHi[2], 0.2);

    // A later move tests the point as the earlier ones left it: x = 0 is
    // outside the second slab until the first turn moves it to −0.2.
    const std::vector<Move> chain = {{2, 0.5, 1.0, kHalfPi}, {0, -0.5, 0, kHalfPi}};
    SolveCycle both;
    both.progress = {1, 1};
    both.active = 1;
    double p[3] = {0, 0.2, 0.9};
    // The first move turns (0, 0.2, 0.9) about z to (-0.2, 0, 0.9), since z = 0.9 lies in its
    // slab. Now x = -0.2 lies in the second slab, and the turn about x gives (-0.2, -0.9, 0).
    EXPECT_TRUE(applyMoves(p, chain, both));
    EXPECT_NEAR(p[0], -0.2, 1e-15);
    EXPECT_NEAR(p[1], -0.9, 1e-15);
    EXPECT_NEAR(p[2], 0, 1e-15);
}
