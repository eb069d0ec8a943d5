// Sine and cosine after the classic fdlibm routines: argument reduction by
// π/2 in three parts and the two polynomial kernels. The multiply-adds that
// are fused are fused explicitly with std::fma; this file is compiled with
// -ffp-contract=off so the compiler fuses nothing else.

#include "ThinkingOrbs/Engine/Trig.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Velto::Orbs {
namespace {

// Constants are given as bit patterns, so their last bits don't depend on how a decimal literal is
// rounded.
constexpr double fromWords(std::uint32_t hi, std::uint32_t lo)
{
    return std::bit_cast<double>((std::uint64_t(hi) << 32) | lo);
}

// Sign, exponent and the top 20 mantissa bits. With the sign masked off, high words of finite
// doubles sort like their magnitudes, which lets the range tests below use integer compares.
std::int32_t highWord(double x)
{
    return std::int32_t(std::uint32_t(std::bit_cast<std::uint64_t>(x) >> 32));
}

constexpr double invpio2 = fromWords(0x3FE45F30, 0x6DC9C883);
// Each leading part of π/2 ends in a run of zero bits, so its product with a medium-size n is
// exact. The matching value ending in t holds what is left after that part.
constexpr double pio2_1 = fromWords(0x3FF921FB, 0x54400000);
constexpr double pio2_1t = fromWords(0x3DD0B461, 0x1A626331);
constexpr double pio2_2 = fromWords(0x3DD0B461, 0x1A600000);
constexpr double pio2_2t = fromWords(0x3BA3198A, 0x2E037073);
constexpr double pio2_3 = fromWords(0x3BA3198A, 0x2E000000);
constexpr double pio2_3t = fromWords(0x397B839A, 0x252049C1);

// High words of n·π/2 for n = 1 … 32.
constexpr std::int32_t npio2_hw[32] = {
    0x3FF921FB, 0x400921FB, 0x4012D97C, 0x401921FB, 0x401F6A7A, 0x4022D97C, 0x4025FDBB, 0x402921FB,
    0x402C463A, 0x402F6A7A, 0x4031475C, 0x4032D97C, 0x40346B9C, 0x4035FDBB, 0x40378FDB, 0x403921FB,
    0x403AB41B, 0x403C463A, 0x403DD85A, 0x403F6A7A, 0x40407E4C, 0x4041475C, 0x4042106C, 0x4042D97C,
    0x4043A28C, 0x40446B9C, 0x404534AC, 0x4045FDBB, 0x4046C6CB, 0x40478FDB, 0x404858EB, 0x404921FB,
};

// Coefficients of x³, x⁵ and so on, close to the Taylor series (S1 is about -1/6, S2 about 1/120)
// but tuned to the interval, so they can't be swapped for the plain fractions.
constexpr double S1 = fromWords(0xBFC55555, 0x55555549);
constexpr double S2 = fromWords(0x3F811111, 0x1110F8A6);
constexpr double S3 = fromWords(0xBF2A01A0, 0x19C161D5);
constexpr double S4 = fromWords(0x3EC71DE3, 0x57B1FE7D);
constexpr double S5 = fromWords(0xBE5AE5E6, 0x8A2B9CEB);
constexpr double S6 = fromWords(0x3DE5D93A, 0x5ACFD57C);

// Coefficients from x⁴ upwards (C1 is about 1/24); kernelCos supplies the terms 1 - x²/2 itself.
constexpr double C1 = fromWords(0x3FA55555, 0x5555554C);
constexpr double C2 = fromWords(0xBF56C16C, 0x16C15177);
constexpr double C3 = fromWords(0x3EFA01A0, 0x19CB1590);
constexpr double C4 = fromWords(0xBE927E4F, 0x809C52AD);
constexpr double C5 = fromWords(0x3E21EE9E, 0xBDB4B1C4);
constexpr double C6 = fromWords(0xBDA8FAE9, 0xBE8838D4);

constexpr std::int32_t kPio4Hi = 0x3FE921FB;
// High word of 2^19·π/2, the largest size reduce() is used for.
constexpr std::int32_t kMediumLimit = 0x413921FB;

// sin on [−π/4, π/4]; with `tail` the argument is x + y.
double kernelSin(double x, double y, bool tail)
{
    // Below 2^-27 the cubic term is too small to change x. Returning x also keeps the sign of a
    // negative zero.
    if ((highWord(x) & 0x7FFFFFFF) < 0x3E400000)
        return x;
    const double z = x * x;
    const double v = z * x;
    const double r = std::fma(z, std::fma(z, std::fma(z, std::fma(z, S6, S5), S4), S3), S2);
    if (!tail)
        return std::fma(v, std::fma(z, r, S1), x);
    // The tail y enters as y * (1 - x²/2), the first-order effect of a small shift on the sine.
    // The small terms are gathered first and taken from x last, so only the final subtraction
    // rounds at full size.
    const double p = v * r;
    const double s = y * 0.5 - p;
    double u = std::fma(z, s, -y);
    u = std::fma(v, -S1, u);
    return x - u;
}

// cos on [−π/4, π/4] of x + y.
double kernelCos(double x, double y)
{
    const std::int32_t ix = highWord(x) & 0x7FFFFFFF;
    if (ix < 0x3E400000)
        return 1.0;
    const double z = x * x;
    const double c = std::fma(z, std::fma(z, std::fma(z, std::fma(z, std::fma(z, C6, C5), C4), C3), C2), C1);
    const double r = z * c;
    const double xy = x * y;
    const double w = std::fma(z, r, -xy);
    // Below about 0.3, x²/2 is small enough to subtract from 1 directly.
    if (ix < 0x3FD33333)
        return 1.0 - std::fma(0.5, z, -w);
    // For larger x, a piece qx is split off so that 1 - qx is exact and hz stays small. Lowering
    // the exponent by 2 makes qx about x / 4, and above 0.78125 it is fixed. For x = 0.5, qx is
    // 0.125, hz is 0 and a is 0.875.
    const double qx = ix > 0x3FE90000 ? 0.28125 : fromWords(std::uint32_t(ix - 0x00200000), 0);
    const double hz = std::fma(0.5, z, -qx);
    const double a = 1.0 - qx;
    return a - (hz - w);
}

int exponentField(double v)
{
    // The biased exponent; the difference between two of them tells how many leading bits a
    // subtraction cancelled.
    return (highWord(v) >> 20) & 0x7FF;
}

// Reduces a medium-size x to n and y0 + y1 ≈ x − n·π/2.
int reduce(double x, std::int32_t hx, std::int32_t ix, double &y0, double &y1)
{
    if (ix < 0x4002D97C) { // |x| < 3π/4: n is ±1
        if (hx > 0) {
            double z = x - pio2_1;
            // When the high word equals that of π/2, the subtraction cancels so many bits that
            // pio2_1t is too coarse, and the next two parts are used instead.
            if (ix != 0x3FF921FB) {
                y0 = z - pio2_1t;
                // y1 recovers what rounding y0 lost, here and in the branches below; the kernels
                // take it as their tail.
                y1 = (z - y0) - pio2_1t;
            } else {
                z = z - pio2_2;
                y0 = z - pio2_2t;
                y1 = (z - y0) - pio2_2t;
            }
            return 1;
        }
        double z = x + pio2_1;
        if (ix != 0x3FF921FB) {
            y0 = z + pio2_1t;
            y1 = (z - y0) + pio2_1t;
        } else {
            z = z + pio2_2;
            y0 = z + pio2_2t;
            y1 = (z - y0) + pio2_2t;
        }
        return -1;
    }
    double t = std::fabs(x);
    // Adding 0.5 before truncating rounds to the nearest multiple. For t = 5, 5 * 0.6366 + 0.5 is
    // 3.68, so n is 3 and the remainder about 0.288.
    const int n = int(std::fma(t, invpio2, 0.5));
    const double fn = double(n);
    double r = std::fma(-fn, pio2_1, t);
    double w = fn * pio2_1t;
    // If the high words differ, t is not close to n·π/2 and one subtraction is accurate enough.
    // The n < 32 test must come first because it guards the table index.
    if (n < 32 && ix != npio2_hw[n - 1]) {
        y0 = r - w;
    } else {
        const int j = ix >> 20;
        y0 = r - w;
        int i = j - exponentField(y0);
        // More than 16 bits cancelled, so the subtraction is repeated with the second part of π/2,
        // and past 49 bits with the third. The new w also carries the rounding error of r.
        if (i > 16) {
            t = r;
            w = fn * pio2_2;
            r = t - w;
            w = std::fma(fn, pio2_2t, -((t - r) - w));
            y0 = r - w;
            i = j - exponentField(y0);
            if (i > 49) {
                t = r;
                w = fn * pio2_3;
                r = t - w;
                w = std::fma(fn, pio2_3t, -((t - r) - w));
                y0 = r - w;
            }
        }
    }
    y1 = (r - y0) - w;
    // The reduction ran on |x|; negating n and both parts gives the result for negative x.
    if (hx < 0) {
        y0 = -y0;
        y1 = -y1;
        return -n;
    }
    return n;
}

} // namespace

double jsSin(double x)
{
    const std::int32_t hx = highWord(x);
    const std::int32_t ix = hx & 0x7FFFFFFF;
    if (ix <= kPio4Hi)
        return kernelSin(x, 0.0, false);
    // Infinity and NaN both give NaN here, and neither may reach reduce().
    if (ix >= 0x7FF00000)
        return x - x;
    if (ix > kMediumLimit)
        return std::sin(x);
    double y0 = 0, y1 = 0;
    // The low two bits of n pick the quarter turn, for negative n too: -1 & 3 is 3, and sin(y -
    // π/2) is -cos(y), the default case.
    switch (reduce(x, hx, ix, y0, y1) & 3) {
    case 0: return kernelSin(y0, y1, true);
    case 1: return kernelCos(y0, y1);
    case 2: return -kernelSin(y0, y1, true);
    default: return -kernelCos(y0, y1);
    }
}

double jsCos(double x)
{
    const std::int32_t hx = highWord(x);
    const std::int32_t ix = hx & 0x7FFFFFFF;
    if (ix <= kPio4Hi)
        return kernelCos(x, 0.0);
    if (ix >= 0x7FF00000)
        return x - x;
    if (ix > kMediumLimit)
        return std::cos(x);
    double y0 = 0, y1 = 0;
    // Same quarter turns for cosine: n = 1 gives cos(y + π/2), which is -sin(y).
    switch (reduce(x, hx, ix, y0, y1) & 3) {
    case 0: return kernelCos(y0, y1);
    case 1: return -kernelSin(y0, y1, true);
    case 2: return -kernelCos(y0, y1);
    default: return kernelSin(y0, y1, true);
    }
}

double vnoiseHash(double i, double j)
{
    const double a = 12.9898 * i;
    const double b = 78.233 * j;
    return fract(jsSin(a + b) * 43758.5453);
}

double vnoise(double x, double y)
{
    const double ix = std::floor(x);
    const double iy = std::floor(y);
    const double fx = x - ix;
    const double fy = y - iy;
    // The easing 3f² - 2f³ has zero slope at 0 and 1, so the noise has no creases at cell borders.
    // f = 0.25 becomes 0.15625.
    const double ux = (fx * fx) * (3 - (fx + fx));
    const double uy = (fy * fy) * (3 - (fy + fy));
    const double ix1 = ix + 1;
    const double iy1 = iy + 1;
    const double h00 = vnoiseHash(ix, iy);
    const double h10 = vnoiseHash(ix1, iy);
    const double h01 = vnoiseHash(ix, iy1);
    const double h11 = vnoiseHash(ix1, iy1);
    // Bilinear blend of the four corners, multiplied out. At a lattice point ux and uy are 0 and
    // exactly h00 is left. Regrouping the terms would change the last bits.
    return ((h00 + (h10 - h00) * ux) + (h01 - h00) * uy) + ((((h00 - h10) - h01) + h11) * ux) * uy;
}

} // namespace Velto::Orbs
