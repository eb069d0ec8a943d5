// The last step every frame goes through, and half-up rounding.

#include "ThinkingOrbs/Engine/Core.h"

#include <gtest/gtest.h>

using namespace Velto::Orbs;

// Halves move towards positive infinity, unlike std::round, which takes them away from zero:
// floor(-2.5 + 0.5) is -2, where std::round gives -3.
TEST(OrbRounding, HalvesGoUp)
{
    const std::pair<double, double> rows[] = {{2.5, 3},   {-2.5, -2},   {0.5, 1},     {-0.5, 0},  {1.49, 1},
                                              {11.7, 12}, {10.881, 11}, {23.868, 24}, {-1.5, -1}, {7.0, 7}};
    for (auto [in, out] : rows)
        EXPECT_EQ(roundHalfUp(in), out) << in;
}

TEST(OrbFinalize, DropsFaintDotsAndLinesAtTheCutOff)
{
    // Opacity is the sixth number of both a dot and a line. 0.019 falls below the cut-off, while
    // exactly 0.02 stays, so the bound is inclusive.
    const OrbFrame f = finalizeFrame({{1, 1, 0, 1, 0, 0.019}, {2, 2, 0, 1, 0, 0.02}},
                                     {{0, 0, 1, 1, 0, 0.019, 0.1}, {0, 0, 2, 2, 0, 0.02, 0.1}}, 0.3);
    ASSERT_EQ(f.dots.size(), 1u);
    EXPECT_EQ(f.dots[0].x, 2);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0].x2, 2);
    EXPECT_EQ(f.lines[0].w, 0.1); // lines get no minimum width
}

TEST(OrbFinalize, LiftsRadiiToTheMinimum)
{
    // The last argument is the least radius: 0.1 is lifted to 0.3, while 5 passes unchanged
    // because there is no upper limit.
    const OrbFrame f = finalizeFrame({{0, 0, 0, 0.1, 0.5, 1}, {1, 0, 1, 5, 0.5, 1}}, {}, 0.3);
    ASSERT_EQ(f.dots.size(), 2u);
    EXPECT_EQ(f.dots[0].r, 0.3);
    EXPECT_EQ(f.dots[1].r, 5);
    EXPECT_EQ(f.dots[0].white, 0.5);
}

TEST(OrbFinalize, SortsByDepthKeepingGeneratorOrderOnTies)
{
    // x numbers the input; the dropped dot sits between the tied ones.
    std::vector<OrbDot> in = {{0, 0, 0.5, 1, 0, 1},     {1, 0, -1, 1, 0, 1},  {2, 0, 0.2, 1, 0, 1},
                              {3, 0, 0.2, 1, 0, 0.001}, {4, 0, 0.2, 1, 0, 1}, {5, 0, -1, 1, 0, 1}};
    const OrbFrame f = finalizeFrame(in, {}, 0);
    std::vector<double> order;
    for (const OrbDot &d : f.dots)
        order.push_back(d.x);
    // Ascending z puts the farthest dots first: 1 and 5 at -1, then 2 and 4 at 0.2, then 0 at 0.5.
    // An unstable sort could swap the tied pairs and change the painting order.
    EXPECT_EQ(order, (std::vector<double>{1, 5, 2, 4, 0}));
    EXPECT_EQ(finalizeFrame({}, {}, 0.3), OrbFrame{});
}

TEST(OrbOptionsRead, CountsAndDefaults)
{
    // A stored 0 is a real value and must not fall back to 14. Negative counts become 0, and 7.5
    // rounds half-up to 8.
    const OrbOptions o = {{"zero", 0}, {"neg", -2}, {"frac", 7.5}};
    EXPECT_EQ(countOption(o, "zero", 14), 0);
    EXPECT_EQ(countOption(o, "neg", 14), 0);
    EXPECT_EQ(countOption(o, "frac", 14), 8);
    EXPECT_EQ(countOption(o, "absent", 14), 14);
    EXPECT_EQ(option(o, "absent", 0.6), 0.6);
    EXPECT_EQ(ceilCount(0.2), 1);
    EXPECT_EQ(ceilCount(-1), 0);
}
