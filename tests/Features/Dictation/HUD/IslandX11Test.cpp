// The real island panel on a private X server (Xvfb): unmapped at rest, so a
// click reaches the window below; open, it sits centred at the top of the
// work area and takes a click on its cancel button, without taking the
// keyboard focus from the window the user types in.

#include "Platform/Screen/X11OtherApp.h"
#include "Platform/Screen/X11TestMain.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/HUD/IslandController.h"
#include "Features/Dictation/HUD/IslandViews.h"
#include "Platform/Clock.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Windows/FloatingPanel.h"
#include "Support/Animations.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "Support/X11Desk.h"
#include "Platform/Sim/SimCompositing.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

using namespace Velto;

namespace {

/// The island as the app makes it, over this display's screens, with
/// `look` for its panel.
struct IslandRig {
    explicit IslandRig(Platform::FloatingLook look = {}) : panels({}, look) { Testing::prepareEngine(engine); }
    QQmlEngine engine;
    Platform::SystemClock clock;
    Platform::QtScreenSource source;
    Platform::QtIslandScreens screens{source};
    Platform::WindowPanels panels;
    Platform::QtTicker ticker;
    DictationWidget widget;
    IslandViews views{&engine};
    IslandController island{{&widget, &screens, &panels, &clock, &ticker, IslandLayout(),
                             [this](IslandModel *model, QSizeF stage) { return views.make(model, stage); }}};
};

/// The private display with another application's window across the top
/// of the screen, under where the island shows.
class IslandOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto &setup = Testing::x11Setup();
        if (setup.display.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private X server: " + setup.failure.toStdString());
        display = setup.display;
        otherApp = std::make_unique<Testing::X11OtherApp>(display);
        ASSERT_TRUE(otherApp->ok());
        ASSERT_TRUE(otherApp->open(screen.width(), 300));
    }
    QByteArray display;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::unique_ptr<Testing::X11OtherApp> otherApp;
};

} // namespace

TEST_F(IslandOnX11, UnmappedAtRestCentredAtTheTopWhileOpenAndTakesTheCancelClickWithoutTheFocus)
{
    Testing::X11OtherApp &other = *otherApp;

    IslandRig rig;
    DictationWidget &widget = rig.widget;
    IslandController &island = rig.island;
    int cancels = 0;
    widget.onCancel = [&] { ++cancels; };

    const auto islandWindow = [] {
        QQuickWindow *window = nullptr;
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(w);
            if (quick && quick->findChild<QQuickItem *>(QStringLiteral("IslandStage")))
                window = quick;
        }
        return window;
    };

    // At rest the island shows nothing: its panel is made but not mapped,
    // its view waits for its first showing, and a click at the top reaches
    // the window below.
    Platform::FloatingPanel *panel = island.panel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isShown());
    EXPECT_FALSE(islandWindow());
    other.click(QPoint(screen.width() / 2, 30));
    EXPECT_TRUE(Testing::waitUntil([&] { return other.clicks() == 1; }));

    // Open: mapped, centred at the top of the work area, 680 wide.
    ListeningInfo info;
    info.liveText = QStringLiteral("so the plan is");
    info.language = QStringLiteral("English");
    widget.set(WidgetState::Listening{info});
    ASSERT_EQ(island.model()->shapeName(), QStringLiteral("open"));
    QQuickWindow *window = islandWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(Testing::waitUntil([&] { return window->isExposed(); }));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect expected(work.x() + (work.width() - 680) / 2, work.y(), 680, 100);
    EXPECT_EQ(panel->frame(), expected);
    EXPECT_TRUE(Testing::waitUntil([&] { return other.placeOf(window->winId()) == expected; }))
        << "placed at " << other.placeOf(window->winId()).x() << "," << other.placeOf(window->winId()).y();
    EXPECT_FALSE(panel->acceptsFocus());

    // Hovered: the cancel button takes the click.
    auto *cross = window->findChild<QQuickItem *>(QStringLiteral("islandCancel"));
    ASSERT_TRUE(cross);
    ASSERT_TRUE(Testing::waitUntil([&] { return cross->width() > 0 && cross->isVisible(); }));
    // The pointer comes onto the island; once it has grown and the cross
    // has faded in, the cross is clicked where it now sits.
    other.move(QPoint(screen.width() / 2, 10 + int(island.model()->islandSize().height() / 2)));
    // The X server takes the panel's new input shape and the test's click
    // from two connections, in either order: the click waits until the
    // server says the panel takes clicks.
    ASSERT_TRUE(Testing::waitUntil([&] {
        return island.model()->pointerInside() && !panel->clickThrough() && other.takesClicks(window->winId());
    }));
    ASSERT_TRUE(Testing::waitForAnimations(window));
    ASSERT_EQ(cross->opacity(), 1.0);
    const QPoint target = cross->mapToGlobal(QPointF(cross->width() / 2, cross->height() / 2)).toPoint();
    other.move(target);
    other.click(target);
    EXPECT_TRUE(Testing::waitUntil([&] { return cancels == 1; }));
    EXPECT_EQ(other.clicks(), 1) << "the click went to the island, not through it";
    EXPECT_TRUE(other.hasFocus()) << "the island took the keyboard focus";
}

// Drawn opaque (as without a compositor: the window cut to the island's
// shape), the two-line island of a dictation still finishing on this
// computer shows what is beneath right under it and beside it: nothing of
// its window but the island itself.
TEST_F(IslandOnX11, OpaqueTheFinishingIslandLeavesNoBandAroundIt)
{
    Testing::X11Desk desk(display);
    ASSERT_TRUE(desk.ok());

    Platform::Sim::SimCompositing noCompositor(false);
    IslandRig rig(Platform::FloatingLook{&noCompositor, Qt::black});
    DictationWidget &widget = rig.widget;
    IslandController &island = rig.island;

    ListeningInfo info;
    // A long stretch first: the island had grown taller before it finishes.
    QStringList said;
    for (int i = 0; i < 6; ++i)
        said << QStringLiteral("Most people found the import button without any help, but a few missed it.");
    info.liveText = said.join(u' ');
    info.language = QStringLiteral("English");
    widget.set(WidgetState::Listening{info});
    ASSERT_TRUE(Testing::waitUntil([&] {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->isExposed() && qobject_cast<QQuickWindow *>(w)
                && static_cast<QQuickWindow *>(w)->findChild<QQuickItem *>(QStringLiteral("IslandStage")))
                return Testing::waitForAnimations(static_cast<QQuickWindow *>(w));
        return false;
    }));
    widget.set(WidgetState::Finishing{AppInfo{}, 0, 1});
    ASSERT_EQ(island.model()->shapeName(), QStringLiteral("open"));
    QQuickWindow *window = nullptr;
    ASSERT_TRUE(Testing::waitUntil([&] {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (auto *quick = qobject_cast<QQuickWindow *>(w);
                quick && quick->isExposed() && quick->findChild<QQuickItem *>(QStringLiteral("IslandStage")))
                window = quick;
        return window != nullptr;
    }));
    ASSERT_TRUE(Testing::waitForAnimations(window));
    auto *floating = qobject_cast<Platform::FloatingWindow *>(window);
    ASSERT_TRUE(floating && floating->opaque());
    ASSERT_GT(island.model()->islandSize().height(), 40) << "the detail line is not shown";
    auto *body = window->findChild<QQuickItem *>(QStringLiteral("islandBody"));
    ASSERT_TRUE(body);
    const QRect drawn = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()))
                            .toAlignedRect()
                            .translated(window->position());
    const auto white = [&](QPoint at) {
        bool is = false;
        Testing::waitUntil(
            [&] {
                const QColor c = desk.pixel(at.x(), at.y());
                is = c.isValid() && c.red() > 240 && c.green() > 240 && c.blue() > 240;
                return is;
            },
            std::chrono::seconds(3));
        return is;
    };
    // Inside, the island; just under it and just beside it, the window below.
    EXPECT_FALSE(white(drawn.center()));
    for (const QPoint at :
         {QPoint(drawn.center().x(), drawn.bottom() + 4), QPoint(drawn.center().x(), drawn.bottom() + 20),
          QPoint(drawn.left() - 4, drawn.center().y()), QPoint(drawn.right() + 4, drawn.center().y())})
        EXPECT_TRUE(white(at)) << "a band at " << at.x() << "," << at.y() << " beside the island at " << drawn.x()
                               << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
}
