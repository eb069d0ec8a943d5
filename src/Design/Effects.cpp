#include "Design/Effects.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <cstring>
#include <vector>

namespace Velto::Design {

namespace {
// One horizontal then one vertical box pass of radius `r` over every channel
// of `img`, `C` bytes a pixel, zeros beyond its edges. Both passes walk rows
// over the raw bits: the vertical one keeps a running sum per column.
template <int C>
void boxBlur(QImage &img, int r)
{
    const int w = img.width(), h = img.height();
    if (r <= 0 || w <= 0 || h <= 0)
        return;
    const int d = 2 * r + 1;
    const qsizetype stride = img.bytesPerLine();
    uchar *bits = img.bits();
    // sum / d for every sum a window can hold.
    std::vector<uchar> quotient(size_t(255 * d + 1));
    for (size_t s = 0; s < quotient.size(); ++s)
        quotient[s] = uchar(s / size_t(d));

    std::vector<uchar> line(size_t(w) * C);
    for (int y = 0; y < h; ++y) {
        uchar *row = bits + y * stride;
        int sum[C] = {};
        for (int i = 0; i <= r && i < w; ++i)
            for (int c = 0; c < C; ++c)
                sum[c] += row[i * C + c];
        for (int i = 0; i < w; ++i) {
            for (int c = 0; c < C; ++c)
                line[size_t(i) * C + c] = quotient[size_t(sum[c])];
            const int leaving = i - r, entering = i + r + 1;
            if (entering < w)
                for (int c = 0; c < C; ++c)
                    sum[c] += row[entering * C + c];
            if (leaving >= 0)
                for (int c = 0; c < C; ++c)
                    sum[c] -= row[leaving * C + c];
        }
        std::memcpy(row, line.data(), line.size());
    }

    // The vertical pass reads the rows as they were before it.
    const size_t rowBytes = size_t(w) * C;
    std::vector<uchar> before(rowBytes * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(before.data() + size_t(y) * rowBytes, bits + y * stride, rowBytes);
    std::vector<int> sums(rowBytes, 0);
    for (int y = 0; y <= r && y < h; ++y) {
        const uchar *in = before.data() + size_t(y) * rowBytes;
        for (size_t x = 0; x < rowBytes; ++x)
            sums[x] += in[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar *row = bits + y * stride;
        for (size_t x = 0; x < rowBytes; ++x)
            row[x] = quotient[size_t(sums[x])];
        const int leaving = y - r, entering = y + r + 1;
        if (entering < h) {
            const uchar *in = before.data() + size_t(entering) * rowBytes;
            for (size_t x = 0; x < rowBytes; ++x)
                sums[x] += in[x];
        }
        if (leaving >= 0) {
            const uchar *out = before.data() + size_t(leaving) * rowBytes;
            for (size_t x = 0; x < rowBytes; ++x)
                sums[x] -= out[x];
        }
    }
}

// Where row or column `i` of a shadow `extra` pixels longer than its tile
// takes its pixels from: the tile's own up to the middle one `mid`, which
// stands for the whole straight stretch, and the tile's shifted by `extra`
// after it.
int tileIndex(int i, int mid, int extra)
{
    if (i <= mid)
        return i;
    return i < mid + extra ? mid : i - extra;
}

// The length of a tile of a caster's shadow along one axis, in device
// pixels: the caster's shrunk, by whole pixels, to its corners, its blur and
// a few pixels of straight edge between them, so that the tile's far edge
// falls on the pixel grid as the caster's does. A caster too short for that
// is its own tile along that axis.
double tileLength(double length, double reach)
{
    const double tile = 2 * std::ceil(reach) + 8 + (length - std::floor(length));
    return std::min(tile, length);
}

} // namespace

void SoftShadow::blur(QImage &image, double radius)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = int(std::lround(radius / 3.0));
    for (int i = 0; i < 3; ++i)
        boxBlur<4>(image, r);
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
        boxBlur<1>(alpha, r);
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, alpha);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

bool ShadowImages::Look::operator==(const Look &o) const
{
    return radius == o.radius && blur == o.blur && color == o.color && scale == o.scale;
}

QImage ShadowImages::image(QSizeF size, double radius, double blur, const QColor &color, double scale)
{
    const Look look{radius, blur, color, scale};
    if (!m_last.isNull() && m_lastLook == look && m_lastSize == size)
        return m_last;
    m_last = stitched(size, look);
    if (m_last.isNull())
        m_last = SoftShadow::render(size, radius, blur, color, scale);
    m_lastLook = look;
    m_lastSize = size;
    return m_last;
}

QImage ShadowImages::stitched(QSizeF size, const Look &look)
{
    // Beyond its corners and the blur's reach of them, a rounded rectangle's
    // shadow is the same along each edge: a caster is stitched from one
    // small tile blurred once, its middle row and column repeated.
    const double corner = std::max(look.radius, 0.0) * look.scale;
    const double reach = corner + 3 * std::lround(look.blur * look.scale / 3.0) + 1;
    const QSizeF device = size * look.scale;
    const QSizeF tileDevice(tileLength(device.width(), reach), tileLength(device.height(), reach));
    const QSizeF tileSize = tileDevice / look.scale;
    if (m_tile.isNull() || !(m_tileLook == look) || m_tileSize != tileSize) {
        m_tile = SoftShadow::render(tileSize, look.radius, look.blur, look.color, look.scale);
        m_tileLook = look;
        m_tileSize = tileSize;
    }
    const double margin = std::ceil(look.blur);
    const QSize px((size.width() + 2 * margin) * look.scale, (size.height() + 2 * margin) * look.scale);
    const int extraX = px.width() - m_tile.width(), extraY = px.height() - m_tile.height();
    // The tile's edges lie where the caster's do only when the two differ
    // by whole pixels; rounding may say otherwise at a pixel's edge.
    const double wholeX = device.width() - tileDevice.width(), wholeY = device.height() - tileDevice.height();
    if (m_tile.isNull() || extraX < 0 || extraY < 0 || std::abs(extraX - wholeX) > 1e-6
        || std::abs(extraY - wholeY) > 1e-6)
        return {};

    const int midX = m_tile.width() / 2, midY = m_tile.height() / 2;
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    const auto tileRow = [&](int y) { return reinterpret_cast<const quint32 *>(m_tile.constScanLine(y)); };
    for (int y = 0; y < px.height(); ++y) {
        const quint32 *in = tileRow(tileIndex(y, midY, extraY));
        auto *row = reinterpret_cast<quint32 *>(out.scanLine(y));
        std::memcpy(row, in, size_t(midX) * sizeof(quint32));
        std::fill(row + midX, row + midX + extraX, in[midX]);
        std::memcpy(row + midX + extraX, in + midX, size_t(m_tile.width() - midX) * sizeof(quint32));
    }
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
    const QImage img = m_images.image(caster, m_radius, m_blur, m_color, scale);
    painter->drawImage(QRectF(0, 0, width(), height()), img);
}

} // namespace Velto::Design

#include "moc_Effects.cpp"
