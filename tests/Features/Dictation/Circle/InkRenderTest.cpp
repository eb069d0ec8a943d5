// Renders the ink overlay's ring and badge, and badges 1 to 30, offscreen
// to PNGs beside the test program (circle-renders/), and checks what they show.

#include "Features/Dictation/Circle/CircleBadge.h"
#include "Features/Dictation/Circle/InkView.h"

#include "Design/Theme.h"
#include "Platform/Sim/FakeClock.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

QString renderDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/circle-renders");
    QDir().mkpath(dir);
    return dir;
}

bool isWhite(QColor c)
{
    return c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

bool isPrimary(QColor c)
{
    const QColor p = Design::Theme::primary();
    return c.alpha() > 200 && std::abs(c.red() - p.red()) < 12 && std::abs(c.green() - p.green()) < 12
           && std::abs(c.blue() - p.blue()) < 12;
}

TEST(InkRender, BadgesOneToThirtyAreCentredDigitsOnAPrimaryDisc)
{
    for (qreal scale : {1.0, 2.0}) {
        for (int n = 1; n <= 30; ++n) {
            const QImage badge = Circle::CircleBadge::badgeImage(n, 22, scale);
            ASSERT_EQ(badge.size(), QSize(int(std::ceil(22 * scale)), int(std::ceil(22 * scale))));
            if (scale == 2.0) {
                ASSERT_TRUE(badge.save(renderDir() + QStringLiteral("/badge-%1.png").arg(n)));
            }
            EXPECT_EQ(badge.pixelColor(0, 0).alpha(), 0) << n;
            EXPECT_TRUE(isPrimary(badge.pixelColor(badge.width() / 2, int(2 * scale)))) << n;
            // The digits' white pixels are centred on the disc.
            int left = badge.width(), right = -1, top = badge.height(), bottom = -1;
            for (int y = 0; y < badge.height(); ++y) {
                for (int x = 0; x < badge.width(); ++x) {
                    if (isWhite(badge.pixelColor(x, y))) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            ASSERT_GE(right, left) << n;
            const qreal mid = (badge.width() - 1) / 2.0;
            EXPECT_NEAR((left + right) / 2.0, mid, 1.0 * scale) << n << " at " << scale;
            EXPECT_NEAR((top + bottom) / 2.0, mid, 1.0 * scale) << n << " at " << scale;
            EXPECT_GT(bottom - top, 0.4 * 0.56 * 22 * scale) << n;
        }
    }
    EXPECT_TRUE(Circle::CircleBadge::badgeImage(1, 0, 2).isNull());
}

TEST(InkRender, RingWithBadgeAndTheStroke)
{
    Platform::Sim::FakeClock clock;
    Circle::InkView view(QSizeF(300, 200), 2.0, clock);
    // A stroke, then a circle round (100, 80)–(180, 160), y up.
    for (int i = 0; i <= 20; ++i)
        view.ink(QPointF(20 + i * 5, 20 + i * 2), false);
    QImage stroke = view.render(clock.uptimeMs());
    ASSERT_TRUE(stroke.save(renderDir() + QStringLiteral("/ink-stroke.png")));
    // (70, 40) in view points is (140, 320) in the picture's pixels.
    EXPECT_TRUE(isWhite(stroke.pixelColor(140, 2 * (200 - 40))));

    view.snap(QRectF(100, 80, 80, 80), 7, 900);
    clock.advance(300ms); // the snap animations are over, the stroke gone
    const QImage ring = view.render(clock.uptimeMs());
    ASSERT_TRUE(ring.save(renderDir() + QStringLiteral("/ink-ring-badge.png")));
    EXPECT_EQ(ring.pixelColor(140, 320).alpha(), 0);
    // Ring through the left edge of the box grown by 4 and shrunk by 1:
    // x = 97, y = 120 (up) → pixels (194, 160).
    EXPECT_TRUE(isPrimary(ring.pixelColor(194, 160)));
    EXPECT_EQ(ring.pixelColor(280, 160).alpha(), 0); // inside: clear
    // Badge centred on the top-right corner (184, 164) → pixels (368, 72).
    EXPECT_TRUE(isPrimary(ring.pixelColor(368, 72 - 18)) || isWhite(ring.pixelColor(368, 72 - 18)));
    EXPECT_GT(ring.pixelColor(368 + 18, 72).alpha(), 200);
    EXPECT_EQ(ring.pixelColor(368 + 26, 72).alpha(), 0);

    clock.advance(1000ms); // settled: ring faded, badge at 16 points
    const QImage settled = view.render(clock.uptimeMs());
    ASSERT_TRUE(settled.save(renderDir() + QStringLiteral("/ink-settled.png")));
    EXPECT_EQ(settled.pixelColor(194, 160).alpha(), 0);
    EXPECT_GT(settled.pixelColor(368 + 14, 72).alpha(), 200);
    EXPECT_EQ(settled.pixelColor(368 + 18, 72).alpha(), 0);
}

} // namespace
