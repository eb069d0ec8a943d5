// The soft shadow's pixels: the row-wise blur and the stitched sizes give
// what a plain per-pixel blur of the whole caster gives.

#include "Design/Effects.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Velto::Design;

namespace {

// The straightforward blur: every pixel through scanLine(), columns walked
// one at a time. The pixels it gives are the ones to keep.
template <typename T>
void plainBoxBlur(QImage &img, int r, int channels)
{
    const int w = img.width(), h = img.height();
    // Results are gathered here and copied back when the line is done. Written in place, they
    // would be read again as input when the window drops its oldest pixel.
    std::vector<T> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        // n is the length along the direction of the blur and m the number of lines across it.
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            auto px = [&](int i) -> T & {
                return horizontal ? reinterpret_cast<T *>(img.scanLine(j))[i]
                                  : reinterpret_cast<T *>(img.scanLine(i))[j];
            };
            // One running sum per channel; an 8-bit image uses only the first.
            int sum[4] = {0, 0, 0, 0};
            auto add = [&](T v, int sign) {
                for (int c = 0; c < channels; ++c)
                    sum[c] += sign * int((quint32(v) >> (8 * c)) & 0xFF);
            };
            // Fills the window for pixel 0, which reaches from 0 to r. What lies outside the image
            // counts as zero.
            for (int i = 0; i <= r && i < n; ++i)
                add(px(i), 1);
            // At step i the sum covers i - r to i + r. After writing the average, the window moves
            // on by adding pixel i + r + 1 and dropping pixel i - r, each only if it exists.
            for (int i = 0; i < n; ++i) {
                quint32 out = 0;
                for (int c = 0; c < channels; ++c)
                    out |= quint32(sum[c] / (2 * r + 1)) << (8 * c);
                line[size_t(i)] = T(out);
                if (i + r + 1 < n)
                    add(px(i + r + 1), 1);
                if (i - r >= 0)
                    add(px(i - r), -1);
            }
            for (int i = 0; i < n; ++i)
                px(i) = line[size_t(i)];
        }
    };
    // Rows first, then columns. Each pass rounds down, so the other order could give slightly
    // different values, and the tests on render() and blur() allow no difference at all.
    pass(true);
    pass(false);
}

QImage plainRender(QSizeF size, double radius, double blur, const QColor &color, double scale)
{
    const double margin = std::ceil(blur);
    // The margin goes on all sides and the result is cut to whole pixels. A caster of 321.5 by
    // 64.25 with a blur of 12 needs 345.5 by 88.25 and gets 345 by 88.
    const QSize px((size.width() + 2 * margin) * scale, (size.height() + 2 * margin) * scale);
    QImage alpha(px, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The inner block ends the painter before the blur writes to the same image.
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
        p.fillPath(path, Qt::black);
    }
    // Three box blurs in a row come close to a Gaussian one. A blur of 24 at scale 1.25 gives r =
    // 10. A blur of 0 gives r = 0 and skips the loop, and so does a blur of 1 at scale 1, since a
    // third rounds to 0.
    const int r = int(std::lround(blur * scale / 3.0));
    for (int i = 0; r > 0 && i < 3; ++i)
        plainBoxBlur<uchar>(alpha, r, 1);
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, alpha);
    // SourceIn keeps the blurred alpha as a mask and replaces the colour, so the final alpha is
    // the mask times the colour's own alpha: 82 where the mask is full.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

// The largest difference of one channel of one pixel; -1 for other sizes.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reads each pixel as four 8-bit channels, so both images have to be in a 32-bit format.
        const auto *ra = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 32; c += 8)
                most = std::max(most, std::abs(int((ra[x] >> c) & 0xFF) - int((rb[x] >> c) & 0xFF)));
    }
    return most;
}

// Size, radius and blur are in units before scaling; scale turns them into pixels.
struct Case {
    QSizeF size;
    double radius, blur, scale;
    QColor color;
};
const Case kCases[] = {
    {{320, 64}, 22, 12, 1, QColor(0, 0, 0, 82)},      // the island
    {{321.5, 64.25}, 22, 12, 1, QColor(0, 0, 0, 82)}, // between pixels
    {{480, 300}, 16, 24, 1.25, QColor(20, 30, 200, 120)},
    {{200.3, 90.7}, 8, 8, 2, QColor(0, 0, 0, 255)},
    {{60, 40}, 30, 12, 1, QColor(0, 0, 0, 80)}, // corners larger than half the caster
    {{30, 20}, 4, 12, 1, QColor(0, 0, 0, 80)},  // smaller than a tile
    {{400, 50}, 0, 1, 1, QColor(255, 0, 0, 200)},
    {{400, 50}, 10, 0, 1, QColor(0, 0, 0, 80)}, // no blur at all
};

} // namespace

TEST(SoftShadow, RenderGivesThePlainBlursPixels)
{
    for (const Case &c : kCases)
        EXPECT_EQ(largestDifference(SoftShadow::render(c.size, c.radius, c.blur, c.color, c.scale),
                                    plainRender(c.size, c.radius, c.blur, c.color, c.scale)),
                  0)
            << c.size.width() << "x" << c.size.height() << " blur " << c.blur << " at " << c.scale;
}

TEST(SoftShadow, StitchedSizesMatchAWholeBlurAsTheyGrow)
{
    for (const Case &c : kCases) {
        // Kept through all the sizes of one case, so each request finds whatever the earlier ones
        // left in it.
        ShadowImages images;
        // The same images one after the other, as a growing window asks.
        for (double grow : {0.0, 1.0, 37.5, 37.5, 2.0}) {
            // The height grows half as fast as the width: 320 by 64 with 37.5 becomes 357.5 by
            // 82.75. The value 37.5 comes twice to ask for an unchanged size, and 2.0 makes the
            // caster shrink again.
            const QSizeF size = c.size + QSizeF(grow, grow / 2);
            // Stitched images may be off by up to 2 of 255 in a channel, whereas render() above
            // has to match exactly.
            EXPECT_LE(largestDifference(images.image(size, c.radius, c.blur, c.color, c.scale),
                                        plainRender(size, c.radius, c.blur, c.color, c.scale)),
                      2)
                << size.width() << "x" << size.height() << " blur " << c.blur << " at " << c.scale;
        }
    }
}

TEST(SoftShadow, ALookChangedAtOneSizeIsDrawnAgain)
{
    ShadowImages images;
    // The size is the same in every request below, so only the colour or the corner can tell the
    // cache that a stored image no longer fits.
    const QSizeF size(320, 64);
    const QImage grey = images.image(size, 22, 12, QColor(0, 0, 0, 82), 1);
    EXPECT_LE(largestDifference(images.image(size, 22, 12, QColor(200, 0, 0, 82), 1),
                                plainRender(size, 22, 12, QColor(200, 0, 0, 82), 1)),
              2)
        << "a new colour";
    EXPECT_LE(largestDifference(images.image(size, 4, 12, QColor(0, 0, 0, 82), 1),
                                plainRender(size, 4, 12, QColor(0, 0, 0, 82), 1)),
              2)
        << "a new corner";
    // Back to the first look: the image must equal the first one pixel for pixel, with nothing
    // left of the red or of the smaller corner.
    EXPECT_EQ(images.image(size, 22, 12, QColor(0, 0, 0, 82), 1), grey);
}

TEST(SoftShadow, BlurOfAColourImageGivesThePlainBlursPixels)
{
    QImage image(97, 61, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // A half-transparent colour with three different components gives every channel its own
        // values, so channels that were mixed up would show.
        p.setPen(QPen(QColor(40, 200, 90, 230), 3));
        p.drawEllipse(QRectF(10, 8, 70, 40));
    }
    // These give box radii of 0, 1, 2 and 10. The first must leave the image untouched, and the
    // last makes a window of 21 pixels on an image 61 high.
    for (double radius : {0.0, 2.0, 7.0, 30.0}) {
        // A copy shares its pixels until scanLine() detaches it for writing, so the original stays
        // unblurred for the next radius.
        QImage plain = image;
        const int r = int(std::lround(radius / 3.0));
        for (int i = 0; r > 0 && i < 3; ++i)
            plainBoxBlur<quint32>(plain, r, 4);
        QImage fast = image;
        SoftShadow::blur(fast, radius);
        EXPECT_EQ(largestDifference(fast, plain), 0) << radius;
    }
}
