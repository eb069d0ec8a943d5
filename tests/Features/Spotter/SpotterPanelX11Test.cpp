// Spotter's panel and global shortcuts on a real X server (a private Xvfb):
// the window's hints read back over xcb, the focus it leaves and takes, and
// the shortcuts typed through XTest by another client. Its own main starts
// the display before the application.

#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Keys/HotKeys.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Platform/Windows/EdgePanel.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "XcbProperties.h"
#include "XvfbTestMain.h"

#include "CueAccess.h"
#include "StandinServer.h"

#include <QtGui/QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

XvfbDisplay *display = nullptr;

constexpr quint32 xkSuperL = 0xffeb, xkShiftL = 0xffe1, xkBackslash = 0x5c, xkK = 0x6b, xkLeft = 0xff51,
                  xkEscape = 0xff1b;
constexpr unsigned int mod4 = 1u << 6, shiftMask = 1u << 0;

class SpotterPanelX11Test : public ::testing::Test {
protected:
    SpotterPanelX11Test() : settings(&defaults, &autostart), panels([](Platform::EdgeWindow &) {}) {}

    void SetUp() override
    {
        if (!display || !display->ok() || QGuiApplication::platformName() != QLatin1String("xcb"))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        other = std::make_unique<XClient>(display->name());
        if (!other->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
        ASSERT_NE(server.start(), 0);
        Standin::installCueAccess(server, Standin::bearerOwner("t", QStringLiteral("usr_ada")));
        settings.setSpotterOn(true);
        c = xcb_connect(display->name().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
    }
    void TearDown() override
    {
        spotter.reset();
        hotKeys.reset();
        if (c)
            xcb_disconnect(c);
    }

    // The app as it starts: the key map read from the defaults, the hot keys
    // on the display, armed by the stand-in's access answer.
    void start()
    {
        spotter = std::make_unique<SpotterController>(&settings, &capture,
                                                      APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                                                []() -> QCoro::Task<std::optional<QString>> {
                                                                    co_return QStringLiteral("t");
                                                                }),
                                                      &defaults);
        hotKeys = keys.createHotKeys();
        ASSERT_TRUE(hotKeys);
        SpotterController::Deps deps;
        deps.panels = &panels;
        deps.screens = &screens;
        deps.anchorStore = &standard;
        deps.hotKeys = hotKeys.get();
        deps.localKeys = &localKeys;
        spotter->setDeps(deps);
        Testing::runTask(spotter->signedIn());
        ASSERT_TRUE(spotter->armed());
    }

    Platform::EdgeWindow *window() const
    {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (auto *edge = qobject_cast<Platform::EdgeWindow *>(w))
                return edge;
        return nullptr;
    }

    void chord(QList<quint32> held)
    {
        for (quint32 k : held)
            other->key(k, true);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            other->key(*it, false);
    }

    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::Keys::PostedKeys posted{clock};
    Platform::Keys::X11KeySource keys{posted, {display ? display->name() : QByteArray()}};
    Platform::QtScreenSource screens;
    Platform::UserDefaults defaults;
    Platform::UserDefaults standard;
    Platform::Sim::SimAutostart autostart;
    Settings settings;
    CaptureStore capture;
    Platform::WindowEdgePanels panels;
    Platform::Keys::QtLocalKeyMonitor localKeys;
    std::unique_ptr<XClient> other;
    std::unique_ptr<Platform::Keys::HotKeys> hotKeys;
    std::unique_ptr<SpotterController> spotter;
    xcb_connection_t *c = nullptr;
};

TEST_F(SpotterPanelX11Test, ThePanelFloatsOnEveryDesktopAndTakesTheFocusOnlyWhenAsked)
{
    ASSERT_TRUE(other->focusWindow());
    const xcb_window_t fixture = inputFocus(c);
    ASSERT_NE(fixture, xcb_window_t(XCB_WINDOW_NONE));
    start();
    spotter->show();
    Platform::EdgeWindow *panel = window();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return panel->isExposed(); }));

    const auto id = xcb_window_t(panel->winId());
    const auto states = property32(c, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
    for (const char *state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR"})
        EXPECT_TRUE(states.contains(atom(c, state))) << state;
    EXPECT_EQ(property32(c, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL), QList<quint32>{0xFFFFFFFF});
    const auto types = property32(c, id, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    ASSERT_FALSE(types.isEmpty());
    EXPECT_NE(types.first(), atom(c, "_NET_WM_WINDOW_TYPE_NORMAL"));
    const auto hints = property32(c, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2);
    EXPECT_TRUE((hints[0] & 1) && hints[1] == 0u); // the input hint: no focus
    EXPECT_EQ(inputFocus(c), fixture);             // shown, and the user still types where they did

    spotter->makeKey();
    EXPECT_TRUE(waitUntil([&] { return inputFocus(c) == id; }));

    // Its own keys, typed on the real keyboard: Super+Left moves it a step.
    const int x = panel->geometry().x();
    chord({xkSuperL, xkLeft});
    EXPECT_TRUE(waitUntil([&] { return panel->geometry().x() == x - 80; }));
    spotter->hide();
}

TEST_F(SpotterPanelX11Test, APanelReportsEveryChangeOfItsFrameTheSizeAloneToo)
{
    // Whoever keeps the panel's place by its bottom centre needs the size:
    // the last step of a move may change the width alone.
    const std::unique_ptr<Platform::EdgePanel> panel = panels.make();
    QRect reported;
    int reports = 0;
    panel->setMoved([&](const QRect &frame) {
        reported = frame;
        ++reports;
    });
    panel->setFrame(QRect(200, 300, 400, 120), false);
    panel->showFront();
    ASSERT_TRUE(waitUntil([&] { return window() && window()->isExposed(); }));
    ASSERT_TRUE(waitUntil([&] { return reported == QRect(200, 300, 400, 120); }));

    // One report for each change, whatever of the frame it changed (the
    // place is written to the defaults file each time).
    for (const QRect &frame :
         {QRect(200, 300, 401, 120), QRect(200, 300, 401, 150), QRect(160, 300, 401, 150), QRect(150, 290, 380, 140)}) {
        reports = 0;
        panel->setFrame(frame, false);
        EXPECT_TRUE(waitUntil([&] { return reported == frame; }))
            << "last reported " << reported.x() << "," << reported.y() << " " << reported.width() << "x"
            << reported.height();
        EXPECT_EQ(reports, 1);
    }
}

TEST_F(SpotterPanelX11Test, SuperBackslashFromAnotherClientTogglesThePanel)
{
    // Another client holds Spotter's listen combination: it is left out and
    // nothing else suffers.
    ASSERT_TRUE(other->grabOnRoot(xkBackslash, mod4 | shiftMask));
    start();
    chord({xkSuperL, xkBackslash});
    ASSERT_TRUE(waitUntil([&] { return spotter->visible(); }));
    Platform::EdgeWindow *panel = window();
    ASSERT_TRUE(panel && waitUntil([&] { return panel->isExposed(); }));
    EXPECT_TRUE(waitUntil([&] { return inputFocus(c) == xcb_window_t(panel->winId()); })); // summoned: it takes keys
    chord({xkSuperL, xkShiftL, xkBackslash});
    chord({xkSuperL, xkBackslash});
    EXPECT_TRUE(waitUntil([&] { return !spotter->visible(); }));
}

TEST_F(SpotterPanelX11Test, AStoredCombinationIsTheOneHeldAtTheNextStart)
{
    {
        SpotterKeyMap map(&defaults);
        map.set(SpotterAction::toggle, {40, SpotterShortcut::super, QStringLiteral("K")});
    }
    start();
    EXPECT_EQ(spotter->label(SpotterAction::toggle), QStringLiteral("Super+K"));
    int changes = 0;
    QObject::connect(spotter.get(), &SpotterController::visibleChanged, [&] { ++changes; });
    // Each time one of the two combinations is free and the other toggles:
    // one change, and none after it.
    const auto onlyOneToggles = [&](quint32 free, quint32 held) {
        changes = 0;
        chord({xkSuperL, free});
        chord({xkSuperL, held});
        EXPECT_TRUE(waitUntil([&] { return changes == 1; }));
        EXPECT_FALSE(waitUntil([&] { return changes > 1; }, std::chrono::milliseconds(300)));
        spotter->hide();
    };
    onlyOneToggles(xkBackslash, xkK);
    spotter->resetKeys();
    onlyOneToggles(xkK, xkBackslash);
}

// Escape typed on the real keyboard closes the card, then hides the panel:
// nothing of it stays mapped, the 440x52 bar included, however fast the
// presses follow each other.
TEST_F(SpotterPanelX11Test, EscapeLeavesNothingMapped)
{
    start();
    const auto viewable = [&](Platform::EdgeWindow *panel) {
        auto *reply =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(panel->winId())), nullptr);
        const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return mapped;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        chord({xkSuperL, xkBackslash});
        ASSERT_TRUE(waitUntil([&] { return spotter->visible(); }));
        Platform::EdgeWindow *panel = window();
        ASSERT_TRUE(panel && waitUntil([&] { return viewable(panel); }));
        ASSERT_TRUE(waitUntil([&] { return inputFocus(c) == xcb_window_t(panel->winId()); }));
        if (round > 0) {
            spotter->open(true);
            ASSERT_TRUE(spotter->expanded());
        }
        // One press for the bar, two for the card, as quickly as keys come.
        for (int press = 0; press < (round > 0 ? 2 : 1); ++press) {
            other->key(xkEscape, true);
            other->key(xkEscape, false);
            if (round == 1) {
                ASSERT_TRUE(waitUntil([&] { return press == 0 ? !spotter->expanded() : !spotter->visible(); }));
            }
        }
        EXPECT_TRUE(waitUntil([&] { return !spotter->visible(); }));
        EXPECT_TRUE(waitUntil([&] { return !viewable(panel); }));
        EXPECT_FALSE(waitUntil([&] { return viewable(panel); }, std::chrono::milliseconds(400)))
            << "the panel came back after it was hidden";
    }
}

TEST_F(SpotterPanelX11Test, ClosedByTheWindowManagerThePanelIsHiddenAsByVelto)
{
    start();
    spotter->show();
    Platform::EdgeWindow *panel = window();
    ASSERT_TRUE(panel && waitUntil([&] { return panel->isExposed(); }));
    // What the frame's close button (or Alt+F4) sends: WM_DELETE_WINDOW.
    const auto atom = [&](const char *name) {
        auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return out;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(panel->winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    ASSERT_TRUE(waitUntil([&] { return !spotter->visible(); }));
    EXPECT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    // Shown again, it is the same panel, on the screen.
    spotter->show();
    EXPECT_TRUE(waitUntil([&] { return window() == panel && panel->isExposed(); }));
}

} // namespace

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QGuiApplication>(argc, argv, &display);
}
