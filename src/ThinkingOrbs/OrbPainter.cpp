/*
 * Turns a frame of lines and dots into pixels, either through QPainter alone or with the dots
 * written straight into an image. Both routes take their ink from colour(), which builds on
 * grey(), so they agree on shade and opacity. render() hands the lines to paint() and must finish
 * with QPainter before it blends dots over them with fillDisc().
 */
#include "ThinkingOrbs/OrbPainter.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace Velto::Orbs {

double OrbPainter::grey(double white, bool dark)
{
    // NaN is handled first because clamping would pass it through.
    const double v = std::isnan(white) ? 0 : std::clamp(white, 0.0, 1.0);
    const double level = dark ? 1 - v : v;
    // For example 0.42 * 255 is 107.1, which is painted as 107 / 255.
    return roundHalfUp(level * 255) / 255;
}

QColor OrbPainter::colour(double white, double a, bool dark, const std::optional<QColor> &tint)
{
    const double g = grey(white, dark);
    const double alpha = std::clamp(std::isnan(a) ? 0.0 : a, 0.0, 1.0);
    if (!tint || !tint->isValid())
        return QColor::fromRgbF(float(g), float(g), float(g), float(alpha));
    QColor c = *tint;
    // g is already inverted when dark, so a white of 0 gives the full tint in both modes and a
    // white of 1 gives none.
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

namespace {

// Fills a disc with antialiased edges: each pixel is covered by how far its
// centre lies inside the rim, ramping over one pixel. The rim sits where
// the covered area equals the disc's (πr²); discs too small for that keep
// their area by fading instead of shrinking.
void fillDisc(QImage &image, double cx, double cy, double r, QRgb premultiplied)
{
    if (!(r > 0) || !std::isfinite(cx) || !std::isfinite(cy))
        return;
    const int w = image.width();
    const int h = image.height();
    // One extra pixel on each side leaves room for the soft rim; clipping to the image keeps the
    // writes below in bounds and leaves an empty range for discs outside it.
    const int x0 = std::max(0, int(std::floor(cx - r - 1)));
    const int x1 = std::min(w - 1, int(std::ceil(cx + r + 1)));
    const int y0 = std::max(0, int(std::floor(cy - r - 1)));
    const int y1 = std::min(h - 1, int(std::ceil(cy + r + 1)));
    if (x0 > x1 || y0 > y1)
        return;
    constexpr double smallest = 0.5773502691896257; // √(1/3): the rim reaches 0.5
    // A one-pixel ramp centred on reach covers π(reach² + 1/12), so this value makes the area πr².
    // Below the limit reach stays at 0.5 and the ink is scaled by 3r² instead: r = 0.4 gives 0.48.
    // Both formulas meet at the limit, so a growing dot doesn't jump.
    const double reach = r < smallest ? 0.5 : std::sqrt(r * r - 1.0 / 12);
    const double fade = r < smallest ? 3 * r * r : 1.0;
    const int sa = qAlpha(premultiplied), sr = qRed(premultiplied), sg = qGreen(premultiplied),
              sb = qBlue(premultiplied);
    for (int y = y0; y <= y1; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double dy = (y + 0.5) - cy;
        for (int x = x0; x <= x1; ++x) {
            const double dx = (x + 0.5) - cx;
            const double cover = std::clamp(reach + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0) * fade;
            if (cover <= 0)
                continue;
            // Coverage runs from 0 to 256 rather than 255, so the shift by 8 leaves fully covered
            // ink unchanged.
            const int c = int(cover * 256 + 0.5);
            const int a = (sa * c) >> 8;
            const QRgb d = line[x];
            // Source-over blending on premultiplied values: the ink is added as it is and the old
            // pixel is scaled by the remaining opacity. The 127 rounds the division to nearest.
            const int keep = 255 - a;
            line[x] = qRgba(((sr * c) >> 8) + (qRed(d) * keep + 127) / 255,
                            ((sg * c) >> 8) + (qGreen(d) * keep + 127) / 255,
                            ((sb * c) >> 8) + (qBlue(d) * keep + 127) / 255, a + (qAlpha(d) * keep + 127) / 255);
        }
    }
}

} // namespace

void OrbPainter::render(QImage &image, const OrbFrame &frame, bool dark, const std::optional<QColor> &tint,
                        double scale)
{
    // fillDisc() reads and writes pixels as premultiplied 32-bit values, so an image in another
    // format is left untouched.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    // The copy holds only lines, so paint() draws no dots here. The block ends the QPainter before
    // pixels are written directly.
    if (!frame.lines.empty()) {
        QPainter painter(&image);
        painter.scale(scale, scale);
        OrbFrame lines;
        lines.lines = frame.lines;
        paint(painter, lines, dark, tint);
    }
    clearUpperVectorState(); // QPainter may have left it dirty; see the engine
    for (const OrbDot &d : frame.dots) {
        // colour() returns straight alpha, while fillDisc() expects premultiplied ink.
        const QColor c = colour(d.white, d.a, dark, tint);
        fillDisc(image, d.x * scale, d.y * scale, d.r * scale, qPremultiply(c.rgba()));
    }
}

} // namespace Velto::Orbs
