// The orb view: ink colours, the clock, frame caps, pausing, and pictures of
// every state at both sizes written to the build folder.

#include "ThinkingOrbs/OrbPainter.h"
#include "ThinkingOrbs/ThinkingOrb.h"

#include "Support/Frames.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

using namespace Velto::Orbs;
using Velto::Testing::waitUntil;

namespace {

int to255(double v)
{
    return int(std::lround(v * 255));
}

// A clock the test moves by hand.
class OrbViewClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrbClock::setSourceForTesting([this] { return now; });
    }
    // The installed source reads a member of this fixture, which is destroyed after each test.
    // Leaving it in place would let later orbs read freed memory.
    void TearDown() override { OrbClock::setSourceForTesting({}); }
    // Seconds. The clock counts from its first reading, so 1000 becomes its zero and the tests
    // expect now - 1000.
    double now = 1000;
};

} // namespace

TEST(OrbInk, GreyLevels)
{
    // Whiteness is clamped to 0..1, inverted in dark, then scaled to 255: 0.72 gives 183.6, so
    // 184, and in dark 0.28 gives 71.4, so 71. The values -0.3 and 1.4 check the clamping.
    const struct {
        double white;
        bool dark;
        int grey;
    } rows[] = {
        {0.72, false, 184}, {0.72, true, 71}, {0, false, 0},  {0, true, 255},
        {1, false, 255},    {-0.3, false, 0}, {1.4, true, 0}, {0.5, false, 128},
    };
    for (const auto &row : rows) {
        const QColor c = OrbPainter::colour(row.white, 1, row.dark, std::nullopt);
        EXPECT_EQ(c.red(), row.grey) << row.white << " dark=" << row.dark;
        EXPECT_EQ(c.green(), row.grey);
        EXPECT_EQ(c.blue(), row.grey);
        EXPECT_EQ(c.alpha(), 255);
    }
    EXPECT_EQ(OrbPainter::colour(0.3, 0.4, false, std::nullopt).alpha(), to255(0.4));
}

TEST(OrbInk, TintOpacityFollowsTheInk)
{
    const QColor tint(40, 120, 255);
    // Light: white 1 would be invisible ink, so the tint vanishes.
    EXPECT_EQ(OrbPainter::colour(1, 1, false, tint).alpha(), 0);
    // In light the tint's opacity is one minus the whiteness, so whiteness 0 gives the full tint.
    EXPECT_EQ(OrbPainter::colour(0, 1, false, tint).alpha(), 255);
    // Dark: the grey is inverted, so white 0 is fully opaque.
    EXPECT_EQ(OrbPainter::colour(0, 0.5, true, tint).alpha(), to255(0.5));
    // In dark, whiteness 0.72 is grey level 71, and that level becomes the opacity. The colour
    // itself stays the tint's; the mask below removes the alpha byte before comparing.
    const QColor ghost = OrbPainter::colour(0.72, 1, true, tint);
    EXPECT_EQ(ghost.alpha(), to255(71.0 / 255));
    EXPECT_EQ(ghost.rgb() & 0xFFFFFF, tint.rgb() & 0xFFFFFF);
}

TEST(OrbInk, PaintsLinesFirstThenDots)
{
    OrbFrame frame;
    // Width 4 around y = 10 covers y from 8 to 12, and the dot of radius 3 covers x from 7 to 13.
    // So (10, 10) lies under both, (2, 10) under the line alone and (10, 2) under neither.
    frame.lines.push_back({0, 10, 20, 10, 0, 1, 4}); // black in light
    frame.dots.push_back({10, 10, 0, 3, 1, 1});      // white in light, over the line
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read or the image is filled
        // again.
        QPainter p(&image);
        OrbPainter::paint(p, frame, false, std::nullopt);
    }
    EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(2, 10), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(10, 2).alpha(), 0);
    {
        image.fill(Qt::transparent);
        QPainter p(&image);
        OrbPainter::paint(p, frame, true, std::nullopt);
    }
    // Dark inverts both colours, and the dot still has to cover the line.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(2, 10), QColor(255, 255, 255));
}

TEST(OrbSchedule, ClockAndFrameCaps)
{
    // The arguments are the preset's speed, the user's speed, the clock's seconds and whether
    // motion is reduced. The two speeds are multiplied first, and exact equality holds the code to
    // that order.
    EXPECT_EQ(orbTime(1.885, 1, 2, false), 1.885 * 2);
    EXPECT_EQ(orbTime(1.885, 3, 2, false), (1.885 * 3) * 2);
    // With reduced motion, neither the user's speed nor the clock has any influence on the time.
    for (double speed : {0.0, 1.0, 9.0})
        EXPECT_EQ(orbTime(2.0, speed, 123, true), 0.6);
    // The large orb draws at most 60 frames a second and may not fall to 55, so its interval lies
    // between 16.67 and 18.18 ms. The small one gets about half that rate, 33.3 to 35.7 ms.
    EXPECT_GE(frameIntervalMs(OrbSize::px64), 1000.0 / 60);
    EXPECT_LT(frameIntervalMs(OrbSize::px64), 1000.0 / 55);
    EXPECT_GE(frameIntervalMs(OrbSize::px20), 1000.0 / 30);
    EXPECT_LT(frameIntervalMs(OrbSize::px20), 1000.0 / 28);
}

TEST(OrbCanvasItem, DefaultsLabelsAndTheme)
{
    ThinkingOrbCanvas orb;
    EXPECT_EQ(orb.orbState(), ThinkingOrbCanvas::Working);
    EXPECT_EQ(orb.implicitWidth(), 64);
    EXPECT_FALSE(orb.ticking()); // not in a window
    EXPECT_TRUE(orb.dark());
    orb.setOrbSize(ThinkingOrbCanvas::Px20);
    EXPECT_EQ(orb.implicitHeight(), 20);
    orb.setOrbState(ThinkingOrbCanvas::Breathing);
    EXPECT_EQ(orb.accessibleLabel(), QStringLiteral("Thinking\u2026"));
    orb.setTheme(ThinkingOrbCanvas::Light);
    EXPECT_FALSE(orb.dark());
    // Only Auto listens to the dark appearance; Light above stays light although the appearance
    // was still dark.
    orb.setTheme(ThinkingOrbCanvas::Auto);
    orb.setDarkAppearance(false);
    EXPECT_FALSE(orb.dark());
    orb.setDarkAppearance(true);
    EXPECT_TRUE(orb.dark());
    // The view's enum is converted from a plain index, so its values must stay in the order of
    // allOrbStates.
    for (int i = 0; i < int(allOrbStates.size()); ++i)
        EXPECT_EQ(ThinkingOrbCanvas::engineState(ThinkingOrbCanvas::State(i)), allOrbStates[std::size_t(i)]);
}

TEST_F(OrbViewClock, TicksInAShownWindowAndFreezesWhenPaused)
{
    QQuickWindow window;
    window.resize(100, 100);
    // Declared after the window so that it is destroyed first and detaches itself from the content
    // item while that still exists.
    ThinkingOrbCanvas orb(window.contentItem());
    orb.setSize(QSizeF(100, 100));
    EXPECT_FALSE(orb.ticking());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return orb.ticking(); }));

    now += 2; // two seconds after the first frame
    // Set up after the clock has moved, so the ticks it counts were made with the new time: 1.885
    // * 2 = 3.77.
    QSignalSpy ticks(&orb, &ThinkingOrbCanvas::ticked);
    ASSERT_TRUE(waitUntil([&] { return ticks.count() > 0; }));
    EXPECT_DOUBLE_EQ(orb.currentTime(), 1.885 * 2);

    // Each pause keeps the picture where it was.
    const std::function<void(bool)> pauses[] = {
        [&](bool on) { orb.setPaused(on); },
        [&](bool on) { orb.setOrbsPaused(on); },
        [&](bool on) { orb.setVisible(!on); },
        [&](bool on) { on ? window.hide() : window.show(); },
    };
    // The four ways are the orb's own switch, the one handed down to it, a hidden item and a
    // hidden window. Each starts from a ticking orb, which the end of the round restores.
    for (const auto &pause : pauses) {
        pause(true);
        EXPECT_FALSE(orb.ticking());
        const double frozen = orb.currentTime();
        // The clock runs on during a pause. After the first round it stands at 7 seconds, so the
        // orb resumes at 1.885 * 7 = 13.195 and not at the frozen 3.77.
        now += 5;
        // The ticker is stopped (above); a frame drawn meanwhile must not
        // move the picture either. A hidden window draws none: its pending
        // events run instead.
        if (window.isVisible()) {
            ASSERT_TRUE(Velto::Testing::nextFrame(&window));
        } else {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(orb.currentTime(), frozen);
        pause(false);
        ASSERT_TRUE(waitUntil([&] { return orb.ticking(); }));
        // Resuming jumps to the figure of the current time.
        EXPECT_DOUBLE_EQ(orb.currentTime(), 1.885 * (now - 1000));
    }
}

TEST_F(OrbViewClock, StartsPausedOnTheFigureOfTheCurrentTime)
{
    // This reading fixes the origin at 1000. Without it the orb's own first reading at 1003 would
    // be the origin, and its time would be 0.
    OrbClock::seconds(); // another orb already moved: the origin is taken
    now += 3;
    QQuickWindow window;
    ThinkingOrbCanvas orb(window.contentItem());
    orb.setOrbState(ThinkingOrbCanvas::Shaping);
    orb.setPaused(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Velto::Testing::nextFrame(&window));
    EXPECT_FALSE(orb.ticking());
    // Although it never ticks, the orb takes the current time once for its first picture: 2.405 *
    // 3 = 7.215.
    EXPECT_DOUBLE_EQ(orb.currentTime(), 2.405 * 3);
    now += 1;
    // A further frame is drawn with the clock one second on, and the picture must still be the
    // first one.
    ASSERT_TRUE(Velto::Testing::nextFrame(&window));
    EXPECT_DOUBLE_EQ(orb.currentTime(), 2.405 * 3);
}

TEST_F(OrbViewClock, ReduceMotionShowsTheFixedPose)
{
    QQuickWindow window;
    ThinkingOrbCanvas orb(window.contentItem());
    orb.setReduceMotion(true);
    // A speed other than 1 shows that the fixed pose ignores it.
    orb.setSpeed(4);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Velto::Testing::nextFrame(&window));
    EXPECT_FALSE(orb.ticking());
    EXPECT_EQ(orb.currentTime(), 0.6);
    // Working at 64 points is what a new orb shows, so the engine's frame for that pair at 0.6
    // must match exactly.
    EXPECT_EQ(orb.currentFrame(), ThinkingOrbEngine::frame(OrbState::working, OrbSize::px64, 0.6));
    orb.setReduceMotion(false);
    // Ticking starts again within the setter, with no need to wait for another frame.
    EXPECT_TRUE(orb.ticking());
}

TEST(OrbPictures, EveryStateAtBothSizes)
{
    // Drawn as the view draws them, four times larger than life, dark theme
    // on the app's dark backdrop and light theme on white, for a look by eye.
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("orb-pictures"));
    ASSERT_TRUE(QDir().mkpath(dir));
    constexpr int zoom = 4;
    for (OrbState state : allOrbStates)
        for (OrbSize size : allOrbSizes)
            for (bool dark : {true, false}) {
                const int px = int(points(size));
                // The images are 256 and 80 pixels wide. render gets the zoom as its scale, so the
                // frame itself stays in points.
                QImage image(px * zoom, px * zoom, QImage::Format_ARGB32_Premultiplied);
                image.fill(dark ? QColor(24, 24, 27) : QColor(Qt::white));
                const OrbFrame frame = ThinkingOrbEngine::frame(state, size, 2.5);
                OrbPainter::render(image, frame, dark, std::nullopt, zoom);
                // Gives names such as working-64-dark.png. The raw name is passed with its length
                // because a view need not end in a zero byte.
                const QString name = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, QString::fromUtf8(rawValue(state).data(), rawValue(state).size()))
                                         .arg(px)
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                ASSERT_TRUE(image.save(name)) << name.toStdString();
                // Something was drawn near the middle of the canvas.
                const QColor bg = image.pixelColor(0, 0);
                // The corner pixel serves as the background. The search covers the middle half in
                // each direction, 64 to 191 in a 256-pixel image, and stops at the first pixel
                // that differs.
                bool inked = false;
                for (int y = image.height() / 4; y < image.height() * 3 / 4 && !inked; ++y)
                    for (int x = image.width() / 4; x < image.width() * 3 / 4 && !inked; ++x)
                        inked = image.pixelColor(x, y) != bg;
                EXPECT_TRUE(inked) << name.toStdString();
            }
}

TEST(OrbPictures, RasterMatchesQPainter)
{
    // The view's own dot filler and QPainter's antialiased ellipses agree up
    // to edge shading.
    for (OrbState state : allOrbStates)
        for (double scale : {1.0, 2.0}) {
            const OrbFrame frame = ThinkingOrbEngine::frame(state, OrbSize::px64, 1.7);
            const int side = int(64 * scale);
            QImage fast(side, side, QImage::Format_ARGB32_Premultiplied);
            QImage reference(side, side, QImage::Format_ARGB32_Premultiplied);
            fast.fill(Qt::transparent);
            reference.fill(Qt::transparent);
            // render draws straight into the image at the given scale, while the reference gets
            // the same scale through QPainter's transform. Both start transparent, so alpha
            // measures the ink alone.
            OrbPainter::render(fast, frame, true, std::nullopt, scale);
            {
                QPainter p(&reference);
                p.scale(scale, scale);
                OrbPainter::paint(p, frame, true, std::nullopt);
            }
            double diff = 0, inkFast = 0, inkReference = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const QRgb a = fast.pixel(x, y), b = reference.pixel(x, y);
                    // Without a tint the inks are grey, so red stands for green and blue as well.
                    diff += std::abs(qAlpha(a) - qAlpha(b)) + std::abs(qRed(a) - qRed(b));
                    inkFast += qAlpha(a);
                    inkReference += qAlpha(b);
                }
            SCOPED_TRACE(std::string(rawValue(state)) + " x" + std::to_string(int(scale)));
            // The mean difference over two channels per pixel, out of 255. Shading at the edges of
            // dots stays below it; dots in the wrong place would not.
            EXPECT_LT(diff / (side * side * 2), 1.5);
            // The mean alone is diluted by the many empty pixels. Comparing total ink also catches
            // dots that are all slightly too large or too small.
            EXPECT_NEAR(inkFast / inkReference, 1.0, 0.12);
        }
}

TEST_F(OrbViewClock, ShowsItsFigureInAWindow)
{
    QQuickWindow window;
    window.resize(96, 96);
    window.setColor(Qt::black);
    ThinkingOrbCanvas orb(window.contentItem());
    orb.setSize(QSizeF(96, 96));
    orb.setOrbState(ThinkingOrbCanvas::Shaping);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    QImage shot;
    // A grab can come back empty while the window is starting, so it is repeated. The clock never
    // moves in this test, so each grab shows the same figure.
    ASSERT_TRUE(waitUntil([&] {
        shot = window.grabWindow();
        return !shot.isNull();
    }));
    // At clock 0 the circle's first dot sits at the top centre of the 64-point
    // square, which is centred in the 96-point item.
    const double top = 48 - 0.24 * 1.45 * 64;
    // The grabbed image is in device pixels, so positions in points are multiplied by its pixel
    // ratio.
    const QColor dot = shot.pixelColor(int(48 * shot.devicePixelRatio()), int(top * shot.devicePixelRatio()));
    // In the default dark theme whiteness 0.1 gives a grey near 230. The lower limit leaves room
    // for shading at the edge of a dot about one point in radius.
    EXPECT_GT(dot.lightness(), 150) << dot.name().toStdString();
    // Outside the figure the orb leaves the window's black untouched.
    EXPECT_EQ(shot.pixelColor(2, 2).lightness(), 0);
}
