#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Velto::Orbs {

/// One dot of an orb frame, in points of the orb's square canvas (origin at
/// the top-left, y down). A larger z is nearer and is painted later.
struct OrbDot {
    double x = 0;
    double y = 0;
    double z = 0;
    double r = 0;     ///< radius in points
    double white = 0; ///< ink grey in the light theme, 0 black … 1 white
    double a = 0;     ///< opacity
    bool operator==(const OrbDot &) const = default;
};

/// One stroked segment of an orb frame.
struct OrbLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double white = 0;
    double a = 0;
    double w = 0; ///< stroke width in points
    bool operator==(const OrbLine &) const = default;
};

/// What one orb picture consists of: lines are painted first, then dots,
/// each list in order.
struct OrbFrame {
    std::vector<OrbDot> dots;
    std::vector<OrbLine> lines;
    bool operator==(const OrbFrame &) const = default;
};

/// Named numeric options a frame generator reads; counts are whole doubles.
using OrbOptions = std::map<std::string, double, std::less<>>;

/// The value of `key`, or `fallback` when the map lacks it.
double option(const OrbOptions &o, std::string_view key, double fallback);
bool hasOption(const OrbOptions &o, std::string_view key);

/// A count option: 0 when the key is present and not above 0, otherwise the
/// ceiling of its value (or of `fallback` when absent).
int countOption(const OrbOptions &o, std::string_view key, double fallback);

/// Rounds halves towards positive infinity (2.5 → 3, −2.5 → −2); every
/// count of the orb module is rounded this way.
double roundHalfUp(double x);

/// How many elements a loop "for i = 0 … ceil(v) − 1" visits (0 for v ≤ 0
/// and for NaN).
int ceilCount(double v);

/// The last step of every generator: drops what is nearly transparent, lifts
/// radii to `rMin` and orders the dots by depth, ties in generator order.
/// A point seen on the turntable: turned about the vertical axis by an angle
/// (its sine and cosine s3, c3), then tilted toward the viewer by 0.3
/// (s2, c2), around the centre c.
struct TurntableProjection {
    struct Point {
        double x, y, z;
    };
    double c, s2, c2, s3, c3;
    Point operator()(double px, double py, double pz) const
    {
        const double x = c + (c3 * px + s3 * pz);
        const double p2 = c3 * pz - s3 * px;
        const double y = c - (c2 * py - s2 * p2);
        return Point{x, y, s2 * py + c2 * p2};
    }
};

/// The faint sphere behind braids and ribbons: `count` dots spread over the
/// radius R by the golden angle, ghostN being the count they are spaced for.
void appendGhostSphere(std::vector<OrbDot> &dots, const TurntableProjection &project, int count, double ghostN,
                       double R, double sc);

OrbFrame finalizeFrame(std::vector<OrbDot> dots, std::vector<OrbLine> lines, double rMin);

/// Called on entry to every generator. Painting code (QPainter's raster
/// engine among others) can leave the upper halves of the AVX registers in
/// use; until they are cleared every plain SSE instruction of the frame
/// maths pays a penalty, which made frames about 30 times slower. Does
/// nothing on processors without AVX and on other architectures.
void clearUpperVectorState();

/// The double nearest π, as every generator uses it.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;

} // namespace Velto::Orbs
