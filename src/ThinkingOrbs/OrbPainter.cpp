#include "ThinkingOrbs/OrbPainter.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace Velto::Orbs {

double OrbPainter::grey(double white, bool dark)
{
    const double v = std::isnan(white) ? 0 : std::clamp(white, 0.0, 1.0);
    const double level = dark ? 1 - v : v;
    return roundHalfUp(level * 255) / 255;
}

QColor OrbPainter::colour(double white, double a, bool dark, const std::optional<QColor> &tint)
{
    const double g = grey(white, dark);
    const double alpha = std::clamp(std::isnan(a) ? 0.0 : a, 0.0, 1.0);
    if (!tint || !tint->isValid())
        return QColor::fromRgbF(float(g), float(g), float(g), float(alpha));
    QColor c = *tint;
    const double factor = dark ? alpha * g : alpha * (1 - g);
    c.setAlphaF(float(std::clamp(tint->alphaF() * factor, 0.0, 1.0)));
    return c;
}

void OrbPainter::paint(QPainter &painter, const OrbFrame &frame, bool dark, const std::optional<QColor> &tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const OrbLine &l : frame.lines) {
        QPen pen(colour(l.white, l.a, dark, tint));
        pen.setWidthF(l.w);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    }
    painter.setPen(Qt::NoPen);
    for (const OrbDot &d : frame.dots) {
        painter.setBrush(colour(d.white, d.a, dark, tint));
        painter.drawEllipse(QRectF(d.x - d.r, d.y - d.r, 2 * d.r, 2 * d.r));
    }
    painter.restore();
}

} // namespace Velto::Orbs
