// The module's own sine, cosine and value noise.

#include "ThinkingOrbs/Engine/Trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velto::Orbs;

namespace {

// The error measured in steps between neighbouring doubles at b, the reference value. A result of
// 1 means a is the very next double.
double ulpDistance(double a, double b)
{
    return std::fabs(a - b) / std::fabs(std::nextafter(b, INFINITY) - b);
}

} // namespace

TEST(OrbTrig, SpecialValues)
{
    EXPECT_EQ(jsSin(0.0), 0.0);
    // 0.0 and -0.0 compare equal, so only the sign bit shows that the sign of zero survives.
    EXPECT_TRUE(std::signbit(jsSin(-0.0)));
    EXPECT_EQ(jsCos(0.0), 1.0);
    EXPECT_EQ(jsCos(-0.0), 1.0);
    // For inputs this small the next term of the series is below half a step of the result, so
    // sine is x itself and cosine is 1. 5e-324 is the smallest positive double.
    for (double tiny : {1e-9, -3e-10, std::ldexp(1.0, -28), 5e-324}) {
        EXPECT_EQ(jsSin(tiny), tiny);
        EXPECT_EQ(jsCos(tiny), 1.0);
    }
    // π/2 as a double reduces with the three-part constant and lands on 1.
    EXPECT_EQ(jsSin(1.5707963267948966), 1.0);
    EXPECT_EQ(jsSin(-1.5707963267948966), -1.0);
    // Beyond the medium range the platform's functions answer.
    EXPECT_EQ(jsSin(1e9), std::sin(1e9));
    EXPECT_EQ(jsCos(1e9), std::cos(1e9));
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (double bad : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(jsSin(bad)));
        EXPECT_TRUE(std::isnan(jsCos(bad)));
    }
}

TEST(OrbTrig, FrozenValues)
{
    // Each reduction path and both kernels, as bit patterns.
    const struct {
        // Hexadecimal floats state each bit of a double, so these values depend on no decimal
        // rounding. 355 lies very close to 113π; its sine is only about -3e-5, which shows any
        // loss of precision in the reduction.
        double x;
        double sin;
        double cos;
    } rows[] = {
        {0.3, 0x1.2e9cd95baba33p-2, 0x1.e921dd42f09bap-1},
        {0.7, 0x1.49d6e694619b8p-1, 0x1.87996529f9d93p-1},
        {2.0, 0x1.d18f6ead1b446p-1, -0x1.aa22657537205p-2},
        {-2.5, -0x1.326af0dcfcabp-1, -0x1.9a2f7ef858b7dp-1},
        {100.0, -0x1.03425b78c4db8p-1, 0x1.b981dbf665fdfp-1},
        {12345.678, -0x1.687d5890974a5p-1, 0x1.6b94c3bbe24b8p-1},
        {355.0, -0x1.f9bd0307d1de3p-16, -0x1.fffffffc18e4cp-1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(jsSin(row.x), row.sin);
        EXPECT_EQ(jsCos(row.x), row.cos);
    }
}

TEST(OrbTrig, AgreesWithTheMathLibraryToOneUlp)
{
    // The repeated addition drifts a little, which does no harm because both functions get the
    // same x. ASSERT stops at the first miss instead of reporting thousands.
    for (double x = -900.0; x < 900.0; x += 0.0137) {
        ASSERT_LE(ulpDistance(jsSin(x), std::sin(x)), 1.0) << x;
        ASSERT_LE(ulpDistance(jsCos(x), std::cos(x)), 1.0) << x;
    }
}

TEST(OrbNoise, EqualsTheHashAtLatticePointsAndIsContinuous)
{
    for (double i : {-3.0, 0.0, 9.0, 27.0, 55.0})
        for (double j : {-1.0, 0.0, 2.0, 14.0}) {
            // At whole coordinates the blend gives all its weight to one corner, so the hash comes
            // back exactly, negative coordinates included.
            EXPECT_EQ(vnoise(i, j), vnoiseHash(i, j));
            const double h = vnoiseHash(i, j);
            EXPECT_GE(h, 0.0);
            EXPECT_LT(h, 1.0);
        }
    // Across a cell border the two sides meet.
    for (double y : {0.25, 3.6}) {
        // nextafter gives the last double before 10, which still belongs to the cell on the left.
        // The next line does the same for a border in the second coordinate.
        EXPECT_NEAR(vnoise(std::nextafter(10.0, 0.0), y), vnoise(10.0, y), 1e-12);
        EXPECT_NEAR(vnoise(y, std::nextafter(4.0, 0.0)), vnoise(y, 4.0), 1e-12);
    }
    // Walks through the cells at uneven offsets. A blend of corner values from [0, 1) must itself
    // stay in that range.
    for (double x = 0; x < 20; x += 0.173) {
        const double v = vnoise(x, x * 0.7 + 9);
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}
