#include "Features/Dictation/Circle/CircleBadge.h"

#include "Design/Theme.h"

#include <QtGui/QColorSpace>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace Velto::Circle::CircleBadge {

namespace {
// Outlines are made at a large whole pixel size and scaled down, so the
// text size stays exact (QFont sizes in pixels are whole numbers) and does
// not depend on the screen's dots per inch.
constexpr int outlineSize = 200;

QFont badgeFont()
{
    // The installed bold sans; DejaVu Sans is the one Debian always has.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
    font.setPixelSize(outlineSize);
    return font;
}
} // namespace

void drawBadge(QPainter &painter, QPointF center, int number, qreal diameter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Design::Theme::primary());
    painter.drawEllipse(center, diameter / 2, diameter / 2);
    // Centred on the digits' outlines rather than the font's line box, so the
    // number sits optically in the middle of the disc.
    QPainterPath outline;
    outline.addText(QPointF(0, 0), badgeFont(), QString::number(number));
    const qreal k = 0.56 * diameter / outlineSize;
    const QPainterPath text = QTransform::fromScale(k, k).map(outline);
    const QRectF bounds = text.boundingRect();
    painter.translate(center - bounds.center());
    painter.setBrush(Qt::white);
    painter.drawPath(text);
    painter.restore();
}

QImage badgeImage(int number, qreal diameter, qreal scale)
{
    const int side = int(std::ceil(diameter * scale));
    if (side <= 0)
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setColorSpace(QColorSpace::SRgb);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        drawBadge(painter, QPointF(diameter / 2, diameter / 2), number, diameter);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace Velto::Circle::CircleBadge
