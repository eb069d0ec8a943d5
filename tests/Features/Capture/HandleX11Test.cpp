// The edge panel on a real X server (a private Xvfb): the window's
// properties and place, and Super+Shift+M typed through XTest into another
// client's window. Its own main starts the display before the application.

#include "HandleFixture.h"
#include "XcbProperties.h"
#include "XvfbTestMain.h"

#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Windows/EdgePanel.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace Velto;
using namespace Velto::Testing;

namespace {

XvfbDisplay *display = nullptr;

constexpr quint32 xkSuperL = 0xffeb;
constexpr quint32 xkShiftL = 0xffe1;
constexpr quint32 xkM = 0x006d;

class HandleX11Test : public HandleFixture {
protected:
    void SetUp() override
    {
        if (!display || !display->ok() || QGuiApplication::platformName() != QLatin1String("xcb"))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    }
};

// A panel window made to draw nothing, as the app's would be without content.
TEST_F(HandleX11Test, ThePanelFloatsOnEveryDesktopWithoutFocusFlushRight)
{
    Platform::WindowEdgePanels real([](Platform::EdgeWindow &) {});
    Platform::QtScreenSource qtScreens;
    handle()->setDeps({&real, &qtScreens, &clock});
    store->setUnfolded(false);
    handle()->show();
    auto *window = qobject_cast<Platform::EdgeWindow *>(QGuiApplication::topLevelWindows().value(0));
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *edge = qobject_cast<Platform::EdgeWindow *>(w))
            window = edge;
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));

    auto *c = xcb_connect(display->name().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const auto id = xcb_window_t(window->winId());
    const auto states = property32(c, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
    EXPECT_TRUE(states.contains(atom(c, "_NET_WM_STATE_ABOVE")));
    EXPECT_TRUE(states.contains(atom(c, "_NET_WM_STATE_STICKY")));
    EXPECT_TRUE(states.contains(atom(c, "_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_EQ(property32(c, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL), QList<quint32>{0xFFFFFFFF});
    // WM_HINTS: flags, then input; the input hint is set and false.
    const auto hints = property32(c, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2);
    EXPECT_TRUE(hints[0] & 1);
    EXPECT_EQ(hints[1], 0u);
    EXPECT_FALSE(window->keyboardTaken());

    // Where the server has it: flush with the right edge, centred.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto *geo = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, screen->root, 0, 0), nullptr);
    ASSERT_TRUE(geo);
    const QRect virtualScreen = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(geo->dst_x + 40, virtualScreen.right() + 1);
    EXPECT_EQ(geo->dst_y, virtualScreen.height() / 2 - 66);
    std::free(geo);
    xcb_disconnect(c);

    // Unfolding moves the window over 0.24 s to the column's place.
    store->setUnfolded(true);
    const QRect column(virtualScreen.right() + 1 - 342, 34, 330, virtualScreen.height() - 46);
    EXPECT_NE(window->geometry(), column);
    EXPECT_TRUE(waitUntil([&] { return window->geometry() == column; }));

    // A click into the note field takes the keyboard.
    window->takeKeyboard();
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    handle()->hide();
}

TEST_F(HandleX11Test, SuperShiftMInAnotherWindowMarksAMomentAndStillReachesIt)
{
    XClient other(display->name());
    if (!other.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
    ASSERT_TRUE(other.focusWindow());
    Platform::Keys::PostedKeys posted(clock);
    Platform::Keys::X11KeySource keys(posted, {display->name()});
    ASSERT_TRUE(keys.globalKeysAllowed());
    handle()->setDeps({&panels, &screens, &clock, &local, &keys});
    start();
    ASSERT_TRUE(handle()->globalMonitor());
    const qsizetype before = store->typed().size();

    other.key(xkSuperL, true);
    other.key(xkShiftL, true);
    other.key(xkM, true);
    other.key(xkM, false);
    other.key(xkShiftL, false);
    other.key(xkSuperL, false);
    EXPECT_TRUE(waitUntil([&] { return store->typed().size() == before + 1; }));
    EXPECT_EQ(store->typed().value(before).text, QStringLiteral("Moment marked"));
    EXPECT_TRUE(waitUntil([&] { return other.windowPresses().contains(xkM); }));
    stop();
    handle()->setDeps({});
}

} // namespace

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QGuiApplication>(argc, argv, &display);
}
