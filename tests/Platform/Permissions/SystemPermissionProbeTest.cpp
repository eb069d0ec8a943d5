// The permission probe on a private session: the sound server's capture
// source, XTest and screen grabs read as granted, asking for Accessibility
// switches the accessibility bus on, and the in-window dictation key reaches
// dictation from real X key events while the key is not sensed system-wide.

#include "DesktopSession.h"
#include "Platform/Audio/PulseTestServer.h"
#include "XvfbDisplay.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Onboarding/VoiceStepModel.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Permissions/SystemPermissionProbe.h"
#include "Platform/Screen/X11ScreenGrabber.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtGui/QRasterWindow>

#include <X11/keysym.h>

using namespace Velto;
using namespace std::chrono_literals;
using Testing::waitUntil;

namespace Velto::Testing {
// Null means there is no private desktop. The two tests that use it check that before reading its
// display; the bare-session test starts its own session instead.
extern DesktopSession *privateDesktop;
}

TEST(SystemPermissionProbe, TheSessionReadsGrantedAndAskingTurnsAccessibilityOn)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, session bus, accessibility bus launcher)");
    Testing::PulseTestServer pulse;
    if (const QString why = pulse.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());

    // Reading other applications starts off; the first call may wait for the
    // bus launcher to be started.
    Platform::Accessibility::StatusSwitches switches;
    // The write is repeated on each poll along with the read, so the test doesn't depend on one
    // write made before the launcher answers. isEnabled() is compared with a set optional: no
    // answer must not pass for "off".
    ASSERT_TRUE(waitUntil([&] {
        switches.setEnabled(false);
        return switches.isEnabled() == std::optional<bool>(false);
    }));

    // The watch below runs on this clock, so its tick comes from clock.advance() and not from time
    // spent in waitUntil.
    Platform::Sim::FakeClock clock;
    Platform::Keys::PostedKeys posted(clock);
    Platform::Keys::X11KeySource keys(posted);
    Platform::Keys::X11KeyPoster poster(posted);
    Platform::X11ScreenGrabber grabber(clock);
    // The probe is handed plain pointers to the three objects above, and Permissions one to the
    // probe. Declaring them in this order means they are destroyed users first.
    Platform::SystemPermissionProbe probe(&keys, &poster, &grabber);
    Permissions permissions(&probe);
    permissions.startWatching(&clock);

    // The sound server answers through the event loop, so the first reading is waited for. System
    // audio rests on the same capture source and is then read without a second wait.
    ASSERT_TRUE(waitUntil([&] { return permissions.microphone(); })) << "the null sink's monitor is a capture source";
    EXPECT_TRUE(permissions.systemAudio()) << "and this computer's sound can be captured from it";
    EXPECT_TRUE(permissions.postEvents());
    EXPECT_TRUE(permissions.screenRecording());
    // Off because the switch was forced off above, whatever the session started with. The empty
    // problem text tells "not asked" apart from "asked, then lost", which is checked further down.
    EXPECT_FALSE(permissions.accessibility());
    EXPECT_TRUE(permissions.accessibilityProblem().isEmpty()) << "nothing was asked yet";

    // Two steps are kept apart here: the probe hears that the bus is on, and Permissions takes
    // that over on its next tick. Hence the wait on the probe first and the one-second advance
    // after it.
    permissions.requestAccessibility();
    ASSERT_TRUE(waitUntil([&] { return probe.accessibilityBusOn(); }));
    // Read through the test's own switches object, so this shows that the session's setting
    // changed and not just the probe's view of it.
    EXPECT_EQ(switches.isEnabled(), std::optional<bool>(true));
    clock.advance(1s);
    EXPECT_TRUE(permissions.accessibility()) << "the next tick reads it";
    EXPECT_TRUE(permissions.accessibilityProblem().isEmpty());
    EXPECT_TRUE(permissions.help().isEmpty());

    // A switch turned off elsewhere after the user allowed it is heard, and
    // the row says why it is off again.
    switches.setEnabled(false);
    // Used in the failure message alone. The three words keep a launcher that gave no answer apart
    // from one that said off.
    const auto says = [&](std::optional<bool> on) { return on ? (*on ? "on" : "off") : "nothing"; };
    // The clock isn't advanced between the switch and this wait, so the loss has to arrive by
    // notification; a watch that relied on its tick would time out here.
    ASSERT_TRUE(waitUntil([&] { return !permissions.accessibility(); }))
        << "the probe says on; the bus launcher says " << says(switches.isEnabled());
    EXPECT_EQ(permissions.accessibilityProblem(), Platform::SystemPermissionProbe::resetText());
    EXPECT_EQ(permissions.help(), Platform::SystemPermissionProbe::resetText());

    // Allowed again, the words go.
    permissions.requestAccessibility();
    // Again without advancing the clock: a second request has to bring the permission back and
    // clear the old explanation with it.
    ASSERT_TRUE(waitUntil([&] { return permissions.accessibility(); }));
    EXPECT_TRUE(permissions.accessibilityProblem().isEmpty());
    EXPECT_TRUE(permissions.help().isEmpty());
}

TEST(SystemPermissionProbe, AllowOnADesktopWhoseAccessibilityBusIsNotRunningSaysSo)
{
    // A session of its own, started without an accessibility bus, so this test doesn't need the
    // shared private desktop and leaves its switches alone.
    Testing::DesktopSession bare(Testing::DesktopSession::Options{false});
    if (!bare.failure().isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(bare.failure().toStdString());
    // A separately named connection points the probe at the bare session instead of the process's
    // default session bus. The same name has to be given to disconnectFromBus at the end.
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(bare.busAddress()), QStringLiteral("bare"));
    ASSERT_TRUE(bus.isConnected());
    {
        // The inner block destroys Permissions and the probe before their bus connection is
        // dropped. The key source, poster and grabber are null because this test asks about
        // accessibility alone.
        Platform::SystemPermissionProbe probe(nullptr, nullptr, nullptr, bus);
        Permissions permissions(&probe);
        permissions.requestAccessibility();
        // Nothing calls startWatching here, so the explanation has to come from the request itself
        // and not from a later tick.
        ASSERT_TRUE(waitUntil([&] { return !permissions.accessibilityProblem().isEmpty(); }));
        // at-spi2-core is installed here; only this session has no bus.
        ASSERT_TRUE(Platform::SystemPermissionProbe::atspiInstalled());
        EXPECT_EQ(permissions.accessibilityProblem(), Platform::SystemPermissionProbe::noBusText(true, false));
        EXPECT_EQ(permissions.help(), permissions.accessibilityProblem());
        EXPECT_FALSE(permissions.help().contains(QLatin1String("sign in"))) << "reads as Velto's own sign-in";
        EXPECT_FALSE(permissions.accessibility()) << "never \"Allowed\" when it isn't";
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
}

TEST(SystemPermissionProbe, TheInWindowKeyReachesDictationFromRealKeyEvents)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, session bus, accessibility bus launcher)");
    Testing::XClient typist(Testing::privateDesktop->display());
    if (!typist.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest client on the private display");
    // X gives keycode 0 for a keysym that no key on the current layout produces, so there would be
    // nothing to press.
    if (typist.keycode(XK_Alt_R) == 0)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the display's layout has no right Alt");

    Platform::Sim::FakeClock clock;
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings(&defaults, &autostart);
    // The same key goes into the settings and, below, into the sensor.
    settings.setDictationKey(DictationKey::rightAlt);
    Platform::Sim::FakeKeySource source;
    source.allowed = false;   // hold mode off, and no chord of the desktop's:
    source.chordFails = true; // only the window sees the key
    KeySensor sensor(source, clock);
    sensor.arm(DictationKey::rightAlt);
    ASSERT_FALSE(sensor.holdMode());
    DictationWidget widget(DictationWidget::Deps{&clock});
    Platform::Keys::QtLocalKeyMonitor monitor;
    KeyPickerActivity pickers(monitor);
    QList<bool> edges;
    VoiceStepDeps deps;
    deps.settings = &settings;
    deps.sensor = &sensor;
    deps.widget = &widget;
    deps.pickers = &pickers;
    // Records what would reach dictation: true for a press, false for a release.
    deps.handle = [&](bool down) { edges << down; };
    VoiceStepModel step(deps, [] {});
    step.show();

    QRasterWindow window;
    window.resize(400, 300);
    window.show();
    window.requestActivate();
    // X delivers key events to the focused window, so a press sent before activation could miss
    // this one.
    ASSERT_TRUE(waitUntil([&] { return window.isActive(); }));

    // The release waits until the press has been seen, so edges grows from {} to {true} to {true,
    // false}. Sending both at once wouldn't show that the press is delivered while the key is
    // still down.
    typist.key(XK_Alt_R, true);
    ASSERT_TRUE(waitUntil([&] { return edges.size() == 1; }));
    typist.key(XK_Alt_R, false);
    ASSERT_TRUE(waitUntil([&] { return edges.size() == 2; }));
    EXPECT_EQ(edges, (QList<bool>{true, false}));
}
