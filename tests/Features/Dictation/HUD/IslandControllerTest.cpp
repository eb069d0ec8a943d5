#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/HUD/IslandController.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimFloatingPanels.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace std::chrono_literals;
using W = WidgetState;

namespace {

/// Screens as a test scripts them; y up, the first screen's top at 1000.
class ScriptedScreens final : public Platform::IslandScreens {
public:
    QList<Platform::IslandScreen> list;
    std::optional<int> main = 0;
    QPointF at{-5000, -5000};
    QList<Platform::IslandScreen> screens() const override { return list; }
    std::optional<int> mainIndex() const override { return list.isEmpty() ? std::nullopt : main; }
    QPointF pointer() const override { return at; }
    QRect windowRect(const QRectF &p) const override
    {
        return QRectF(p.x(), 1000 - (p.y() + p.height()), p.width(), p.height()).toAlignedRect();
    }
    void replace(QList<Platform::IslandScreen> screens)
    {
        list = std::move(screens);
        emit changed();
    }
};

Platform::IslandScreen plain(quint32 id, double x)
{
    return Platform::IslandScreen{QRectF(x, 0, 1600, 1000), id};
}

ListeningInfo live(QString text, std::optional<QString> command = std::nullopt)
{
    ListeningInfo info;
    info.app = AppInfo{QStringLiteral("Notes"), QStringLiteral("org.notes"), 3};
    info.liveText = std::move(text);
    info.level = 0.6;
    info.lastCommand = std::move(command);
    return info;
}

class IslandControllerTest : public ::testing::Test {
protected:
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimTicker ticker{clock};
    Platform::Sim::SimFloatingPanels panels;
    ScriptedScreens screens;
    std::unique_ptr<DictationWidget> widget;
    std::unique_ptr<IslandController> island;

    void start(std::function<QQuickItem *(IslandModel *, QSizeF)> makeView = {})
    {
        widget = std::make_unique<DictationWidget>(DictationWidget::Deps{&clock, nullptr, {}, {}});
        widget->lingerScale = 100; // the HUD stays put while the island is checked
        island = std::make_unique<IslandController>(IslandController::Deps{
            widget.get(), &screens, &panels, &clock, &ticker,
            IslandLayout([](const QString &t, const IslandFont &) { return 6.0 * t.size(); }), std::move(makeView)});
    }
    Platform::Sim::SimPanelRecord &panel() { return *panels.made.first(); }
    void tick() { clock.advance(50ms); }
};

} // namespace

TEST_F(IslandControllerTest, IdleIslandSitsOnTheHomeScreen)
{
    screens.list = {plain(1, 0), plain(2, 1600)};
    screens.main = 1;
    start();
    ASSERT_EQ(panels.made.size(), 1);
    EXPECT_TRUE(panel().clickThrough);
    // The main screen is home: 100 high, centred (x 2400), top at the top.
    EXPECT_EQ(panel().frame, QRect(2400 - 340, 0, 680, 100));
    EXPECT_EQ(island->model()->content().shape, IslandShape::sliver);
    // An idle island shows nothing: its panel is unmapped.
    EXPECT_FALSE(panel().shown);

    screens.replace({plain(1, 0)});
    EXPECT_EQ(panel().frame, QRect(800 - 340, 0, 680, 100));
    EXPECT_EQ(panels.made.size(), 1); // the same panel moves
    EXPECT_FALSE(panel().shown);
}

// Mapped only while it shows something: from the key going down to the
// island settling again, and for a notice; never at rest.
TEST_F(IslandControllerTest, OnAPlainScreenThePanelIsMappedOnlyWhileTheIslandIsOpen)
{
    screens.list = {plain(1, 0)};
    start();
    ASSERT_EQ(panels.made.size(), 1);
    EXPECT_FALSE(panel().shown) << "at rest";
    EXPECT_EQ(panel().shows, 0);
    struct Case {
        const char *name;
        WidgetState state;
        bool shown;
    };
    const Case cases[] = {
        {"key down", W::Armed{}, true},
        {"listening", W::Listening{live(QStringLiteral("hi"))}, true},
        {"cancelled", W::Cancelled{}, false},
        {"nothing heard", W::Empty{}, true},
        {"idle", W::Idle{}, false},
        {"an error notice", W::Error{QStringLiteral("No microphone"), std::nullopt}, true},
        {"idle again", W::Idle{}, false},
    };
    for (const Case &c : cases) {
        widget->set(c.state);
        EXPECT_EQ(panel().shown, c.shown) << c.name;
    }
    EXPECT_EQ(panels.made.size(), 1); // one panel, mapped and unmapped
}

// The island's view is made when its panel first shows, for the frame it
// shows in, and again only when that frame changes: at rest on a plain
// screen the app holds no view for it.
TEST_F(IslandControllerTest, TheViewIsMadeWhenThePanelFirstShowsAndAgainForANewFrame)
{
    screens.list = {plain(1, 0)};
    QList<QSizeF> made;
    start([&made](IslandModel *, QSizeF stage) -> QQuickItem * {
        made.append(stage);
        return nullptr;
    });
    EXPECT_TRUE(made.isEmpty()) << "at rest";
    widget->set(W::Armed{});
    EXPECT_EQ(made, QList<QSizeF>{QSizeF(680, 100)}) << "first shown";
    widget->set(W::Idle{});
    widget->set(W::Armed{});
    EXPECT_EQ(made.size(), 1) << "shown again in the same frame";
    screens.replace({plain(2, 400)});
    EXPECT_EQ(made, (QList<QSizeF>{QSizeF(680, 100), QSizeF(680, 100)})) << "moved while shown";
}

// Where it has to draw opaque, the panel is cut to the island: its surface
// is the island's frame inside the 680-wide panel, with the pill's corners.
TEST_F(IslandControllerTest, ThePanelsSurfaceIsTheIsland)
{
    screens.list = {plain(1, 0)};
    start();
    widget->set(W::Listening{live(QStringLiteral("hi"))});
    const QSizeF size = island->model()->islandSize();
    ASSERT_GT(size.width(), 0);
    EXPECT_EQ(panel().surface, QRectF(340 - size.width() / 2, 10, size.width(), size.height()).toAlignedRect());
    EXPECT_EQ(panel().radius, 20);
}

TEST_F(IslandControllerTest, OpenIslandFollowsThePointerThenStays)
{
    screens.list = {plain(1, 0), plain(2, 1600)};
    start();
    screens.at = {2000, 500};
    widget->set(W::Armed{});
    EXPECT_EQ(panel().frame.x(), 2400 - 340);
    screens.at = {100, 500};
    widget->set(W::Listening{live(QStringLiteral("hi"))});
    EXPECT_EQ(panel().frame.x(), 2400 - 340); // stays while open
    // Unplugging its display: the next render goes under the pointer.
    screens.replace({plain(1, 0)});
    EXPECT_EQ(panel().frame.x(), 800 - 340);
    screens.replace({plain(1, 0), plain(2, 1600)});
    screens.at = {2000, 500};
    widget->set(W::Cancelled{});
    EXPECT_EQ(panel().frame.x(), 800 - 340); // closed: home (the main screen)
}

// The pointer costs an X round trip a poll: polled only while the island can
// answer it (open, or a band still to clear), never for the life of the app.
TEST_F(IslandControllerTest, ThePointerIsPolledOnlyWhileTheIslandCanAnswerIt)
{
    screens.list = {plain(1, 0)};
    start();
    EXPECT_FALSE(island->polling()) << "an idle island";
    widget->set(W::Listening{live(QStringLiteral("hi"))});
    EXPECT_TRUE(island->polling()) << "open";
    widget->set(W::Idle{});
    tick();
    EXPECT_TRUE(Testing::waitUntil([&] { return !island->polling(); })) << "closed again";
}

TEST_F(IslandControllerTest, TheOpenIslandIsClickableAndTheRestLetsClicksThrough)
{
    screens.list = {plain(1, 0)};
    start();
    widget->set(W::Armed{});
    screens.at = {800, 980};
    tick();
    // The open island is clickable within 6 points; outside, clicks go through.
    EXPECT_TRUE(island->model()->pointerInside());
    EXPECT_FALSE(panel().clickThrough);
    const int writes = panel().clickThroughWrites;
    tick();
    EXPECT_EQ(panel().clickThroughWrites, writes); // written only on change
    screens.at = {800, 900};
    tick();
    EXPECT_FALSE(island->model()->pointerInside());
    EXPECT_TRUE(panel().clickThrough);
}

TEST_F(IslandControllerTest, CommandChipShowsForItsTime)
{
    screens.list = {plain(1, 0)};
    start();
    widget->set(W::Armed{});
    widget->set(W::Listening{live(QStringLiteral("a"), QStringLiteral("new line"))});
    const QString chip = QString(QChar(0x21A9)) + QStringLiteral(" new line");
    EXPECT_EQ(island->model()->content().chip, chip);
    clock.advance(1000ms);
    widget->set(W::Listening{live(QStringLiteral("ab"), QStringLiteral("new line"))}); // same: no restart
    clock.advance(500ms);
    EXPECT_EQ(island->model()->content().chip, QStringLiteral("EN"));
    widget->set(W::Listening{live(QStringLiteral("abc"), QStringLiteral("period"))});
    EXPECT_TRUE(island->showCommand());
    widget->set(W::Listening{live(QStringLiteral("abcd"))}); // no command: hidden at once
    EXPECT_FALSE(island->showCommand());
    EXPECT_EQ(island->model()->content().chip, QStringLiteral("EN"));
}

TEST_F(IslandControllerTest, ReceiptHold)
{
    screens.list = {plain(1, 0)};
    start();
    DoneInfo info;
    info.words = 2;
    info.undoUntil = clock.now().addSecs(5);
    widget->set(W::Done{info});
    EXPECT_EQ(island->receiptUntil(), clock.now().addSecs(5));
    EXPECT_EQ(island->model()->content().action->kind, IslandActionKind::undo);
    clock.advance(4990ms);
    EXPECT_EQ(island->model()->content().shape, IslandShape::open);
    clock.advance(40ms);
    EXPECT_EQ(island->model()->content().shape, IslandShape::sliver);

    info.undoUntil.reset();
    widget->set(W::Armed{});
    widget->set(W::Done{info});
    EXPECT_EQ(island->receiptUntil(), clock.now().addMSecs(1400));
    clock.advance(400ms);
    island->holdReceipt(5); // 1 s left: now 5 s from now
    EXPECT_EQ(island->receiptUntil(), clock.now().addSecs(5));
    island->holdReceipt(1); // shorter: unchanged
    EXPECT_EQ(island->receiptUntil(), clock.now().addSecs(5));
    clock.advance(5100ms);
    // A second done after the hold ended gets no new hold.
    widget->set(W::Done{info});
    EXPECT_EQ(island->model()->content().shape, IslandShape::sliver);
    widget->set(W::Empty{});
    island->holdReceipt(5);
    EXPECT_EQ(island->receiptUntil(), std::nullopt);
}

TEST_F(IslandControllerTest, LevelsAndButtonsReachTheHud)
{
    screens.list = {plain(1, 0)};
    start();
    widget->set(W::Armed{});
    EXPECT_EQ(island->model()->levels.bars, QList<double>(IslandLevels::count, 0.0));
    widget->set(W::Listening{live(QString())});
    EXPECT_EQ(island->model()->levels.live, 0.6);
    EXPECT_EQ(island->model()->level(), 0.6);
    widget->set(W::Finishing{});
    EXPECT_EQ(island->model()->levels.live, 0);
    EXPECT_EQ(island->model()->content().text, QString()); // no live words this session

    QStringList ran;
    widget->onUndo = [&] { ran << QStringLiteral("undo"); };
    widget->onStopHandsFree = [&] { ran << QStringLiteral("stop"); };
    widget->onOpenAccessibility = [&] { ran << QStringLiteral("settings"); };
    widget->onCancel = [&] { ran << QStringLiteral("cancel"); };
    widget->onAskAgain = [&] { ran << QStringLiteral("ask again"); };
    island->model()->perform(QStringLiteral("undo"));
    island->model()->perform(QStringLiteral("stop"));
    island->model()->perform(QStringLiteral("openSettings"));
    island->model()->perform(QStringLiteral("copy")); // no callback set: nothing
    island->model()->perform(QStringLiteral("askAgain"));
    island->model()->cancel();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("undo"), QStringLiteral("stop"), QStringLiteral("settings"),
                                QStringLiteral("ask again"), QStringLiteral("cancel")}));
    widget.reset();
    island->model()->cancel(); // the HUD is gone: nothing
}
