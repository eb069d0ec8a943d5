// Circle capture end to end on a private X server with a compositing
// manager: a window shows a known pattern, XTest moves the real pointer round
// a loop, the ink shows on screen, the trail reports one circle numbered 1,
// and the shot writes its picture from the root window without the ink.

#include "X11TestMain.h"

#include "Features/Dictation/Circle/CircleShot.h"
#include "Features/Dictation/Circle/CircleTrail.h"
#include "Features/Dictation/Circle/InkPanel.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include "Design/Theme.h"
#include "Platform/Clock.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Screen/X11ScreenGrabber.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "Support/X11Desk.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <numbers>

using namespace Velto;

namespace {

// A known pattern: 40-pixel blocks whose red and green step with the block,
// blue fixed at 40, so nothing on it is white or the ring's colour.
QColor patternAt(int x, int y)
{
    return QColor(60 + (x / 40) * 9, 60 + (y / 40) * 9, 40);
}

class PatternWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int y = 0; y < height(); y += 40) {
            for (int x = 0; x < width(); x += 40)
                p.fillRect(x, y, 40, 40, patternAt(x, y));
        }
    }
};

/// A second client of the display: moves the pointer through XTest and reads
/// the root window, as the user's own eyes would see the screen.
class Desk : public Velto::Testing::X11Desk {
public:
    using X11Desk::X11Desk;
    void move(int x, int y)
    {
        XTestFakeMotionEvent(m_dpy, -1, x, y, CurrentTime);
        XSync(m_dpy, False);
    }
};

bool white(QColor c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

bool primary(QColor c)
{
    const QColor p = Design::Theme::primary();
    return std::abs(c.red() - p.red()) < 30 && std::abs(c.green() - p.green()) < 30
           && std::abs(c.blue() - p.blue()) < 30;
}

class CircleX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto &setup = Testing::x11Setup();
        if (setup.display.isEmpty() || !setup.compositor)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(setup.failure.toStdString());
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        desk = std::make_unique<Desk>(setup.display);
        ASSERT_TRUE(desk->ok());
        // The compositing manager takes its selection a moment after it starts.
        ASSERT_TRUE(Testing::waitUntil([] { return Platform::QtScreenSource::x11CompositingManager(); }));
    }

    std::unique_ptr<Desk> desk;
};

TEST_F(CircleX11, ScreensAndPointerInYUpPoints)
{
    Platform::QtScreenSource screens;
    const auto list = screens.screens();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].frame, QRectF(0, 0, 640, 480));
    EXPECT_EQ(list[0].scale, 1.0);
    EXPECT_TRUE(screens.pointerTracking());
    EXPECT_TRUE(screens.overlaysSupported(0));
    desk->move(100, 50);
    EXPECT_TRUE(Testing::waitUntil([&] { return screens.pointer() == QPointF(100, 430); }))
        << screens.pointer().x() << "," << screens.pointer().y();
}

TEST_F(CircleX11, CircleIsInkedFoundAndShotWithoutTheInk)
{
    PatternWindow pattern;
    pattern.setFlags(Qt::FramelessWindowHint);
    pattern.setGeometry(0, 0, 640, 480);
    pattern.show();
    ASSERT_TRUE(Testing::waitUntil([&] { return desk->pixel(100, 100) == patternAt(100, 100); }));

    Platform::SystemClock clock;
    Platform::QtScreenSource screens;
    Platform::QtTicker ticker;
    Circle::CircleTrail trail(screens, ticker, clock);
    std::vector<std::pair<Circle::CircleHit, int>> hits;
    desk->move(380, 240);
    trail.start([&](const Circle::CircleHit &hit, int n) { hits.emplace_back(hit, n); });
    ASSERT_TRUE(trail.panel());

    // A loop of radius 60 about (320, 240), one and a quarter turns, a step
    // every 16 ms; the ink is looked for behind the pointer on the way.
    const int steps = 78;
    int step = 0;
    bool sawInk = false;
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (step > steps) {
            mover.stop();
            return;
        }
        const auto at = [](int i) {
            const double a = 2 * std::numbers::pi * i / 62.0;
            return QPoint(int(std::lround(320 + 60 * std::cos(a))), int(std::lround(240 - 60 * std::sin(a))));
        };
        desk->move(at(step).x(), at(step).y());
        if (!sawInk && step >= 12 && step < 40) {
            const QPoint behind = at(step - 8);
            for (int dy = -1; dy <= 1 && !sawInk; ++dy) {
                for (int dx = -1; dx <= 1 && !sawInk; ++dx)
                    sawInk = white(desk->pixel(behind.x() + dx, behind.y() + dy));
            }
        }
        ++step;
    });
    mover.start(16);
    ASSERT_TRUE(Testing::waitUntil([&] { return !mover.isActive(); }));
    EXPECT_TRUE(sawInk);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].second, 1);
    const Circle::CircleHit hit = hits[0].first;
    EXPECT_NEAR(hit.center.x(), 320, 4);
    EXPECT_NEAR(hit.center.y(), 480 - 240, 4);

    QTemporaryDir tmp;
    DictationLog log(tmp.path() + QStringLiteral("/dictation.log"));
    Platform::X11ScreenGrabber grabber(clock);
    Circle::CircleShot shot(screens, grabber, clock, log);
    const QString folder = tmp.path() + QStringLiteral("/Captures/1-abcdef");
    const auto file = Testing::runTask(shot.capture(hit, 1, folder));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, folder + QStringLiteral("/capture-1.png"));
    EXPECT_EQ(trail.panel()->opacity(), 1.0); // given back after the grab

    const Circle::CircleShot::Display display{0, QRectF(0, 0, 640, 480), 1.0};
    const QRectF box = Circle::CircleShot::boxOnDisplay(hit.bbox, display);
    const QRect crop = Circle::CircleShot::crop(box, hit.radius, display);
    QImage png(*file);
    ASSERT_EQ(png.size(), crop.size());

    // The ring where the circle was: on the box's left edge, half way down.
    const QPointF left(box.left() + 1 - crop.left(), box.center().y() - crop.top());
    bool ring = false;
    for (int dx = -1; dx <= 1; ++dx)
        ring = ring || primary(png.pixelColor(int(left.x()) + dx, int(left.y())));
    EXPECT_TRUE(ring);
    // No ink: nothing white but the badge's digits, and the screen's own
    // pixels in the middle.
    const QRectF badge(box.right() - crop.left() - 12, box.top() - crop.top() - 12, 24, 24);
    int inked = 0;
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            if (!badge.contains(QPointF(x, y)) && white(png.pixelColor(x, y)))
                ++inked;
        }
    }
    EXPECT_EQ(inked, 0);
    const QPoint middle(int(box.center().x()), int(box.center().y()));
    EXPECT_EQ(png.pixelColor(middle - crop.topLeft()), patternAt(middle.x(), middle.y()));

    log.flush();
    QFile lines(log.file());
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(lines.readAll());
    EXPECT_TRUE(
        text.trimmed().endsWith(QStringLiteral("capture 1: %1x%2 pt at 1.0x").arg(crop.width()).arg(crop.height())))
        << text.toStdString();
    trail.stop();
}

} // namespace
