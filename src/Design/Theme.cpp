/*
 * Supplies the shared colours, fonts, curves and decoration angles as static functions, with
 * reduceMotion as the one piece of state an instance holds. Colours and named fonts are built at
 * their first call and kept. Curves and their durations come from Springs and must be used in
 * pairs, and the angle functions take a time such as referenceSeconds returns.
 */
#include "Design/Theme.h"

#include "Design/BorderBeam.h"
#include "Design/Colours.h"
#include "Design/Springs.h"
#include "Design/VeltoMark.h"

#include <QtCore/QDateTime>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>

namespace Velto::Design {

namespace {
// DejaVu Sans: its digits are all one width, which the figures that count
// up (tiles, tab counts) rely on.
const QString kSans = QStringLiteral("DejaVu Sans");
const QString kMono = QStringLiteral("DejaVu Sans Mono");

// Falls back to 96 when there is no primary screen, for instance before the application object
// exists.
double logicalDpi()
{
    if (auto *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96;
}
} // namespace

Theme::Theme(QObject *parent) : QObject(parent) {}

QColor Theme::primary()
{
    static const QColor c = QColor::fromRgb(0x70, 0x63, 0xBE);
    return c;
}
QColor Theme::focusRing()
{
    // Each channel goes 35 % of the way to 255, so primary's 112, 99, 190 become about 162, 154,
    // 213.
    static const QColor c = lighten(primary(), 0.35);
    return c;
}
QColor Theme::text()
{
    static const QColor c = white(1);
    return c;
}
QColor Theme::secondary()
{
    static const QColor c = white(0.62);
    return c;
}
QColor Theme::tertiary()
{
    static const QColor c = white(0.38);
    return c;
}
QColor Theme::hairline()
{
    static const QColor c = white(0.08);
    return c;
}
QColor Theme::fill()
{
    static const QColor c = white(0.06);
    return c;
}
QColor Theme::dialogFill()
{
    static const QColor c = QColor::fromRgbF(28 / 255.f, 28 / 255.f, 32 / 255.f, 0.97f);
    return c;
}

double Theme::pointSizeForPixels(double pixels, double dpi)
{
    // At 96 dpi 13 pixels are 9.75 points, at 120 dpi 7.8 points; both render 13 pixels high. A
    // dpi of zero or less counts as 96.
    return pixels * 72.0 / (dpi > 0 ? dpi : 96.0);
}

QFont Theme::font(double pixels, int weight, bool monospaced)
{
    QFont f(monospaced ? kMono : kSans);
    f.setStyleHint(monospaced ? QFont::Monospace : QFont::SansSerif);
    // A point size can be fractional where QFont's pixel size is a whole number, which keeps
    // vtCaption's 11.5.
    f.setPointSizeF(pointSizeForPixels(pixels, logicalDpi()));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont Theme::vtTitle()
{
    // The dpi is read at the first call only, so this and the other named fonts keep the point
    // size worked out then.
    static const QFont f = font(26, QFont::Bold);
    return f;
}
QFont Theme::vtSubtitle()
{
    static const QFont f = font(14);
    return f;
}
QFont Theme::vtHeading()
{
    static const QFont f = font(15, QFont::DemiBold);
    return f;
}
QFont Theme::vtBody()
{
    static const QFont f = font(13);
    return f;
}
QFont Theme::vtLabel()
{
    static const QFont f = font(13, QFont::Medium);
    return f;
}
QFont Theme::vtCaption()
{
    static const QFont f = font(11.5, QFont::Medium);
    return f;
}
QFont Theme::vtMono()
{
    static const QFont f = font(12, QFont::Medium, true);
    return f;
}

QColor Theme::lighten(const QColor &color, double fraction)
{
    if (!color.isValid())
        return color;
    const QColor rgb = color.toRgb();
    const double f = std::clamp(fraction, 0.0, 1.0);
    // Covers a share of the distance left to 1: a channel of 0.2 with fraction 0.5 becomes 0.6.
    auto up = [f](float c) { return float(c + f * (1 - c)); };
    return QColor::fromRgbF(up(rgb.redF()), up(rgb.greenF()), up(rgb.blueF()), rgb.alphaF());
}

QColor Theme::alpha(const QColor &color, double opacity)
{
    QColor c = color;
    // Multiplies rather than replaces: secondary at 0.5 ends up with an alpha of 0.31.
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QEasingCurve Theme::easeOut()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    // The last control point lies at height 1, so the curve flattens as it arrives; the first sits
    // on the start, so there is no slow beginning.
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
}

QEasingCurve Theme::easeInOut()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
}

QEasingCurve Theme::pressSpring()
{
    return Springs::press();
}
int Theme::pressSpringMs()
{
    // The response must match the one in Springs::press, whose curve is scaled to this length:
    // 0.12 s gives 144 ms. Another duration would stretch or squeeze the spring.
    return Springs::durationMs(0.12);
}
QEasingCurve Theme::tabsSpring()
{
    return Springs::tabs();
}
int Theme::tabsSpringMs()
{
    return Springs::durationMs(0.25);
}
QEasingCurve Theme::centreSpring()
{
    return Springs::centre();
}
int Theme::centreSpringMs()
{
    // Same response as the tabs spring, hence the same 300 ms; only the damping differs.
    return Springs::durationMs(0.25);
}

double Theme::referenceSeconds()
{
    // 978307200 s separate the Unix epoch from 2001-01-01 00:00 UTC.
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - 978307200.0;
}

double Theme::markAngle(double t)
{
    return SphereShape::spinAngle(t);
}

double Theme::beamAngle(double t, double period)
{
    return Beam::angle(t, period);
}

double Theme::beamHue(double t)
{
    return Beam::hue(t);
}

void Theme::setReduceMotion(bool on)
{
    // Setting the same value again emits nothing, so bindings are not re-evaluated needlessly.
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit reduceMotionChanged();
}

} // namespace Velto::Design

#include "moc_Theme.cpp"
