/*
 * Parses the path strings into one outline on first use, then fits a copy of it to the item's
 * rectangle on each paint. The item stores only its colour, so a resize leaves no cached path to
 * drop, and painting applies no rotation.
 */
#include "Design/VeltoMark.h"

#include "Design/SvgPath.h"

#include <QtGui/QPainter>

#include <cmath>

namespace Velto::Design {

namespace {
// The brand's artwork: thirteen bands of a sphere, in a 208-unit box
// centred on the origin, straight segments only.
constexpr const char *kOutline[] = {
    "M0 -100h7h3l2 1h2h-28h2l2 -1h3h7Z",
    "M28 -96l5 2l4 1l3 1l4 2h-88l4 -2l3 -1l4 -1l5 -2Z",
    "M49 -87l5 3l4 2l4 3l3 3h-130l3 -3l4 -3l4 -2l5 -3Z",
    "M68 -73l4 4l4 3l3 4l2 4h-162l2 -4l3 -4l4 -3l4 -4Z",
    "M84 -55l2 5l3 4l2 4l2 5h-186l2 -5l2 -4l3 -4l2 -5Z",
    "M94 -34l2 5l1 5l1 5l1 5h-198l1 -5l1 -5l1 -5l2 -5Z",
    "M99 -11l1 5v6v6l-1 5h-198l-1 -5v-6v-6l1 -5Z",
    "M99 14l-1 5l-1 5l-1 5l-2 5h-188l-2 -5l-1 -5l-1 -5l-1 -5Z",
    "M93 37l-2 5l-2 4l-3 4l-2 5h-168l-2 -5l-3 -4l-2 -4l-2 -5Z",
    "M81 58l-2 4l-3 4l-4 3l-4 4h-136l-4 -4l-4 -3l-3 -4l-2 -4Z",
    "M65 76l-3 3l-4 3l-4 2l-5 3h-98l-5 -3l-4 -2l-4 -3l-3 -3Z",
    "M44 90l-4 2l-3 1l-4 1l-5 2h-56l-5 -2l-4 -1l-3 -1l-4 -2Z",
    "M14 99h-2l-2 1h-3h-7h0h-7h-3l-2 -1h-2Z",
};
} // namespace

namespace SphereShape {

const QPainterPath &base()
{
    static const QPainterPath outline = [] {
        QPainterPath p;
        p.setFillRule(Qt::WindingFill);
        for (const char *s : kOutline)
            SvgPath::append(QString::fromLatin1(s), p);
        return p;
    }();
    return outline;
}

QPainterPath path(const QRectF &rect)
{
    // The smaller side decides, so the mark stays round: 416 by 312 gives 312 / 208 = 1.5.
    const double s = std::min(rect.width(), rect.height()) / 208.0;
    QTransform t;
    // Qt applies the step added last to the points first: they are scaled about the origin, then
    // moved. Swapped, the centre would be scaled too.
    t.translate(rect.center().x(), rect.center().y());
    t.scale(s, s);
    QPainterPath p = t.map(base());
    p.setFillRule(Qt::WindingFill);
    return p;
}

double spinAngle(double t)
{
    // At t = 3.0 the remainder is 0.6, a quarter turn, so 90 degrees. fmod keeps the sign of t, so
    // a negative time gives an angle of zero or below.
    return std::fmod(t, 2.4) / 2.4 * 360.0;
}

} // namespace SphereShape

SphereShapeItem::SphereShapeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SphereShapeItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SphereShapeItem::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(SphereShape::path(QRectF(0, 0, width(), height())), m_color);
}

} // namespace Velto::Design

#include "moc_VeltoMark.cpp"
