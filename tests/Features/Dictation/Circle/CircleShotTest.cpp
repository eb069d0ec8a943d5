/*
 * Checks how a circled spot on the screen becomes a PNG file, with simulated screens, grabber and
 * clock. A hit is turned into a box on one display, grown to a crop, grabbed, marked with a ring
 * and a badge, and written into the capture folder. Success yields the file's path and failure
 * yields nothing, and the log lines tell the reasons apart. A failed grab is tried again after a
 * pause on the fake clock, so tests that reach it must move the clock themselves.
 */
#include "Features/Dictation/Circle/CircleShot.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include "Design/Theme.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

using namespace Velto;
using namespace std::chrono_literals;
using Circle::CircleHit;
using Circle::CircleShot;

namespace {

CircleHit hitAt(QRectF bbox, double radius)
{
    CircleHit hit;
    hit.bbox = bbox;
    hit.center = bbox.center();
    hit.radius = radius;
    return hit;
}

class ShotTest : public ::testing::Test {
public:
    // The order of the members matters: `logFile` is built from `tmp`, `log` from `logFile`, and
    // `shot` is given the objects declared before it.
    QTemporaryDir tmp;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimScreenSource screens{clock};
    Platform::Sim::SimScreenGrabber grabber;
    QString logFile = tmp.path() + QStringLiteral("/dictation.log");
    DictationLog log{logFile};
    CircleShot shot{screens, grabber, clock, log};
    QString folder = tmp.path() + QStringLiteral("/Captures/1700000000000-abcdef");

    // The second screen has its own origin and scale, so a mix-up of global and display
    // coordinates, or of points and pixels, shows.
    void SetUp() override { screens.list = {{0, QRectF(0, 0, 1000, 800), 1.0}, {1, QRectF(1000, 100, 800, 600), 2.0}}; }

    // Waits for the task without moving the clock, so it suits captures that need no second grab.
    std::optional<QString> capture(const CircleHit &hit, int n)
    {
        return Testing::runTask(shot.capture(hit, n, folder));
    }

    QStringList logLines()
    {
        // Lines may still be waiting to be written, so they are flushed before the file is read. A
        // file that cannot be opened counts as no lines.
        log.flush();
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
            out.append(line.section(u' ', 2)); // after the date and time
        return out;
    }
};

TEST(CircleShotGeometry, Margin)
{
    // The values fit 0.35 × radius held between 24 and 96: 100 gives 35, 40 would give 14 and is
    // raised, 400 would give 140 and is cut.
    for (const auto &[radius, margin] : {std::pair{40.0, 24.0}, {400.0, 96.0}, {100.0, 35.0}, {0.0, 24.0}})
        EXPECT_EQ(CircleShot::margin(radius), margin) << radius;
}

TEST(CircleShotGeometry, CropInTopLeftDisplayPoints)
{
    const CircleShot::Display display{1, QRectF(1000, 100, 800, 600), 2.0};
    // A box 100 points from the display's left and top edges (y up: the
    // display's top is at 700).
    const QRectF box = CircleShot::boxOnDisplay(QRectF(1104, 496, 80, 100), display);
    EXPECT_EQ(box, QRectF(100, 100, 88, 108));
    // Radius 40 has a margin of 24, so 100 − 24 = 76 and 88 + 48 = 136.
    EXPECT_EQ(CircleShot::crop(box, 40, display), QRect(76, 76, 136, 156));
    // At the very edge the crop is cut at the display's edge.
    const QRectF edge = CircleShot::boxOnDisplay(QRectF(1002, 602, 80, 80), display);
    EXPECT_EQ(CircleShot::crop(edge, 40, display), QRect(0, 0, 110, 126));
    EXPECT_EQ(CircleShot::scaleText(1), QStringLiteral("1.0"));
    EXPECT_EQ(CircleShot::scaleText(2), QStringLiteral("2.0"));
    EXPECT_EQ(CircleShot::scaleText(1.5), QStringLiteral("1.5"));
}

TEST_F(ShotTest, WritesTheCropWithRingAndBadge)
{
    const auto file = capture(hitAt(QRectF(300, 300, 100, 100), 50), 12);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, folder + QStringLiteral("/capture-12.png"));
    QImage png(*file);
    ASSERT_FALSE(png.isNull());
    // Box (296..404) from the top: 800 − 404 = 396; margin 24.
    ASSERT_EQ(grabber.calls.size(), 1);
    // The left edge is 296 − 24 = 272, the top 396 − 24 = 372, and each side 108 + 48 = 156.
    EXPECT_EQ(grabber.calls[0].crop, QRect(272, 372, 156, 156));
    EXPECT_EQ(png.size(), QSize(156, 156));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("capture 12: 156x156 pt at 1.0x")});
    // The ring on the left edge of the box, the screen's own pixels inside it.
    const QColor ring = png.pixelColor(24 + 1, 78);
    EXPECT_NEAR(ring.red(), Design::Theme::primary().red(), 40);
    EXPECT_NEAR(ring.blue(), Design::Theme::primary().blue(), 40);
    EXPECT_EQ(png.pixel(78, 78), Platform::Sim::SimScreenGrabber::colourAt(272 + 78, 372 + 78));
    // The folder did not exist before the capture, so these rights were set on creating it:
    // neither the group nor others may read it.
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST_F(ShotTest, DoubleScaleDisplayGivesDoublePixels)
{
    // A crop of 212 × 188 points on the scale-2 display.
    const auto file = capture(hitAt(QRectF(1200, 300, 156, 132), 40), 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(QImage(*file).size(), QSize(424, 376));
    EXPECT_EQ(grabber.calls[0].screenId, 1);
    EXPECT_EQ(grabber.calls[0].pixels, QSize(424, 376));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("capture 1: 212x188 pt at 2.0x")});
}

TEST_F(ShotTest, CentreOutsideEveryScreenUsesTheFirst)
{
    // The centre, at x = -40, is on neither screen. The grown box still reaches x = 14 on the
    // first one, so after the cut at 0 something is left to grab.
    ASSERT_TRUE(capture(hitAt(QRectF(-90, 300, 100, 100), 50), 1));
    EXPECT_EQ(grabber.calls[0].screenId, 0);
    EXPECT_EQ(grabber.calls[0].crop.left(), 0);
}

TEST_F(ShotTest, RetriesOnceAfter140Milliseconds)
{
    grabber.failures = 1;
    auto task = shot.capture(hitAt(QRectF(300, 300, 100, 100), 50), 3, folder);
    // Lets the task get as far as its first grab before the clock is moved.
    QCoreApplication::processEvents();
    EXPECT_EQ(grabber.calls.size(), 1);
    clock.advance(139ms);
    EXPECT_EQ(grabber.calls.size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(grabber.calls.size(), 2);
    const auto file = Testing::runTask(std::move(task));
    EXPECT_TRUE(file);
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("grab failed: the display is asleep"),
                                       QStringLiteral("capture 3: 156x156 pt at 1.0x")}));
}

TEST_F(ShotTest, FailureLines)
{
    struct Case {
        const char *name;
        std::function<void(ShotTest &)> arrange;
        CircleHit hit;
        QStringList lines;
    };
    const CircleHit ok = hitAt(QRectF(300, 300, 100, 100), 50);
    // A grab that fails without a message adds no line of its own, and just the closing line
    // remains. A box at x = -500 lies so far out that nothing is left after the cut to the
    // display.
    const Case cases[] = {
        {"two failed grabs",
         [](ShotTest &t) { t.grabber.failures = 2; },
         ok,
         {"grab failed: the display is asleep", "grab failed: the display is asleep", "capture 5: no pixels"}},
        {"silent failures", [](ShotTest &t) { t.grabber.empty = true; }, ok, {"capture 5: no pixels"}},
        {"no screens", [](ShotTest &t) { t.screens.list.clear(); }, ok, {"capture 5: no display under the hit"}},
        {"crop collapsed", [](ShotTest &) {}, hitAt(QRectF(-500, 300, 10, 10), 5), {"capture 5: crop collapsed"}},
    };
    for (const Case &c : cases) {
        // The cases share one fixture, so log, grabber and screens are put back each time. The
        // grabber is assigned in place, because `shot` was given that very object.
        QFile::remove(logFile);
        grabber = Platform::Sim::SimScreenGrabber();
        screens.list = {{0, QRectF(0, 0, 1000, 800), 1.0}};
        c.arrange(*this);
        auto task = shot.capture(c.hit, 5, folder);
        // Carries the wait of 140 ms before the second grab past its end; otherwise runTask would
        // wait on a clock that stands still.
        clock.advance(200ms);
        EXPECT_FALSE(Testing::runTask(std::move(task))) << c.name;
        EXPECT_EQ(logLines(), c.lines) << c.name;
    }
}

TEST_F(ShotTest, WriteFailure)
{
    // A plain file stands where a parent folder is needed, so the capture's folder cannot be
    // created. The grab itself succeeds.
    QFile blocker(tmp.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(Testing::runTask(
        shot.capture(hitAt(QRectF(300, 300, 100, 100), 50), 2, tmp.path() + QStringLiteral("/file/inside"))));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("capture 2: write failed: "))) << lines[0].toStdString();
}

TEST_F(ShotTest, AsksForAccessOncePerProcess)
{
    // Access is checked before grabbing, hence no grab calls. The second capture fails the same
    // way but does not ask again.
    grabber.allowed = false;
    EXPECT_FALSE(capture(hitAt(QRectF(300, 300, 100, 100), 50), 1));
    EXPECT_FALSE(capture(hitAt(QRectF(300, 300, 100, 100), 50), 2));
    EXPECT_EQ(grabber.requests, 1);
    EXPECT_TRUE(grabber.calls.isEmpty());
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("capture 1: no screen access"),
                                       QStringLiteral("capture 2: no screen access")}));
}

} // namespace
