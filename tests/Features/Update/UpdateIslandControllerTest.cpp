// The update island's rules on the fake clock, with scripted screens and
// recording panels: when it shows and hides, how long it lingers, where its
// panel goes and where it takes clicks.

#include "Features/Update/UpdateIslandController.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimFloatingPanels.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/ScriptedIslandScreens.h"

#include <gtest/gtest.h>

#include <QtQuick/QQuickItem>

using namespace Velto;
using namespace std::chrono_literals;
using Screens = Testing::ScriptedIslandScreens;

namespace {

// Sets only the version, build and address; the other fields keep their defaults.
UpdateFeed::Release feedRelease(qint64 build, QString version = QStringLiteral("2.5.0"))
{
    UpdateFeed::Release r;
    r.version = std::move(version);
    r.build = build;
    r.url = QUrl(QStringLiteral("https://example.com/a.tar.gz"));
    return r;
}

// A test fills `screens` first and then calls start(), which builds the controller. `island` is
// declared after the objects it points at, so it is destroyed before them.
class UpdateIslandControllerTest : public ::testing::Test {
protected:
    Platform::Sim::FakeClock clock;
    // The ticker runs on the same fake clock, so advancing the clock also runs the pointer poll.
    Platform::Sim::SimTicker ticker{clock};
    Platform::Sim::SimFloatingPanels panels;
    Screens screens;
    int views = 0;
    struct Buttons final : UpdateIslandChoice {
        void updateChosen() override { ++update; }
        void laterChosen() override { ++later; }
        int update = 0, later = 0;
    } buttons;
    std::unique_ptr<UpdateIslandController> island;

    void start()
    {
        island =
            std::make_unique<UpdateIslandController>(UpdateIslandController::Deps{&screens, &panels, &clock, &ticker,
                                                                                  [this](UpdateIslandModel *, QSizeF) {
                                                                                      // Counting the views lets a test tell a rebuilt view
                                                                                      // from one that was left alone.
                                                                                      ++views;
                                                                                      return new QQuickItem;
                                                                                  },
                                                                                  &buttons});
    }
    // Valid only once a panel has been made, which start() alone does not do; state() checks for
    // that first.
    Platform::Sim::SimPanelRecord &panel() { return *panels.made.first(); }
    bool showing() { return island->visible(); }
    /// The state table's names, read off the model, the panel, the poll.
    std::string state()
    {
        // visible() turns false as soon as hiding begins, while the panel stays on screen until it
        // is ordered out; that gap is "hiding". The poll must run in both stages, and the
        // "without" names make a broken combination readable in a failure message.
        if (panels.made.isEmpty() || !panel().shown)
            return showing() ? "showing without a panel" : "hidden";
        if (showing())
            return ticker.running() ? "showing" : "showing without a poll";
        return ticker.running() ? "hiding" : "hiding without a poll";
    }
};

} // namespace

TEST_F(UpdateIslandControllerTest, ShowsLingersEightSecondsThenSlidesOutAndOrdersOut)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    EXPECT_TRUE(panels.made.isEmpty()) << "no panel before it is needed";
    EXPECT_EQ(state(), "hidden");

    island->set(feedRelease(5), false);
    EXPECT_EQ(state(), "showing");
    EXPECT_EQ(island->shownBuild(), 5);
    EXPECT_TRUE(panel().clickThrough) << "the pointer is elsewhere";

    // Stepping to 7999 ms and then 1 ms more pins the linger to exactly 8 s; 419 ms and 1 ms do
    // the same for the 420 ms slide-out.
    clock.advance(7999ms);
    EXPECT_EQ(state(), "showing");
    clock.advance(1ms);
    EXPECT_EQ(state(), "hiding");
    EXPECT_EQ(island->model()->text(), QStringLiteral("Velto 2.5.0 is ready")) << "the text leaves with the band";
    clock.advance(419ms);
    EXPECT_EQ(state(), "hiding");
    clock.advance(1ms);
    EXPECT_EQ(state(), "hidden");
    EXPECT_EQ(panels.made.size(), 1);
}

TEST_F(UpdateIslandControllerTest, AnotherBuildSwitchesTheTextAndRestartsTheLinger)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    island->set(feedRelease(5), false);
    clock.advance(5s);
    island->set(feedRelease(6, QStringLiteral("2.6.0")), false);
    EXPECT_EQ(island->model()->text(), QStringLiteral("Velto 2.6.0 is ready"));
    EXPECT_EQ(island->shownBuild(), 6);
    // If the first linger were still running it would have ended 8 s after the first show, which
    // is 3 s into this step.
    clock.advance(7s);
    EXPECT_EQ(state(), "showing") << "12 s after the first show, 7 s after the second";
    clock.advance(1s);
    EXPECT_EQ(state(), "hiding");
}

TEST_F(UpdateIslandControllerTest, AShowWithinTheOrderOutDelayKeepsThePanel)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    island->set(feedRelease(5), false);
    island->hide();
    EXPECT_EQ(state(), "hiding");
    // The order-out is due 420 ms after hide(). The new show comes at 200 ms, and the 300 ms below
    // carry the clock to 500 ms, past that point.
    clock.advance(200ms);
    island->set(std::nullopt, false);   // forgets build 5
    island->set(feedRelease(5), false); // so it may show again
    clock.advance(300ms);
    EXPECT_EQ(state(), "showing") << "the pending order-out found a release and did nothing";
    EXPECT_EQ(panel().shows, 1) << "the panel never left the screen";
}

TEST_F(UpdateIslandControllerTest, ThePointerOverTheBandAtTheMarkBuysOneMoreLingerOnly)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    island->set(feedRelease(5), false);
    screens.at = {800, 980}; // the band: 10 below the top, 54 high
    // Enough time for the poll to run and notice the pointer; nothing here calls pointerTick
    // directly.
    clock.advance(160ms);
    EXPECT_TRUE(island->model()->pointerInside());
    EXPECT_FALSE(panel().clickThrough) << "over the band the panel takes clicks";
    // 160 + 7840 ms is the 8 s mark, where the pointer over the band earns a second linger. That
    // one ends at 16 s and is not renewed.
    clock.advance(7840ms);
    EXPECT_EQ(state(), "showing");
    clock.advance(7999ms);
    EXPECT_EQ(state(), "showing");
    clock.advance(1ms);
    EXPECT_EQ(state(), "hiding") << "16 s: it goes though the pointer is still over it";
    clock.advance(420ms);
    EXPECT_EQ(state(), "hidden");
    // The scripted pointer has not moved, so both values are reset by the hiding itself and not by
    // the pointer leaving.
    EXPECT_TRUE(panel().clickThrough);
    EXPECT_FALSE(island->model()->pointerInside());
}

// The area is 472 wide around x = 800, so it starts at 564: 800 - 236 is inside and 800 - 237 is
// not. Its lower edge is at y = 940, where 941 is inside and 940 itself is outside.
TEST_F(UpdateIslandControllerTest, TheHitAreaSwitchesClickThroughOnlyOnAChange)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    island->set(feedRelease(5), false);
    // Showing the panel may already have written the flag, so only writes after this point are
    // counted.
    const int writes = panel().clickThroughWrites;
    struct Step {
        QPointF at;
        bool inside;
    } steps[] = {
        {{800, 500}, false},
        {{800, 990}, true},
        {{806, 990}, true},
        {{800 - 236, 990}, true},  // the left edge grown by 6
        {{800 - 237, 990}, false}, // outer parts of the band let clicks through
        // y up: the bottom edge (6 below the band) is outside, as AppKit's test has it.
        {{800, 1000 - 54 - 5}, true},
        {{800, 1000 - 54 - 6}, false},
    };
    int changes = 0;
    bool last = false;
    for (const Step &s : steps) {
        screens.at = s.at;
        // Called directly, so the clock stands still and the linger cannot end during the steps.
        island->pointerTick();
        EXPECT_EQ(island->model()->pointerInside(), s.inside) << s.at.x() << "," << s.at.y();
        EXPECT_EQ(panel().clickThrough, !s.inside);
        changes += s.inside != last;
        last = s.inside;
    }
    // The seven steps change sides four times, so exactly four writes are expected; a write on
    // every tick would give seven.
    EXPECT_EQ(panel().clickThroughWrites - writes, changes);
}

TEST_F(UpdateIslandControllerTest, PanelFrameBandAndHitArea)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    island->set(feedRelease(5), false);
    // The 680 wide panel is centred on the 1600 wide screen: 800 - 340 = 460. Panel frames count y
    // downwards from the top, whereas the hit area below counts it upwards, with the screen's top
    // at 1000.
    EXPECT_EQ(panel().frame, QRect(460, 0, 680, 100));
    // The band: 54 high, 10 below the panel's top, with the pill's corners.
    EXPECT_EQ(panel().surface, QRect(0, 10, 680, 54));
    EXPECT_EQ(panel().radius, 18);
    const QRectF hit = UpdateIslandController::hitArea(*island->geometry());
    // 460 plus 6 on each side; the height is 54 plus the same margins.
    EXPECT_NEAR(hit.width(), 472, 1e-9);
    EXPECT_NEAR(hit.height(), 66, 1e-9);
    EXPECT_DOUBLE_EQ(hit.top() + hit.height(), 1006) << "6 above the screen's top";
}

TEST_F(UpdateIslandControllerTest, HalvesRoundAwayFromZero)
{
    // The screen's centre at 800.5 puts the panel at 460.5: it goes to 461.
    screens.list = {Platform::IslandScreen{QRectF(0.5, 0, 1600, 1000), 1}};
    start();
    island->set(feedRelease(5), false);
    // Rounding halves to the even number, or cutting off the fraction, would give 460.
    EXPECT_EQ(panel().frame.x(), 461);
}

TEST_F(UpdateIslandControllerTest, PlacesOnTheHomeScreenAndDoesNoWindowWorkWhenNothingChanged)
{
    screens.list = {Screens::plain(1, 0), Screens::plain(2, 1600)};
    screens.main = 1;
    start();
    island->set(feedRelease(5), false);
    // The second screen starts at 1600, so its centre is at 2400, and half the panel's width is
    // taken off.
    EXPECT_EQ(panel().frame, QRect(2400 - 340, 0, 680, 100)) << "the main screen is home";
    const int made = views;
    screens.replace(screens.list);
    EXPECT_EQ(views, made) << "the same screens: nothing redone";

    // The home screen disappears, so the panel moves to the one that is left. It is the same
    // panel, with only its view made anew.
    screens.replace({Screens::plain(1, 0)});
    EXPECT_EQ(panel().frame, QRect(460, 0, 680, 100));
    EXPECT_EQ(views, made + 1) << "a fresh view over the same model";
    EXPECT_EQ(panels.made.size(), 1);

    // Hidden: a screen change still places (and may make) the panel.
    island->hide();
    clock.advance(420ms);
    screens.replace({Screens::plain(7, 100)});
    // The screen starts at 100, so its centre is at 900 and the panel's left edge at 900 - 340 =
    // 560.
    EXPECT_EQ(panel().frame, QRect(560, 0, 680, 100));
    EXPECT_FALSE(panel().shown);

    screens.replace({});
    island->set(feedRelease(6), false);
    EXPECT_EQ(panel().frame, QRect(560, 0, 680, 100)) << "no screen: the last frame stays";
}

// The steps run on one controller and each starts from what the last one left, so their order
// matters. A release is shown when it is not quiet and its build is higher than the remembered
// one. Only a show raises the remembered build, and only an empty offer clears it, which is why 6
// can show again after 7.
TEST_F(UpdateIslandControllerTest, ShownBuildRules)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    struct Step {
        const char *what;
        std::optional<qint64> build;
        bool quiet;
        bool showing;
        std::optional<qint64> shownBuild;
    } steps[] = {
        {"quiet with nothing up: nothing, nothing remembered", 5, true, false, std::nullopt},
        {"not quiet: shown", 5, false, true, 5},
        {"quiet: hides, still remembered", 5, true, false, 5},
        {"the same build: not again", 5, false, false, 5},
        {"another build", 6, false, true, 6},
        {"the same build while up: hides", 6, false, false, 6},
        {"an older build than the last announced: not news", 5, false, false, 6},
        {"a newer one while recording: quiet", 7, true, false, 6},
        {"the recording over: announced", 7, false, true, 7},
        {"nothing pending: forgotten", std::nullopt, false, false, std::nullopt},
        {"the same build may show again", 6, false, true, 6},
    };
    for (const Step &s : steps) {
        island->set(s.build ? std::optional(feedRelease(*s.build)) : std::nullopt, s.quiet);
        EXPECT_EQ(showing(), s.showing) << s.what;
        EXPECT_EQ(island->shownBuild(), s.shownBuild) << s.what;
    }
}

TEST_F(UpdateIslandControllerTest, HideWithNothingUpSchedulesNoOrderOut)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    island->set(feedRelease(5), false);
    // The 8000 ms linger plus the 420 ms slide-out.
    clock.advance(8420ms);
    ASSERT_EQ(state(), "hidden");
    island->set(std::nullopt, false);
    island->hide();
    // A show now must not be ordered out by a stray earlier order-out.
    island->set(feedRelease(5), false);
    // Long enough for a leftover 420 ms order-out to fire, but well short of the new 8 s linger.
    clock.advance(1s);
    EXPECT_EQ(state(), "showing");
}

TEST_F(UpdateIslandControllerTest, TheButtonsRunTheOwnersCallbacksAndTheControllerMayGoFirst)
{
    screens.list = {Screens::plain(1, 0)};
    start();
    // The model exists as soon as the controller does, so its buttons work before anything has
    // been shown.
    island->model()->later();
    island->model()->update();
    EXPECT_EQ(buttons.later, 1);
    EXPECT_EQ(buttons.update, 1);

    island->set(feedRelease(5), false);
    island->hide();
    island.reset(); // the linger and the order-out find it gone
    // Runs the clock past both the 8 s linger and the 420 ms order-out, which were pending when
    // the controller was destroyed. Their callbacks must not touch it, and its poll must have
    // stopped.
    clock.advance(20s);
    EXPECT_FALSE(ticker.running());
}
