// The self-test's keys and pointer on a private Xvfb display: the dictation
// key and Escape reach the real X11 key source as the user's while the
// program's own typing stays out, and the circles move the real pointer.

#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

namespace {

// Source and poster work on the same virtual display and share one PostedKeys. The member order
// matters: display, clock and `posted` come before the source and poster built from them, and the
// self-test, which holds pointers to the rest, comes last and goes first.
class SelfTestDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb.ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        if (!poster.canPost())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
        Platform::ScreenInfo screen;
        // This matches the expected size of the virtual screen; the circle test takes its centre
        // and its flipped heights from 640 by 480.
        screen.frame = QRectF(0, 0, 640, 480);
        screens.list = {screen};
        DictationSelfTest::Deps deps;
        deps.log = &log;
        deps.clock = &clock;
        deps.keys = &poster;
        deps.screens = &screens;
        test = std::make_unique<DictationSelfTest>(std::move(deps));
    }

    Testing::XvfbDisplay xvfb;
    Platform::Sim::FakeClock clock;
    PostedKeys posted{clock};
    X11KeySource source{posted, {xvfb.name()}};
    X11KeyPoster poster{posted, {xvfb.name()}};
    Platform::Sim::SimScreenSource screens{clock};
    QTemporaryDir dir;
    SelfTestLog log{dir.filePath("selftest.log"), nullptr};
    std::unique_ptr<DictationSelfTest> test;
};

TEST_F(SelfTestDesktopTest, DictationKeysAndEscapeReachTheKeySourceAsTheUsersAndTypingStaysOut)
{
    // Declared before the tap, so the list is still there for as long as the tap's callback can
    // write to it.
    QList<RawKeyEvent> events;
    auto tap = source.createTap([&](const RawKeyEvent &e) {
        events << e;
        return false;
    });
    ASSERT_TRUE(tap);
    for (const DictationKey key : {DictationKey::rightAlt, DictationKey::rightSuper, DictationKey::leftAlt,
                                   DictationKey::leftSuper, DictationKey::altSpace, DictationKey::rightControl}) {
        const QString name = DictationKeys::rawValue(key);
        // Events of the key before must go, or they could satisfy the waits below for this one.
        events.clear();
        // The program types a letter first: the source leaves it out.
        ASSERT_TRUE(poster.typeScalar(U'q'));
        ASSERT_TRUE(test->postDictationKey(key, true)) << name.toStdString();
        // Key events come back from the X server some time after they were posted, so the test
        // polls until one of them reads as this key going down.
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(events.cbegin(), events.cend(),
                               [&](const RawKeyEvent &e) { return DictationKeys::holdState(key, e) == true; });
        })) << name.toStdString();
        // The key has to be up again before the next round, or the next key would be pressed with
        // this one still held.
        ASSERT_TRUE(test->postDictationKey(key, false));
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(events.cbegin(), events.cend(),
                               [&](const RawKeyEvent &e) { return DictationKeys::holdState(key, e) == false; });
        })) << name.toStdString();
        // Every key seen is one of the dictation keys: the typed q is not.
        for (const RawKeyEvent &e : std::as_const(events))
            EXPECT_NE(e.key, Key::other) << name.toStdString();
    }

    events.clear();
    ASSERT_TRUE(test->postEscape());
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[0], (RawKeyEvent{EventType::KeyDown, Key::escape, {}}));
    EXPECT_EQ(events[1], (RawKeyEvent{EventType::KeyUp, Key::escape, {}}));
    // Six letters were typed above, one for each dictation key; none may still be waiting in the
    // shared record.
    EXPECT_EQ(posted.pending(), 0);
}

TEST_F(SelfTestDesktopTest, CirclesMoveTheRealPointerRoundAndPutItBack)
{
    // A spot on neither circle, so that finding the pointer here at the end shows it was put back.
    ASSERT_TRUE(poster.warpPointer(QPoint(33, 44)));
    ASSERT_EQ(poster.pointerPosition(), QPoint(33, 44));
    bool done = false;
    // Kept in a variable because the coroutine reads its captures through the lambda, which must
    // still exist when the clock moves the coroutine on.
    auto draw = [&]() -> QCoro::Task<> {
        co_await DictationSelfTest::drawCircles(&poster, &clock, &screens, 2);
        done = true;
    };
    // Runs at once up to the first wait, so the pointer is already on the first point when the
    // loop looks.
    spawn(draw());
    // The screen's centre is (320, 240); the circles go round 130 to its
    // left and right, 90 from their centres, the first point to the right.
    for (const QPointF centre : {QPointF(190, 240), QPointF(450, 240)}) {
        // circlePoints counts y upwards and X11 counts it downwards, so y is flipped by 480 - y on
        // the way in and again on the way out: a point at 330 is expected at 150.
        const QList<QPointF> points = DictationSelfTest::circlePoints(QPointF(centre.x(), 480 - centre.y()));
        for (const QPointF &p : points) {
            const QPoint expected = QPointF(p.x(), 480 - p.y()).toPoint();
            const auto at = poster.pointerPosition();
            ASSERT_TRUE(at);
            EXPECT_LE((*at - expected).manhattanLength(), 1) << at->x() << "," << at->y();
            // Measures the radius from the pointer itself, independent of circlePoints. The slack
            // covers rounding to whole pixels.
            EXPECT_LE(std::abs(std::hypot(at->x() - centre.x(), at->y() - centre.y()) - 90), 1.5);
            // One step of 18 ms brings the pointer to the next point.
            clock.advance(std::chrono::milliseconds(18));
        }
        // Takes the clock past the pause that follows a circle, so the next circle's first point,
        // or the end of the drawing, is reached.
        clock.advance(std::chrono::milliseconds(1050));
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(poster.pointerPosition(), QPoint(33, 44));
}

} // namespace
