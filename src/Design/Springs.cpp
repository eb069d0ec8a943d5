#include "Design/Springs.h"

#include <cmath>
#include <numbers>

namespace Velto::Design::Springs {

double progress(double t, double response, double damping)
{
    if (t <= 0)
        return 0;
    if (response <= 0)
        return 1;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = damping;
    if (zeta >= 1) {
        // Critically damped (and over-damped treated as critical).
        return 1 - (1 + omega * t) * std::exp(-omega * t);
    }
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double envelope = std::exp(-zeta * omega * t);
    return 1 - envelope * (std::cos(wd * t) + (zeta * omega / wd) * std::sin(wd * t));
}

int durationMs(double response)
{
    // At t = response the envelope of a 0.85-damped spring is exp(-0.85*2π) ≈ 0.5 %;
    // a little longer lets the last wiggle settle.
    return int(std::lround(response * 1200));
}

namespace {
template <int ResponseMs, int DampingPermille>
qreal curve(qreal p)
{
    constexpr double response = ResponseMs / 1000.0;
    constexpr double damping = DampingPermille / 1000.0;
    if (p >= 1)
        return 1; // land exactly on the target
    const double t = p * durationMs(response) / 1000.0;
    return progress(t, response, damping);
}

QEasingCurve make(QEasingCurve::EasingFunction f)
{
    QEasingCurve c;
    c.setCustomType(f);
    return c;
}
} // namespace

QEasingCurve press()
{
    return make(&curve<120, 850>);
}
QEasingCurve tabs()
{
    return make(&curve<250, 850>);
}
QEasingCurve glassKey()
{
    return make(&curve<150, 850>);
}
QEasingCurve centre()
{
    return make(&curve<250, 1000>);
}
QEasingCurve pop()
{
    return make(&curve<420, 780>);
}

} // namespace Velto::Design::Springs
