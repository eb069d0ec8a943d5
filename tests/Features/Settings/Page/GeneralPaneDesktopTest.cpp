// The General pane's Accessibility row on a private desktop (Xvfb, a
// session bus with the accessibility bus launcher): "Allow" switches the
// bus on, and the row follows the bus.

#include "DesktopSession.h"

#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Page/GeneralPane.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Page/SettingsPageModel.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Permissions/SystemPermissionProbe.h"
#include "Platform/Screen/X11ScreenGrabber.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/ModelRoles.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QVariantMap>

using namespace Velto;
using namespace std::chrono_literals;
using Testing::waitUntil;

namespace Velto::Testing {
// Runs the real accessibility switch, permission probe and settings page together, with only the
// clock faked. The test writes the switch through `switches`, the probe reads the bus, and the
// page's poll carries that reading into the pane's row when the clock is advanced. A null pointer
// here means there is no private desktop, and the test stops before it touches a bus.
extern DesktopSession *privateDesktop;
}

TEST(GeneralPaneDesktop, AllowSwitchesTheAccessibilityBusOnAndTheRowFollowsIt)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, session bus, accessibility bus launcher)");

    Platform::Accessibility::StatusSwitches switches;
    // The switch is written again on each try until it reads back false. An empty optional differs
    // from false, so an unanswered read keeps the wait going.
    ASSERT_TRUE(waitUntil([&] {
        switches.setEnabled(false);
        return switches.isEnabled() == std::optional<bool>(false);
    }));

    Platform::Sim::FakeClock clock;
    Platform::Keys::PostedKeys posted(clock);
    Platform::Keys::X11KeySource keys(posted);
    Platform::Keys::X11KeyPoster poster(posted);
    Platform::X11ScreenGrabber grabber(clock);
    Platform::SystemPermissionProbe probe(&keys, &poster, &grabber);
    SettingsPageHost::Deps deps;
    deps.clock = &clock;
    deps.makePermissions = [&probe] { return std::make_unique<Permissions>(&probe); };
    SettingsPageHost host(std::move(deps));
    SettingsPageModel page;
    page.setHost(&host);
    page.show();
    GeneralPane pane;
    pane.setPage(&page);
    const auto accessibilityOn = [&pane] {
        return Testing::role(*pane.rowsModel(), GeneralPane::accessibility, "on").toBool();
    };
    // The page polls on the fake clock, so waiting in real time would not refresh the row.
    clock.advance(1s);
    EXPECT_FALSE(accessibilityOn()) << "\"Allow\" while the bus is off";

    pane.allow(GeneralPane::accessibility);
    ASSERT_TRUE(waitUntil([&] { return switches.isEnabled() == std::optional<bool>(true); }));
    // The switch and the probe are awaited separately because the tick below reads the probe.
    // Advancing before the probe has seen the change would show the old state.
    ASSERT_TRUE(waitUntil([&] { return probe.accessibilityBusOn(); }));
    clock.advance(1s);
    EXPECT_TRUE(accessibilityOn()) << "\"On\" by the next tick at the latest";

    // Switched off elsewhere: the row offers "Allow" again.
    switches.setEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !probe.accessibilityBusOn(); }));
    clock.advance(1s);
    EXPECT_FALSE(accessibilityOn());
}
