// The border beam's clock, layers and gradients.

#include "Design/BorderBeam.h"
#include "Design/Theme.h"

#include <gtest/gtest.h>

using namespace Velto::Design;

TEST(BorderBeam, WindowTurnsOncePerPeriodWithTheClock)
{
    // Near this value doubles lie about 1.2e-7 apart. At 360 / 2.6, some 138 degrees a second,
    // half such a step is already about 8e-6 degrees, hence the tolerance of 1e-5.
    const double t = 785000123.4;
    EXPECT_NEAR(Beam::angle(t + 2.6, 2.6), Beam::angle(t, 2.6), 1e-5);
    // Half a period later the angle may have wrapped: 270 to 90 gives -180, and adding 360 before
    // fmod turns that into 180 too.
    EXPECT_NEAR(std::fmod(Beam::angle(t + 1.3, 2.6) - Beam::angle(t, 2.6) + 360, 360), 180, 1e-5);
    EXPECT_EQ(Beam::angle(t, 0), 0) << "a period of 0 stands still instead of dividing by zero";
}

TEST(BorderBeam, HueSwingsEighteenDegreesOverTwelveSeconds)
{
    // The values fit 18 * sin(2 * pi * t / 12): the peak is at 3 s, the trough at 9 s, and 15 s
    // repeats 3 s.
    const struct {
        double t, hue;
    } cases[] = {{0, 0}, {6, 0}, {12, 0}, {3, 18}, {15, 18}, {9, -18}};
    for (const auto &c : cases)
        EXPECT_NEAR(Beam::hue(c.t), c.hue, 1e-9) << c.t;
}

TEST(BorderBeam, LayersScaleWithStrength)
{
    using L = Beam::Layer;
    EXPECT_EQ(Beam::layers(1), (QList<L>{{8, 7, 0.3, true}, {3, 4, 0.45, false}, {1.2, 0, 0.85, false}}));
    for (const L &l : Beam::layers(0))
        EXPECT_EQ(l.opacity, 0);
    EXPECT_DOUBLE_EQ(Beam::stillRing(1).opacity, 0.6);
    EXPECT_DOUBLE_EQ(Beam::stillRing(0.6).width, 1);
}

TEST(BorderBeam, RingsCloseWithoutASeamAndTheWindowLightsSixtyFivePercent)
{
    for (auto p : {Beam::Palette::colorful, Beam::Palette::mono}) {
        const QGradientStops stops = Beam::ring(p);
        // Position 0 and position 1 meet when the gradient is wrapped round a ring, so differing
        // colours would show as a line.
        EXPECT_EQ(stops.first().second, stops.last().second);
        EXPECT_EQ(stops.first().first, 0);
        EXPECT_EQ(stops.last().first, 1);
    }
    EXPECT_EQ(Beam::ring(Beam::Palette::mono)[0].second, Theme::primary());
    EXPECT_EQ(Beam::ring(Beam::Palette::colorful).size(), 10);

    const QGradientStops w = Beam::window();
    double firstLit = -1, lastLit = -1;
    // A gradient blends between neighbouring stops, so a stretch is lit when either of its ends
    // is. The fades in and out therefore count towards the 0.65.
    for (qsizetype i = 0; i + 1 < w.size(); ++i)
        if (w[i].second.alpha() > 0 || w[i + 1].second.alpha() > 0) {
            if (firstLit < 0)
                firstLit = w[i].first;
            lastLit = w[i + 1].first;
        }
    EXPECT_NEAR(lastLit - firstLit, 0.65, 1e-9);
}

TEST(BorderBeam, HueRotationTurnsColoursAndLeavesGreysAlone)
{
    EXPECT_EQ(Beam::rotateHue(QColor(255, 0, 0), 120).hsvHue(), 120);
    // 0 - 18 wraps round to 342.
    EXPECT_EQ(Beam::rotateHue(QColor(255, 0, 0), -18).hsvHue(), 342);
    // Qt reports a hue of -1 for greys, so there is no angle to turn.
    EXPECT_EQ(Beam::rotateHue(QColor(128, 128, 128), 90), QColor(128, 128, 128));
}
