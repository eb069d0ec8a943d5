/*
 * Paints one frame of the beam: the ring's colours become a conical brush, each moving layer is
 * stroked into its own image, blurred if it asks for it and stacked, and the stack is then masked
 * by the lit window before it reaches the item's painter. The still ring skips all of that and is
 * stroked directly. The item keeps no clock: angle and hue are pure functions of a time passed in,
 * and the item only holds the resulting degrees as properties. Every setter goes through one
 * helper that notifies and asks for a repaint.
 */
#include "Design/BorderBeam.h"

#include "Design/Effects.h"
#include "Design/Theme.h"

#include <QtGui/QConicalGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <numbers>

namespace Velto::Design {

namespace Beam {

// Both palettes end on the colour they start with, so no seam shows at 3 o'clock where location 1
// meets location 0.
QGradientStops ring(Palette palette)
{
    if (palette == Palette::mono) {
        const QColor p = Theme::primary();
        return {{0, p}, {0.25, QColor(154, 152, 255)}, {0.5, p}, {0.75, QColor(120, 100, 255)}, {1, p}};
    }
    return {{0, QColor(180, 40, 240)},    {0.18, QColor(100, 70, 255)}, {0.27, QColor(40, 140, 255)},
            {0.44, QColor(50, 200, 80)},  {0.50, QColor(30, 185, 170)}, {0.62, QColor(40, 140, 255)},
            {0.70, QColor(255, 50, 100)}, {0.87, QColor(255, 120, 40)}, {0.95, QColor(240, 50, 180)},
            {1, QColor(180, 40, 240)}};
}

// Lit from 0.30 to 0.95, fully white only from 0.52 to 0.80. Both ends are transparent, so the
// wrap from 1 to 0 leaves no hard edge.
QGradientStops window()
{
    auto white = [](double a) { return QColor::fromRgbF(1, 1, 1, float(a)); };
    return {{0, white(0)},    {0.30, white(0)},    {0.36, white(0.1)}, {0.44, white(0.35)}, {0.52, white(1)},
            {0.80, white(1)}, {0.86, white(0.35)}, {0.92, white(0.1)}, {0.95, white(0)},    {1, white(0)}};
}

// Listed in painting order: the wide glow lies lowest and the sharp line on top.
QList<Layer> layers(double strength)
{
    return {{8, 7, strength * 0.3, true}, {3, 4, strength * 0.45, false}, {1.2, 0, strength * 0.85, false}};
}

Layer stillRing(double strength)
{
    return {1, 0, strength * 0.6, false};
}

double angle(double t, double period)
{
    // Written as a negation so that a NaN period also stands still, along with zero and negatives.
    if (!(period > 0))
        return 0;
    // With t = 5 and a period of 2 the remainder is 1, half a turn, so 180. A negative t gives a
    // negative angle, which names the same direction.
    return std::fmod(t, period) / period * 360.0;
}

double hue(double t)
{
    return std::sin(2 * std::numbers::pi * t / 12.0) * 18.0;
}

QColor rotateHue(const QColor &color, double degrees)
{
    QColor hsv = color.toHsv();
    // Qt reports hue -1 for greys, which must not enter the arithmetic below.
    if (hsv.hsvHue() < 0)
        return color; // achromatic: nothing to turn
    // The remainder keeps its sign, hence the 360 added on the next line: 350 + 18 gives 8, and 5
    // - 18 gives -13, then 347.
    const int h = int(std::lround(hsv.hsvHueF() * 360.0 + degrees)) % 360;
    return QColor::fromHsv((h + 360) % 360, hsv.hsvSaturation(), hsv.value(), hsv.alpha());
}

} // namespace Beam

namespace {
// A conical gradient whose location 0 lies `startDegrees` clockwise from
// 3 o'clock and whose locations grow clockwise (Qt's run the other way).
QConicalGradient clockwise(QPointF centre, double startDegrees, const QGradientStops &stops, double hueTurn = 0)
{
    QConicalGradient g(centre, -startDegrees);
    QGradientStops flipped;
    // Mirroring a location to 1 - location reverses the order, so the stops are walked backwards
    // to stay ascending as QGradient expects. A stop at 0.25, 6 o'clock, lands at 0.75 of Qt's
    // counterclockwise turn.
    for (auto it = stops.crbegin(); it != stops.crend(); ++it)
        flipped.append({1.0 - it->first, hueTurn != 0 ? Beam::rotateHue(it->second, hueTurn) : it->second});
    g.setStops(flipped);
    return g;
}
} // namespace

BorderBeamItem::BorderBeamItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// An equal value returns early, so a binding that writes the same number again causes neither a
// signal nor a repaint.
template <typename T>
void BorderBeamItem::assign(T &field, T value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
    update();
}

void BorderBeamItem::setColorful(bool on)
{
    assign(m_colorful, on);
}
void BorderBeamItem::setStrength(double s)
{
    assign(m_strength, s);
}
void BorderBeamItem::setAngle(double a)
{
    assign(m_angle, a);
}
void BorderBeamItem::setHue(double h)
{
    assign(m_hue, h);
}
void BorderBeamItem::setStill(bool on)
{
    assign(m_still, on);
}
void BorderBeamItem::setCornerRadius(double r)
{
    assign(m_cornerRadius, r);
}
void BorderBeamItem::setInset(double i)
{
    assign(m_inset, i);
}

void BorderBeamItem::paint(QPainter *painter)
{
    const QRectF outline = QRectF(0, 0, width(), height()).adjusted(m_inset, m_inset, -m_inset, -m_inset);
    if (outline.isEmpty() || m_strength <= 0)
        return;
    const QPointF centre = outline.center();
    const QGradientStops ringStops = Beam::ring(m_colorful ? Beam::Palette::colorful : Beam::Palette::mono);

    auto shapeInset = [&](double by) {
        QPainterPath p;
        const QRectF r = outline.adjusted(by, by, -by, -by);
        // A given radius shrinks with the inset so that the curves stay concentric: radius 12
        // inset by 4 becomes 8, and never drops below 0. The negative case takes half the shorter
        // side of the inset rectangle.
        const double radius = m_cornerRadius < 0 ? std::min(r.width(), r.height()) / 2
                                                 : std::max(0.0, m_cornerRadius - by);
        p.addRoundedRect(r, radius, radius);
        return p;
    };
    // A stroke lying inside the outline: centred on the outline inset by half its width.
    auto stroke = [&](QPainter &p, double w, double hueTurn) {
        QPen pen(QBrush(clockwise(centre, 0, ringStops, hueTurn)), w);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(shapeInset(w / 2));
    };

    painter->setRenderHint(QPainter::Antialiasing);
    if (m_still) {
        const Beam::Layer l = Beam::stillRing(m_strength);
        // Strength has no upper bound in its setter, so the opacity is brought into range here.
        painter->setOpacity(std::clamp(l.opacity, 0.0, 1.0));
        stroke(*painter, l.width, 0);
        return;
    }

    // This is the item's QQuickItem::window(), not Beam::window(); it is null while the item is in
    // no scene.
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize px(std::ceil(width() * scale), std::ceil(height() * scale));
    QImage stack(px, QImage::Format_ARGB32_Premultiplied);
    stack.fill(Qt::transparent);
    for (const Beam::Layer &l : Beam::layers(m_strength)) {
        QImage layer(px, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the blur works on the layer's pixels.
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            stroke(p, l.width, m_hue);
        }
        // The image is in device pixels, so the radius is scaled too: 7 at a ratio of 2 blurs by
        // 14.
        if (l.blur > 0)
            SoftShadow::blur(layer, l.blur * scale);
        QPainter s(&stack);
        s.setRenderHint(QPainter::Antialiasing);
        s.scale(scale, scale);
        if (l.clipped)
            s.setClipPath(shapeInset(0));
        s.setOpacity(std::clamp(l.opacity, 0.0, 1.0));
        s.drawImage(QRectF(0, 0, width(), height()), layer);
    }
    {
        // Only the window's part of the turn stays lit.
        QPainter s(&stack);
        s.scale(scale, scale);
        // DestinationIn multiplies what is already in the stack by the brush's alpha, so it must
        // follow the last layer. Doing it in the stack keeps the mask off anything already on the
        // item's painter.
        s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        s.fillRect(QRectF(0, 0, width(), height()), QBrush(clockwise(centre, m_angle, Beam::window())));
    }
    painter->drawImage(QRectF(0, 0, width(), height()), stack);
}

} // namespace Velto::Design

#include "moc_BorderBeam.cpp"
