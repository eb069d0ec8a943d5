/*
 * Supplies the tour's easing curves and the length of its spring, which is worked out from the
 * spring's response.
 */
#include "Features/Spotter/SpotterMotion.h"

#include "Design/Springs.h"

#include <QtCore/QPointF>

namespace Velto {

namespace {
constexpr double popResponse = 0.42;
} // namespace

QEasingCurve SpotterMotion::swap()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The start (0, 0) is implied; both control points sit at height 1, so the motion starts fast
    // and settles gently.
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve SpotterMotion::pop()
{
    return Design::Springs::pop();
}

int SpotterMotion::popMs()
{
    return Design::Springs::durationMs(popResponse);
}

} // namespace Velto

#include "moc_SpotterMotion.cpp"
