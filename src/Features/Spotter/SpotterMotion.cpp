#include "Features/Spotter/SpotterMotion.h"

#include "Design/Springs.h"

#include <QtCore/QPointF>

namespace Velto {

namespace {
constexpr double popResponse = 0.42;
constexpr double popDamping = 0.78;

qreal popCurve(qreal p)
{
    if (p >= 1)
        return 1;
    const double t = p * Design::Springs::durationMs(popResponse) / 1000.0;
    return Design::Springs::progress(t, popResponse, popDamping);
}
} // namespace

QEasingCurve SpotterMotion::swap()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve SpotterMotion::pop()
{
    QEasingCurve curve;
    curve.setCustomType(&popCurve);
    return curve;
}

int SpotterMotion::popMs() { return Design::Springs::durationMs(popResponse); }

} // namespace Velto
