#include "Design/Effects.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <vector>

namespace Velto::Design {

namespace {
// One horizontal then vertical box pass over the alpha channel.
void boxBlur(QImage &img, int r)
{
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto px = [&](int i) -> uchar & {
                return horizontal ? img.scanLine(j)[i] : img.scanLine(i)[j];
            };
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += (i >= 0 && i < n) ? px(i) : 0;
            for (int i = 0; i < n; ++i) {
                line[i] = sum / (2 * r + 1);
                const int out = i - r, in = i + r + 1;
                sum += (in < n ? px(in) : 0) - (out >= 0 ? px(out) : 0);
            }
            for (int i = 0; i < n; ++i)
                px(i) = uchar(line[i]);
        }
    };
    pass(true);
    pass(false);
}
// The same passes over every channel of a premultiplied ARGB image.
void boxBlurArgb(QImage &img, int r)
{
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    std::vector<quint32> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto px = [&](int i) -> quint32 & {
                return horizontal ? reinterpret_cast<quint32 *>(img.scanLine(j))[i]
                                  : reinterpret_cast<quint32 *>(img.scanLine(i))[j];
            };
            int sum[4] = {0, 0, 0, 0};
            auto add = [&](quint32 v, int sign) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += sign * int((v >> (8 * c)) & 0xFF);
            };
            for (int i = 0; i <= r && i < n; ++i)
                add(px(i), 1);
            for (int i = 0; i < n; ++i) {
                quint32 out = 0;
                for (int c = 0; c < 4; ++c)
                    out |= quint32(sum[c] / (2 * r + 1)) << (8 * c);
                line[i] = out;
                const int leaving = i - r, entering = i + r + 1;
                if (entering < n)
                    add(px(entering), 1);
                if (leaving >= 0)
                    add(px(leaving), -1);
            }
            for (int i = 0; i < n; ++i)
                px(i) = line[i];
        }
    };
    pass(true);
    pass(false);
}
} // namespace

void SoftShadow::blur(QImage &image, double radius)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = int(std::lround(radius / 3.0));
    for (int i = 0; i < 3; ++i)
        boxBlurArgb(image, r);
}

SoftShadow::SoftShadow(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SoftShadow::setColor(const QColor &c)
{
    if (m_color == c)
        return;
    m_color = c;
    emit changed();
    update();
}
void SoftShadow::setRadius(double r)
{
    if (m_radius == r)
        return;
    m_radius = r;
    emit changed();
    update();
}
void SoftShadow::setBlur(double b)
{
    if (m_blur == b)
        return;
    m_blur = b;
    emit changed();
    update();
}
void SoftShadow::setOffsetX(double x)
{
    if (m_offsetX == x)
        return;
    m_offsetX = x;
    emit changed();
    update();
}
void SoftShadow::setOffsetY(double y)
{
    if (m_offsetY == y)
        return;
    m_offsetY = y;
    emit changed();
    update();
}

QImage SoftShadow::render(QSizeF size, double radius, double blur, const QColor &color, double scale)
{
    const double margin = std::ceil(blur);
    const QSize px((size.width() + 2 * margin) * scale, (size.height() + 2 * margin) * scale);
    if (px.isEmpty())
        return {};
    QImage alpha(px, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
        p.fillPath(path, Qt::black);
    }
    // Three box passes come close to a gaussian of about blur/2 deviation.
    const int r = int(std::lround(blur * scale / 3.0));
    for (int i = 0; i < 3; ++i)
        boxBlur(alpha, r);
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, alpha);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

void SoftShadow::paint(QPainter *painter)
{
    // Shadow.qml lays the item out blur-wide beyond the caster and moved by
    // the offsets, so the caster's size is the item's less the margins.
    const double margin = std::ceil(m_blur);
    const QSizeF caster(width() - 2 * margin, height() - 2 * margin);
    if (caster.isEmpty() || m_color.alpha() == 0)
        return;
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage img = render(caster, m_radius, m_blur, m_color, scale);
    painter->drawImage(QRectF(0, 0, width(), height()), img);
}

} // namespace Velto::Design

#include "moc_Effects.cpp"
