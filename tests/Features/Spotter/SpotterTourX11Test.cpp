// The guided tour with the real panel, global shortcuts and window keys on
// a private X display: a second X client presses Super+\, Super+Left and
// Super+Return through XTest as the user would. Its own program, because
// Xvfb has to be started, and xcb chosen, before Qt starts.

#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Platform/Clock.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Keys/HotKeys.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Platform/Windows/EdgePanel.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "XvfbTestMain.h"

#include "CueAccess.h"
#include "StandinServer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

using namespace Velto;
using Step = SpotterLearnFlow::Step;
using Phase = SpotterLearnFlow::Phase;

namespace {

Testing::XvfbDisplay *g_display = nullptr;
constexpr quint32 xkSuperL = 0xffeb, xkBackslash = 0x5c, xkLeft = 0xff51, xkReturn = 0xff0d;

// The app's panels, keeping the last one made so the test can see where it
// is headed.
class KeptPanels final : public Platform::EdgePanels {
public:
    explicit KeptPanels(Platform::EdgePanels &made) : m_made(made) {}
    std::unique_ptr<Platform::EdgePanel> make() override
    {
        std::unique_ptr<Platform::EdgePanel> panel = m_made.make();
        last = panel.get();
        return panel;
    }
    Platform::EdgePanel *last = nullptr;

private:
    Platform::EdgePanels &m_made;
};

QWindow *panelWindow()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (qobject_cast<Platform::EdgeWindow *>(w))
            return w;
    return nullptr;
}

} // namespace

TEST(SpotterTourX11, TheUsersShortcutsAndArrowKeysDriveTheTourOnTheRealPanel)
{
    if (!g_display)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    Testing::XClient user(g_display->name());
    if (!user.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
    const auto chord = [&](quint32 keysym) {
        user.key(xkSuperL, true);
        user.key(keysym, true);
        user.key(keysym, false);
        user.key(xkSuperL, false);
    };

    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    Standin::installCueAccess(server, Standin::bearerOwner("t", QStringLiteral("usr_ada")));
    Platform::QtHttpTransport transport;
    Platform::UserDefaults defaults;
    defaults.set(QStringLiteral("onboardingDone"), true);
    Platform::Sim::SimAutostart autostart;
    Settings settings(&defaults, &autostart);
    settings.setSpotterOn(true);
    CaptureStore capture;
    const Platform::SystemClock clock;
    Platform::Keys::PostedKeys posted(clock);
    Platform::Keys::X11KeySource source(posted, {g_display->name()});
    const std::unique_ptr<Platform::Keys::HotKeys> hotKeys = source.createHotKeys();
    ASSERT_TRUE(hotKeys);
    Platform::Keys::QtLocalKeyMonitor localKeys;
    Platform::QtScreenSource screens;
    Platform::WindowEdgePanels windows([](Platform::EdgeWindow &) {});
    KeptPanels panels(windows);

    SpotterController spotter(&settings, &capture,
                              APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }),
                              &defaults);
    SpotterController::Deps deps;
    deps.panels = &panels;
    deps.screens = &screens;
    deps.anchorStore = &defaults;
    deps.hotKeys = hotKeys.get();
    deps.localKeys = &localKeys;
    spotter.setDeps(deps);

    // The access check offers the tour; it waits for the user, and the
    // shortcut then opens the panel on it, taking the keyboard.
    Testing::runTask(spotter.signedIn());
    ASSERT_FALSE(spotter.visible());
    chord(xkBackslash);
    ASSERT_TRUE(Testing::waitUntil([&] { return spotter.learning() && spotter.visible(); }));
    ASSERT_TRUE(Testing::waitUntil([] { return QGuiApplication::focusWindow() != nullptr; }));
    const auto phase = [&] { return spotter.learn() ? spotter.learn()->phase : Phase::start; };

    spotter.learnNext();
    spotter.learnNext();
    ASSERT_EQ(spotter.learn()->step, Step::showHide);
    chord(xkBackslash);
    ASSERT_TRUE(Testing::waitUntil([&] { return !spotter.visible(); }));
    EXPECT_EQ(phase(), Phase::middle);
    EXPECT_TRUE(Testing::waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }));
    chord(xkBackslash);
    ASSERT_TRUE(Testing::waitUntil([&] { return spotter.visible() && phase() == Phase::done; }));

    // The arrows reach the panel once it has the keyboard again, and once
    // it has finished opening out to its place, which is then kept.
    spotter.learnNext();
    ASSERT_TRUE(Testing::waitUntil([] { return QGuiApplication::focusWindow() != nullptr; }));
    ASSERT_TRUE(Testing::waitUntil([&] {
        const QWindow *window = panelWindow();
        return panels.last && window && window->geometry() == panels.last->frame()
               && defaults.doubleValue(QStringLiteral("cueAnchorX")) == QRectF(window->geometry()).center().x();
    }));
    const double x = defaults.doubleValue(QStringLiteral("cueAnchorX"));
    chord(xkLeft);
    ASSERT_TRUE(Testing::waitUntil([&] { return phase() == Phase::middle; }));
    chord(xkLeft);
    ASSERT_TRUE(Testing::waitUntil([&] { return phase() == Phase::done; }));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("cueAnchorX")), x - 160);

    // The ask shortcut teaches and sends nothing.
    spotter.learnNext();
    chord(xkReturn);
    ASSERT_TRUE(Testing::waitUntil([&] { return phase() == Phase::done; }));
    EXPECT_EQ(spotter.store()->phase(), SpotterStore::Phase::idle());
}

int main(int argc, char **argv)
{
    return Testing::runTestsOnPrivateDisplay<QGuiApplication>(argc, argv, &g_display, QByteArrayLiteral("1440x900x24"));
}
