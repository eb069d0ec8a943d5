/*
 * Feeds made-up pointer paths to the circle detector and checks when it reports a hit and what
 * state it keeps afterwards. Whole paths go in sample by sample, while separate cases hand a
 * finished window straight to the validation. The remaining tests look at the rules around a hit:
 * where a stroke breaks, how long the pause after a hit lasts, how the last circle's disc is
 * ignored, and how old samples are dropped. Times are plain numbers in milliseconds, so no clock
 * is needed.
 */
#include "Paths.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using Circle::CircleDetector;

namespace {

struct PathCase {
    const char *name;
    std::vector<PathSample> path;
    int hits;
};

class DetectorPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(DetectorPaths, FindsOnlyRealCircles)
{
    CircleDetector d;
    EXPECT_EQ(int(feedAll(d, GetParam().path).size()), GetParam().hits) << GetParam().name;
}

std::vector<PathCase> pathCases()
{
    // Each rejected path is meant to fail on one rule. The flat ellipse is still 160 by 48 points,
    // well over the minimum size, and radius 13 gives 26 points across, just under 28. The loop
    // carried on for 2.5 turns lasts about 2.5 s, longer than the 650 ms cool-down, so it takes
    // the exit guard as well to keep it at one hit. Thirteen samples 450 ms apart span 5,400 ms,
    // which still fits the six seconds a stroke may hold.
    return {
        {"clean loop of radius 40 in a second", arc(500, 400, 40, 1.0, 62, 0), 1},
        {"a loop carried on about the same centre", arc(500, 400, 40, 2.5, 155, 0), 1},
        {"fewer than 12 samples, however round", arc(500, 400, 40, 1.0, 11, 0, 0, 90), 0},
        {"a straight stroke", line(100, 100, 600, 300, 80, 0), 0},
        {"an ellipse flatter than 0.34 : 1", arc(500, 400, 80, 1.0, 62, 0, 0, 16, 0.3), 0},
        {"a loop smaller than 28 points across", arc(500, 400, 13, 1.0, 62, 0), 0},
        {"a spiral whose distance varies by 35 % or more", arc(500, 400, 30, 1.0, 62, 0, 0, 16, 1, 1.6), 0},
        {"a loop drawn with pauses over 450 ms", arc(500, 400, 40, 1.0, 13, 0, 0, 451), 0},
        {"a loop drawn with pauses of exactly 450 ms", arc(500, 400, 40, 1.0, 13, 0, 0, 450), 1},
    };
}

INSTANTIATE_TEST_SUITE_P(Paths, DetectorPaths, ::testing::ValuesIn(pathCases()));

TEST(CircleDetector, HitCentreIsTheBoxMiddleNotTheMeanOfThePoints)
{
    // Slow over the upper half (dense samples), fast over the lower one: the
    // mean of the points leans up, the middle of the box does not.
    std::vector<PathSample> path;
    qint64 t = 0;
    // 45 samples, 4 degrees apart, cover the upper half, as y points up.
    for (int i = 0; i < 45; ++i, t += 16) {
        const double a = std::numbers::pi * i / 45;
        path.push_back({500 + 40 * std::cos(a), 400 + 40 * std::sin(a), t});
    }
    // Steps of 12 degrees here, three times as wide. The 20 steps cover 240 degrees, so the path
    // runs past its start and leaves room for the hit. `t` carries on from the first loop, which
    // keeps it one stroke.
    for (int i = 0; i <= 20; ++i, t += 16) {
        const double a = std::numbers::pi + std::numbers::pi * i / 15;
        path.push_back({500 + 40 * std::cos(a), 400 + 40 * std::sin(a), t});
    }
    CircleDetector d;
    const auto hits = feedAll(d, path);
    ASSERT_EQ(hits.size(), 1u);
    const auto &hit = hits[0];
    EXPECT_EQ(hit.center, hit.bbox.center());
    double meanY = 0;
    for (const QPointF &p : hit.samples)
        meanY += p.y();
    meanY /= double(hit.samples.size());
    EXPECT_GT(meanY - hit.center.y(), 3.0);
    EXPECT_NEAR(hit.radius, 40, 3);
    EXPECT_EQ(d.sampleCount(), 0u);
}

TEST(CircleDetector, CleanLoopHitsAtAboutThreeHundredTwentyDegrees)
{
    // 361 samples over one turn lie one degree apart, so the index of the hit can be read as an
    // angle.
    const auto path = arc(500, 400, 40, 1.0, 361, 0, 0, 3);
    CircleDetector d;
    int at = -1;
    // Feeding stops at the hit, so the checks below see the state it left: no samples, a cool-down
    // and a guard.
    for (int i = 0; i < int(path.size()); ++i) {
        if (d.feed(path[i].x, path[i].y, path[i].t)) {
            at = i;
            break;
        }
    }
    EXPECT_GE(at, 300);
    EXPECT_LE(at, 335);
    EXPECT_EQ(d.sampleCount(), 0u);
    EXPECT_EQ(d.cooldownUntil(), path[at].t + 650);
    ASSERT_TRUE(d.exitGuard());
}

struct WindowCase {
    const char *name;
    std::vector<PathSample> window;
    bool valid;
};

class DetectorWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DetectorWindows, Validate)
{
    const auto samples = asSamples(GetParam().window);
    EXPECT_EQ(CircleDetector::validate(samples.data(), samples.size()).has_value(), GetParam().valid)
        << GetParam().name;
}

// An arc whose ends are `gap` points apart, the opening at the top.
std::vector<PathSample> openLoop(double r, double gap)
{
    // The gap is a chord, gap = 2r · sin(opening / 2), solved here for the angle. For radius 30
    // and gap 30 the opening is 60 degrees, which leaves 5/6 of a turn. The gap must not exceed
    // 2r, or asin has no result.
    const double opening = 2 * std::asin(gap / (2 * r));
    const double turns = (2 * std::numbers::pi - opening) / (2 * std::numbers::pi);
    return arc(500, 400, r, turns, 80, 0, std::numbers::pi / 2 + opening / 2);
}

std::vector<WindowCase> windowCases()
{
    // The same gap of 30 points passes or fails with the radius, as the tolerance grows with the
    // loop.
    return {
        {"gap 30 closes a loop of radius 50 (tolerance 32.5)", openLoop(50, 30), true},
        {"gap 30 leaves a loop of radius 30 open (tolerance 20)", openLoop(30, 30), false},
        {"1.95 turns: 8.8 radians or more of turning", arc(500, 400, 40, 1.95, 200, 0), false},
        {"one full turn", arc(500, 400, 40, 1.0, 60, 0), true},
        {"an empty window", {}, false},
        {"a single point", {{500, 400, 0}}, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Windows, DetectorWindows, ::testing::ValuesIn(windowCases()));

TEST(CircleDetector, GapsAndJumpsStartANewStroke)
{
    struct Case {
        qint64 dt;
        double dx;
        bool broke;
    };
    // Both limits are inclusive: 450 ms and 160 points still belong to the stroke. The sample that
    // breaks it opens the next one, hence a count of 1 and not 0.
    for (const Case &c : {Case{450, 10, false}, Case{451, 10, true}, Case{16, 160, false}, Case{16, 160.5, true}}) {
        CircleDetector d;
        d.feed(100, 100, 1000);
        d.feed(105, 100, 1016);
        d.feed(105 + c.dx, 100, 1016 + c.dt);
        EXPECT_EQ(d.broke(), c.broke) << c.dt << " ms, " << c.dx << " pt";
        EXPECT_EQ(d.sampleCount(), c.broke ? 1u : 3u);
    }
}

TEST(CircleDetector, CoolDownAndExitGuardAfterAHit)
{
    CircleDetector d;
    auto hits = feedAll(d, arc(500, 400, 40, 1.0, 62, 0));
    ASSERT_EQ(hits.size(), 1u);
    const qint64 hitAt = hits[0].tMs;

    // Circling on inside the last circle's disc: swallowed.
    feedAll(d, arc(500, 400, 30, 1.0, 40, hitAt + 16));
    EXPECT_EQ(d.sampleCount(), 0u);
    EXPECT_TRUE(d.exitGuard());

    // A new loop elsewhere, started during the cool-down, hits only once
    // the cool-down is over.
    CircleDetector e;
    hits = feedAll(e, arc(500, 400, 40, 1.0, 62, 0));
    const qint64 first = hits[0].tMs;
    // At 1.6 turns in 59 steps of 16 ms the loop passes 320 degrees about 544 ms after the first
    // hit, still in the cool-down. Its samples are kept meanwhile, so the hit can follow once 650
    // ms are over.
    auto next = feedAll(e, arc(700, 400, 40, 1.6, 60, first + 16, 0, 16));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_GE(next[0].tMs, first + 650);
    EXPECT_FALSE(e.exitGuard() && e.exitGuard()->x == 500);
}

TEST(CircleDetector, StrokeIsTrimmedToSixSecondsAndResetKeepsNothing)
{
    CircleDetector d;
    for (int i = 0; i < 1000; ++i)
        d.feed(100 + (i % 2), 100, i * 16); // wiggles in place, never a circle
    // Samples exactly six seconds old are kept, so both ends count: 375 steps make 376 samples.
    EXPECT_EQ(d.sampleCount(), 6000u / 16 + 1);
    d.reset();
    EXPECT_EQ(d.sampleCount(), 0u);
    EXPECT_EQ(d.cooldownUntil(), 0);
    EXPECT_FALSE(d.exitGuard());
    EXPECT_FALSE(d.broke());
}

} // namespace
