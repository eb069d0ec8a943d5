/*
 * Runs the live trail against simulated screens, pointer and ticker. A test starts the trail with
 * a handler, scripts a pointer path, and moves the fake clock, whose ticks make the trail read the
 * pointer, feed the detector and draw ink on an overlay. Hits reach the handler with a number, and
 * the overlay's view shows which layers were drawn and when they go. Other tests cover what ends a
 * stroke, what stopping and starting again do, and platforms that lack compositing or pointer
 * tracking.
 */
#include "Paths.h"

#include "Features/Dictation/Circle/CircleTrail.h"
#include "Features/Dictation/Circle/InkPanel.h"
#include "Features/Dictation/Circle/InkView.h"

#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimWindowSharing.h"

#include <gtest/gtest.h>

#include <QtGui/QWindow>

#include "Design/ScreenCapture.h"

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Circle::CircleTrail;
using Circle::InkPanel;
using Circle::InkView;

namespace {

class TrailTest : public ::testing::Test {
protected:
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimScreenSource screens{clock};
    Platform::Sim::SimTicker ticker{clock};
    CircleTrail trail{screens, ticker, clock};
    // The handler given by startTrail() writes here, and stop() does not clear it, so counts run
    // on over several starts.
    std::vector<std::pair<Circle::CircleHit, int>> hits;

    void SetUp() override
    {
        // Two screens side by side, the primary on the left.
        screens.list = {{0, QRectF(0, 0, 1440, 900), 2.0}, {1, QRectF(1440, 0, 1920, 1080), 1.0}};
        screens.setPointer(QPointF(300, 300));
    }

    void startTrail()
    {
        trail.start([this](const Circle::CircleHit &hit, int n) { hits.emplace_back(hit, n); });
    }

    /// Moves the pointer along `path` (its times counted from the next tick)
    /// and runs the clock past its end.
    void draw(std::vector<PathSample> path)
    {
        std::vector<Platform::Sim::SimScreenSource::PathPoint> script;
        // Shifts the path so that its first point falls on the next tick, 16 ms from now. `path`
        // must not be empty. Consecutive calls join without a pause, so what happens between two
        // paths depends on the distance between them.
        const qint64 base = clock.uptimeMs() + 16 - path.front().t;
        for (const PathSample &s : path)
            script.push_back({s.t + base, QPointF(s.x, s.y)});
        const qint64 end = script.back().tMs;
        screens.setPath(script);
        clock.advance(std::chrono::milliseconds(end - clock.uptimeMs()));
    }
    void loopAt(double cx, double cy) { draw(arc(cx, cy, 40, 1.0, 62, 0)); }
};

TEST_F(TrailTest, NumbersCirclesFromOneAfterEachStart)
{
    startTrail();
    loopAt(300, 300);
    // Leads the pointer from the end of the first loop to the second one in steps of about 22
    // points, under the 160 that would break the stroke. It also takes it out of the first
    // circle's disc and uses up part of the cool-down.
    draw(line(340, 300, 700, 500, 20, 0));
    loopAt(700, 500);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].second, 1);
    EXPECT_EQ(hits[1].second, 2);
    EXPECT_NEAR(hits[0].first.center.x(), 300, 3);
    EXPECT_NEAR(hits[0].first.center.y(), 300, 3);  // global points, not the view's
    EXPECT_EQ(trail.view()->hitLayers().size(), 3); // the first ring has settled: its badge stays

    trail.stop();
    loopAt(300, 600); // not listening: nothing
    EXPECT_EQ(hits.size(), 2u);
    startTrail();
    draw(line(300, 600, 900, 400, 30, 0));
    loopAt(900, 400);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[2].second, 1);
}

TEST_F(TrailTest, HitSnapsTheInkAndSettles)
{
    startTrail();
    loopAt(300, 300);
    ASSERT_EQ(hits.size(), 1u);
    InkView *view = trail.view();
    // One layer is the ring, the other the badge.
    ASSERT_EQ(view->hitLayers().size(), 2);
    const auto badge = view->hitLayers()[1];
    EXPECT_EQ(badge->side, 22);
    // The ring is round the box grown by 4, the badge on its top-right corner (y up).
    const QRectF f = hits[0].first.bbox.adjusted(-4, -4, 4, 4);
    EXPECT_EQ(badge->position, QPointF(f.right(), f.bottom()));
    // After this the ring is gone and the badge has shrunk from 22 to 16.
    clock.advance(900ms);
    EXPECT_EQ(view->hitLayers().size(), 1);
    EXPECT_EQ(badge->side, 16);
    clock.advance(500ms);
    EXPECT_TRUE(badge->attached); // the small badge stays
}

TEST_F(TrailTest, RestingPointerEndsTheStroke)
{
    startTrail();
    draw(line(300, 300, 400, 320, 10, 0));
    InkView *view = trail.view();
    ASSERT_FALSE(view->strokeEmpty());
    // Ticks come every 16 ms: 28 of them make 448 ms, and the 29th, at 464, is the first past the
    // limit.
    clock.advance(448ms); // the last tick within 450 ms of the last move
    EXPECT_FALSE(view->strokeEmpty());
    clock.advance(16ms);
    EXPECT_TRUE(view->strokeEmpty());
    // Just the ink ends at rest; the detector still holds the samples of the line.
    EXPECT_EQ(trail.detector().sampleCount(), 10u); // resting feeds nothing
}

TEST_F(TrailTest, JumpStartsANewStroke)
{
    startTrail();
    draw(line(300, 300, 400, 300, 10, 0));
    const auto first = trail.view()->stroke();
    // From x = 400 to 800 in one tick is far over 160 points. The old stroke is kept while it
    // fades, and new ink goes into another one.
    draw(line(800, 300, 850, 300, 5, 0));
    EXPECT_NE(trail.view()->stroke(), first);
    EXPECT_EQ(first->fade->durationMs, InkView::strokeFadeMs);
}

TEST_F(TrailTest, CrossingToAnotherScreenMovesTheOverlayAndRestartsTheStroke)
{
    startTrail();
    ASSERT_EQ(screens.prepared.size(), 1);
    EXPECT_EQ(screens.prepared[0].second, 0);
    InkView *first = trail.view();
    EXPECT_EQ(first->scale(), 2.0);
    // Half a loop on the left screen, the other half on the right one.
    draw(arc(1440, 300, 40, 0.95, 62, 0, std::numbers::pi / 2 + 0.05));
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(trail.screenFrame(), QRectF(1440, 0, 1920, 1080));
    EXPECT_EQ(screens.prepared.size(), 2);
    EXPECT_EQ(screens.prepared[1].second, 1);
    EXPECT_NE(trail.view(), first);
    EXPECT_EQ(trail.view()->size(), QSizeF(1920, 1080));
    // Ink is in the new view's points.
    const QPointF last = trail.view()->stroke()->path.currentPosition();
    EXPECT_GE(last.x(), 0);
    EXPECT_LT(last.x(), 100);
    ASSERT_TRUE(trail.panel());
    EXPECT_TRUE(trail.panel()->isVisible());
}

TEST_F(TrailTest, StopFadesThenHidesUnlessStartedAgain)
{
    trail.stop(); // before any start: nothing
    startTrail();
    draw(line(300, 300, 400, 300, 10, 0));
    InkPanel *panel = trail.panel();
    ASSERT_TRUE(panel && panel->isVisible());
    trail.stop();
    // A second stop has to be harmless and must not put off the hiding, which is still due 400 ms
    // after the first.
    trail.stop();
    EXPECT_FALSE(ticker.running());
    clock.advance(399ms);
    EXPECT_TRUE(panel->isVisible());
    clock.advance(1ms);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(trail.view()->layers().isEmpty());

    startTrail();
    ASSERT_EQ(trail.panel(), panel); // same screen: the overlay is reused
    draw(line(300, 300, 400, 300, 10, 0));
    trail.stop();
    clock.advance(200ms);
    // Starts again halfway through the fade. The hiding planned by the stop would come 200 ms from
    // here, so the 400 ms below would reveal it if it were not called off.
    startTrail();
    EXPECT_TRUE(trail.view()->layers().isEmpty()); // cleared for the new dictation
    clock.advance(400ms);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(trail.listening());
}

TEST_F(TrailTest, NoHandlerRunsAfterStop)
{
    trail.start([this](const Circle::CircleHit &hit, int n) {
        hits.emplace_back(hit, n);
        // The handler stops the trail from inside its own call, so the trail must cope with being
        // stopped while it reports a hit.
        trail.stop();
    });
    loopAt(300, 300);
    draw(line(340, 300, 700, 500, 20, 0));
    loopAt(700, 500);
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(TrailTest, WithoutACompositorCirclesAreFoundButNothingIsDrawn)
{
    // Without compositing no overlay is created, hence no panel and no screen prepared, but the
    // detector still gets its samples.
    screens.compositing = false;
    startTrail();
    EXPECT_EQ(trail.panel(), nullptr);
    EXPECT_TRUE(screens.prepared.isEmpty());
    loopAt(300, 300);
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(TrailTest, DoesNotRunWhereThePointerCannotBeFollowed)
{
    // start() declines here: it neither listens nor leaves a ticker running.
    screens.tracking = false;
    startTrail();
    EXPECT_FALSE(trail.listening());
    EXPECT_FALSE(ticker.running());
    loopAt(300, 300);
    EXPECT_TRUE(hits.empty());
}

TEST_F(TrailTest, OverlayIsAnOverlay)
{
    startTrail();
    const Qt::WindowFlags flags = trail.panel()->flags();
    // Clicks must reach the windows below, and the overlay must not take the focus from the app
    // being dictated into.
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(TrailTest, OverlayFollowsTheHideCircleSwitch)
{
    Platform::Sim::SimWindowSharing sharing;
    Design::ScreenShareVisibility visibility(sharing);
    visibility.setCircleHidden(true);
    // Set before the start, so that the panel already has the right sharing type when it is
    // created.
    trail.setScreenShare(&visibility);
    startTrail();
    QObject *panel = trail.panel();
    ASSERT_FALSE(sharing.calls.isEmpty());
    EXPECT_EQ(sharing.calls.last(), std::make_pair(panel, Platform::SharingType::none));
    // The simulated window list is filled by hand, so that the switch below finds the panel and
    // changes it while it is in use.
    sharing.list = {panel};
    visibility.setCircleHidden(false); // applies
    EXPECT_EQ(sharing.calls.last(), std::make_pair(panel, Platform::SharingType::readOnly));
}

} // namespace
