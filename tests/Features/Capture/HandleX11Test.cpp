// The edge panel on a real X server (a private Xvfb): the window's
// properties and place, and Super+Shift+M typed through XTest into another
// client's window. Its own main starts the display before the application.

#include "HandleFixture.h"
#include "XcbProperties.h"
#include "XvfbTestMain.h"

#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Windows/EdgePanel.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QRasterWindow>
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
constexpr quint32 xkL = 0x006c;
constexpr quint32 xkX = 0x0078;

/// A window of this application that has the keyboard, as the main window
/// has when the user types there; it keeps the keys that reach it.
class FocusedWindow : public QRasterWindow {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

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
    Platform::WindowEdgePanels real([](Platform::EdgeWindow &w) { w.setFramedOnlyWithKeyboard(true); });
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
    const auto unmanaged = [&] {
        auto *reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
        const bool bypass = reply && reply->override_redirect;
        std::free(reply);
        return bypass;
    };
    EXPECT_TRUE(unmanaged()) << "no window manager frames it at rest";

    // Where the server has it: flush with the right edge, centred.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto *geo = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, screen->root, 0, 0), nullptr);
    ASSERT_TRUE(geo);
    const QRect virtualScreen = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(geo->dst_x + 40, virtualScreen.right() + 1);
    EXPECT_EQ(geo->dst_y, virtualScreen.height() / 2 - 66);
    std::free(geo);

    // Unfolding moves the window over 0.24 s to the column's place.
    store->setUnfolded(true);
    const QRect column(virtualScreen.right() + 1 - 342, 34, 330, virtualScreen.height() - 46);
    EXPECT_NE(window->geometry(), column);
    EXPECT_TRUE(waitUntil([&] { return window->geometry() == column; }));

    // A click into the note field takes the keyboard: the window may be
    // framed now, and stays where it was.
    window->takeKeyboard();
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(waitUntil([&] { return !unmanaged() && window->isVisible() && window->isActive(); }));
    EXPECT_EQ(window->geometry(), column);
    handle()->hide();
    xcb_disconnect(c);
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

// Typed into this application's own focused window, a key reaches both the
// window (the local watch) and the system-wide watch. Each press acts once:
// Super+Shift+L folds the column and it stays folded; Super+Shift+M held
// long enough to repeat marks one moment.
TEST_F(HandleX11Test, InThisAppsWindowEachPressActsOnceAndRepeatsDoNothing)
{
    XClient typist(display->name());
    if (!typist.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
    FocusedWindow window;
    window.resize(200, 120);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed() && QGuiApplication::focusWindow() == &window; }));
    Platform::Keys::PostedKeys posted(clock);
    Platform::Keys::X11KeySource keys(posted, {display->name()});
    ASSERT_TRUE(keys.globalKeysAllowed());
    Platform::Keys::QtLocalKeyMonitor localKeys;
    handle()->setDeps({&panels, &screens, &clock, &localKeys, &keys});
    start();
    ASSERT_TRUE(handle()->globalMonitor());
    ASSERT_TRUE(store->unfolded());
    const qsizetype before = store->typed().size();

    // Each burst ends with a plain key: once the window has it, the local
    // watch has seen everything before it.
    auto settle = [&](int xs) { return waitUntil([&] { return window.keys.count(Qt::Key_X) == xs; }); };
    typist.key(xkSuperL, true);
    typist.key(xkShiftL, true);
    typist.key(xkL, true);
    typist.key(xkL, false);
    typist.key(xkShiftL, false);
    typist.key(xkSuperL, false);
    typist.key(xkX, true);
    typist.key(xkX, false);
    ASSERT_TRUE(settle(1));
    EXPECT_TRUE(waitUntil([&] { return !store->unfolded(); })) << "Super+Shift+L folds the column";

    // M pressed, repeated by the server while held, then released.
    typist.key(xkSuperL, true);
    typist.key(xkShiftL, true);
    typist.key(xkM, true);
    typist.key(xkM, true);
    typist.key(xkM, true);
    typist.key(xkM, false);
    typist.key(xkShiftL, false);
    typist.key(xkSuperL, false);
    typist.key(xkX, true);
    typist.key(xkX, false);
    ASSERT_TRUE(settle(2));
    EXPECT_TRUE(waitUntil([&] { return store->typed().size() >= before + 1; }));
    // The system-wide watch acts a turn later; a last plain key through it
    // is past every event above.
    bool seenLast = false;
    auto tap = keys.createTap([&](const Platform::Keys::RawKeyEvent &event) {
        if (event.type == Platform::Keys::EventType::KeyDown && event.key == Platform::Keys::Key::other
            && event.nativeCode == typist.keycode(xkX))
            seenLast = true;
        return true;
    });
    typist.key(xkX, true);
    typist.key(xkX, false);
    ASSERT_TRUE(waitUntil([&] { return seenLast && window.keys.count(Qt::Key_X) == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(store->typed().size(), before + 1) << "one press, one moment";
    EXPECT_FALSE(store->unfolded()) << "folded once, not folded and unfolded";
    EXPECT_FALSE(window.keys.contains(Qt::Key_M)) << "the shortcut is kept from the window";
    EXPECT_FALSE(window.keys.contains(Qt::Key_L));
    stop();
    handle()->setDeps({});
}

} // namespace

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QGuiApplication>(argc, argv, &display);
}
