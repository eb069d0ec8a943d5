// The real update island on a private X server (Xvfb) with a compositor: its
// panel sits at the top centre of the screen, lets a click outside the band
// through to the window below, takes one on "Update" without the keyboard
// focus, and goes away at the end of its linger.

#include "Platform/Screen/X11OtherApp.h"
#include "Platform/Screen/X11TestMain.h"

#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateIslandModel.h"
#include "Features/Update/UpdateIslandViews.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Windows/FloatingPanel.h"
#include "Support/Animations.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

QQuickWindow *islandWindow()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(w);
            quick && quick->findChild<QQuickItem *>(QStringLiteral("updateIsland")))
            return quick;
    return nullptr;
}

} // namespace

TEST(UpdateIslandOnX11, SitsAtTheTopCentrePassesClicksOutsideItsBandTakesUpdateAndHidesAfterItsLinger)
{
    const auto &setup = Testing::x11Setup();
    if (setup.display.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private X server: " + setup.failure.toStdString());
    Testing::X11OtherApp other(setup.display);
    ASSERT_TRUE(other.ok());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(other.open(screen.width(), 300));

    QQmlEngine engine;
    Testing::prepareEngine(engine);
    Platform::Sim::FakeClock clock;
    Platform::QtScreenSource source;
    Platform::QtIslandScreens screens(source);
    Platform::WindowPanels panels;
    Platform::QtTicker ticker;
    UpdateIslandViews views(&engine);
    struct Buttons final : UpdateIslandChoice {
        void updateChosen() override { ++updates; }
        void laterChosen() override {}
        int updates = 0;
    } buttons;
    const int &updates = buttons.updates;
    UpdateIslandController island({&screens, &panels, &clock, &ticker,
                                   [&views](UpdateIslandModel *model, QSizeF size) { return views.make(model, size); },
                                   &buttons});

    UpdateFeed::Release release;
    release.version = QStringLiteral("0.3.0");
    release.build = 3;
    island.set(release, false);
    ASSERT_TRUE(island.visible());
    Platform::FloatingPanel *panel = island.panel();
    ASSERT_TRUE(panel);
    QQuickWindow *window = islandWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(Testing::waitUntil([&] { return window->isExposed() && other.viewable(window->winId()); }));

    // Top centre: 680 wide, its top on the screen's top edge; it never
    // takes the focus.
    const QRect expected((screen.width() - 680) / 2, 0, 680, 100);
    EXPECT_EQ(panel->frame(), expected);
    EXPECT_TRUE(Testing::waitUntil([&] { return other.placeOf(window->winId()) == expected; }))
        << "placed at " << other.placeOf(window->winId()).x() << "," << other.placeOf(window->winId()).y();
    EXPECT_FALSE(panel->acceptsFocus());
    ASSERT_TRUE(Testing::waitForAnimations(window));

    // Over the panel but beside the band: the click reaches the window below.
    const QPoint beside(expected.left() + 40, 30);
    other.click(beside);
    EXPECT_TRUE(Testing::waitUntil([&] { return other.clicks() == 1; }))
        << "the panel swallowed a click beside its band";
    EXPECT_FALSE(island.model()->pointerInside());

    // On "Update": the band takes the click, and the focus stays below.
    auto *update = window->findChild<QQuickItem *>(QStringLiteral("updateIslandUpdate"));
    ASSERT_TRUE(update);
    const QPoint target = update->mapToGlobal(QPointF(update->width() / 2, update->height() / 2)).toPoint();
    other.move(target);
    // The X server takes the panel's new input shape and the test's click
    // from two connections, in either order: the click waits until the
    // server says the panel takes clicks.
    ASSERT_TRUE(Testing::waitUntil([&] {
        return island.model()->pointerInside() && !panel->clickThrough() && other.takesClicks(window->winId());
    }));
    other.click(target);
    EXPECT_TRUE(Testing::waitUntil([&] { return updates == 1; }));
    EXPECT_EQ(other.clicks(), 1) << "the click went through the band";
    EXPECT_TRUE(other.hasFocus()) << "the island took the keyboard focus";

    // The pointer leaves; at the end of the linger the band hides and then
    // the panel goes, letting every click through again.
    other.move(QPoint(screen.width() / 2, screen.height() - 10));
    ASSERT_TRUE(Testing::waitUntil([&] { return !island.model()->pointerInside() && panel->clickThrough(); }));
    clock.advance(UpdateIslandController::linger - 1ms);
    EXPECT_TRUE(island.visible());
    clock.advance(1ms);
    EXPECT_FALSE(island.visible());
    clock.advance(UpdateIslandController::orderOutAfter);
    EXPECT_TRUE(Testing::waitUntil([&] { return !panel->isShown() && !other.viewable(window->winId()); }));
    EXPECT_FALSE(island.polling());
    other.click(QPoint(screen.width() / 2, 30));
    EXPECT_TRUE(Testing::waitUntil([&] { return other.clicks() == 2; }));
}
