// Which dictation key is armed, read from a real sensor over a scripted key
// source: the one answer every text naming the key is decided from.

#include "Features/Dictation/Keys/ArmedKey.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/SimDesktopShortcut.h"

#include <gtest/gtest.h>

using namespace Velto;
using Platform::Keys::ChordBinding;

namespace {

// One session and what must be reported for it. Rows are filled by position, so a field added or
// moved here shifts the values of every row below.
struct ArmedCase {
    const char *name;
    bool globalKeys; ///< X11 (a tap can watch every key)
    bool tapFails;
    bool chordFails; ///< no chord at all (no portal on Wayland)
    // What the key source reports for the chord: its state and, where the desktop told one, the
    // trigger's name.
    ChordBinding binding;
    // False leaves the sensor built but unarmed, as before dictation has been started.
    bool arm;
    ArmedKey::Kind kind;
    const char *label;
    // Expected while the desktop has yet to settle the chord. No key counts as bound then, and no
    // advice is given either, since nothing has failed.
    bool waiting;
    const char *missingHas; ///< a phrase the advice holds; empty: none
};

class ArmedKeyTest : public ::testing::TestWithParam<ArmedCase> {};

// Scripts the key source, arms a sensor over it and compares what armedKeyOf derives from that
// sensor. The checks cover the kind, the label, the waiting flag and the advice, then the texts
// built from them.
TEST_P(ArmedKeyTest, FromTheSensor)
{
    const ArmedCase &c = GetParam();
    Platform::Sim::FakeKeySource keys;
    // All of the scripting is done before the sensor is built and armed, so that arming already
    // meets these conditions.
    keys.allowed = c.globalKeys;
    keys.tapFails = c.tapFails;
    keys.chordFails = c.chordFails;
    keys.chordBinding = c.binding;
    Platform::Sim::FakeClock clock;
    KeySensor sensor(keys, clock);
    if (c.arm)
        sensor.arm(DictationKey::rightAlt);
    // No desktop shortcut is passed here, so the answer rests on the sensor and the wanted key
    // alone.
    const ArmedKey armed = armedKeyOf(&sensor, DictationKey::rightAlt);
    EXPECT_EQ(armed.kind, c.kind);
    EXPECT_EQ(armed.label, QString::fromUtf8(c.label));
    // bound() must agree with the kind: whatever is not "none" counts as a key the user can press.
    EXPECT_EQ(armed.bound(), c.kind != ArmedKey::Kind::none);
    EXPECT_EQ(armed.waiting, c.waiting);
    // Looks at the first character, so an empty phrase demands empty advice, while a phrase need
    // only occur somewhere in it. The pointer must not be null.
    if (*c.missingHas)
        EXPECT_TRUE(armed.missing.contains(QString::fromUtf8(c.missingHas))) << armed.missing.toStdString();
    else
        EXPECT_TRUE(armed.missing.isEmpty()) << armed.missing.toStdString();
    // Each of the four texts is searched for each of the four names, so a fallback label slipping
    // into just one of them is caught.
    if (!armed.bound()) {
        // Nothing that is shown names a key.
        for (const QString &text : {armed.title(true), armed.readyLabel(), armed.hint(), armed.sentence(true)})
            for (const char *name : {"Right Alt", "right Alt", "Alt+Space", "Super"})
                EXPECT_FALSE(text.contains(QLatin1String(name))) << text.toStdString();
    }
}

// On X11 a failed tap falls back to the chord, so the label turns from "Right Alt" to "Alt+Space"
// while the kind stays x11; with both failing there is no key. Without global keys the kind
// depends on the binding: only the bound state yields portal, and the label is then the desktop's
// own "Meta+D". An unarmed sensor still names the key on X11 but names none on Wayland, where the
// desktop decides it.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ArmedKeyTest,
    ::testing::Values(
        ArmedCase{"X11Hold", true, false, false, {}, true, ArmedKey::Kind::x11, "Right Alt", false, ""},
        ArmedCase{"X11NotArmedYet", true, false, false, {}, false, ArmedKey::Kind::x11, "Right Alt", false, ""},
        ArmedCase{"X11ChordInItsPlace", true, true, false, {}, true, ArmedKey::Kind::x11, "Alt+Space", false, ""},
        ArmedCase{"X11Nothing", true, true, true, {}, true, ArmedKey::Kind::none, "", false, "sign out"},
        ArmedCase{"WaylandWaiting",
                  false,
                  false,
                  false,
                  {ChordBinding::State::waiting, {}},
                  true,
                  ArmedKey::Kind::none,
                  "",
                  true,
                  ""},
        ArmedCase{"WaylandBound",
                  false,
                  false,
                  false,
                  {ChordBinding::State::bound, "Meta+D"},
                  true,
                  ArmedKey::Kind::portal,
                  "Meta+D",
                  false,
                  ""},
        // The portal named a trigger the desktop has not delivered yet.
        ArmedCase{"WaylandNamedNotDelivered",
                  false,
                  false,
                  false,
                  {ChordBinding::State::waiting, "Alt+Space"},
                  true,
                  ArmedKey::Kind::none,
                  "",
                  true,
                  ""},
        ArmedCase{"WaylandUnbound",
                  false,
                  false,
                  false,
                  {ChordBinding::State::unbound, {}},
                  true,
                  ArmedKey::Kind::none,
                  "",
                  false,
                  "keyboard shortcuts settings"},
        ArmedCase{"WaylandNoPortal", false, false, true, {}, true, ArmedKey::Kind::none, "", false, "no global key"},
        ArmedCase{"WaylandPortalBindsNoKeys",
                  false,
                  false,
                  false,
                  {ChordBinding::State::unavailable, {}},
                  true,
                  ArmedKey::Kind::none,
                  "",
                  false,
                  "no global key"},
        ArmedCase{"WaylandNotArmedYet", false, false, false, {}, false, ArmedKey::Kind::none, "", false, "signed in"}),
    [](const ::testing::TestParamInfo<ArmedCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Where the sensor holds no key, the desktop's shortcut stands in: bound, it
// is the key (pressed, not held); else it is offered, naming no key.
struct ShortcutCase {
    const char *name;
    bool globalKeys;
    bool chordFails;
    // The portal's answer, which matters in the rows where the chord does not fail.
    ChordBinding binding;
    bool offered; ///< the desktop takes a shortcut
    bool bound;   ///< the desktop holds Velto's
    ArmedKey::Kind kind;
    const char *label;
    // Expected offer to set up a shortcut: true only in the row where the desktop takes one, holds
    // none yet and no other key is armed or pending.
    bool canSetUp;
};

class ArmedKeyShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

// The sensor is armed in every row, so the rows differ only in whether that arming leads to a key
// and in what the desktop offers or holds.
TEST_P(ArmedKeyShortcutTest, TheDesktopsShortcutOnlyWhereNoOtherKeyWorks)
{
    const ShortcutCase &c = GetParam();
    Platform::Sim::FakeKeySource keys;
    keys.allowed = c.globalKeys;
    keys.chordFails = c.chordFails;
    keys.chordBinding = c.binding;
    Platform::Sim::FakeClock clock;
    KeySensor sensor(keys, clock);
    sensor.arm(DictationKey::rightAlt);
    Platform::Sim::SimDesktopShortcut desktop;
    desktop.isAvailable = c.offered;
    // The first string is the accelerator as the desktop stores it, the second the label meant for
    // people; the expected texts use the second.
    if (c.bound)
        desktop.held = Platform::Keys::DesktopShortcut::Bound{"<Super><Alt>d", "Super+Alt+D"};
    // The callback tells whether another key works. Armed alone is not enough: the sensor must
    // also be watching, or a session without any chord would hide the shortcut. It holds the
    // sensor by reference, so the sensor is declared first and outlives the shortcut.
    DictationShortcut shortcut(&desktop, [&sensor] { return sensor.armed() && sensor.watching(); });

    const ArmedKey armed = armedKeyOf(&sensor, DictationKey::rightAlt, &shortcut);
    EXPECT_EQ(armed.kind, c.kind);
    EXPECT_EQ(armed.label, QString::fromUtf8(c.label));
    EXPECT_EQ(armed.canSetUp, c.canSetUp);
    // A desktop shortcut reports a press but no release, so the mode is toggle and the sentence
    // asks for a second press instead of holding.
    if (c.kind == ArmedKey::Kind::desktopShortcut) {
        EXPECT_EQ(armed.mode, ArmedKey::Mode::toggle);
        EXPECT_EQ(armed.hint(), "Press Super+Alt+D to dictate");
        EXPECT_EQ(armed.sentence(false), "Press Super+Alt+D, talk, and press it again, in any app.");
    }
    // An offer must read as an invitation: the title says there is no key yet and the sentence
    // starts with the set-up.
    if (c.canSetUp) {
        EXPECT_EQ(armed.title(true), "No dictation key yet");
        EXPECT_TRUE(armed.sentence(false).startsWith("Set up a keyboard shortcut"))
            << armed.sentence(false).toStdString();
    }
    // "Super" and "Alt+D" are searched for as well, so the shortcut's label can't show before the
    // desktop holds it.
    if (!armed.bound()) {
        for (const QString &text : {armed.title(true), armed.readyLabel(), armed.hint(), armed.sentence(true)})
            for (const char *name : {"Right Alt", "Alt+Space", "Super", "Alt+D"})
                EXPECT_FALSE(text.contains(QLatin1String(name))) << text.toStdString();
    }
}

// Precedence runs from the sensor's key to the desktop's shortcut: in both "wins" rows the
// shortcut is bound and still gives way to "Right Alt" or "Meta+D". In the last row the portal is
// still waiting, so no second key is offered although the desktop would take one.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ArmedKeyShortcutTest,
    ::testing::Values(
        ShortcutCase{"GnomeNothingBoundYet", false, true, {}, true, false, ArmedKey::Kind::none, "", true},
        ShortcutCase{"GnomeBound", false, true, {}, true, true, ArmedKey::Kind::desktopShortcut, "Super+Alt+D", false},
        ShortcutCase{"NoDesktopShortcuts", false, true, {}, false, false, ArmedKey::Kind::none, "", false},
        ShortcutCase{
            "X11KeyWinsOverABoundShortcut", true, false, {}, true, true, ArmedKey::Kind::x11, "Right Alt", false},
        ShortcutCase{"PortalChordWinsOverABoundShortcut",
                     false,
                     false,
                     {ChordBinding::State::bound, "Meta+D"},
                     true,
                     true,
                     ArmedKey::Kind::portal,
                     "Meta+D",
                     false},
        ShortcutCase{"PortalStillBindingOffersNothing",
                     false,
                     false,
                     {ChordBinding::State::waiting, {}},
                     true,
                     false,
                     ArmedKey::Kind::none,
                     "",
                     false}),
    [](const ::testing::TestParamInfo<ShortcutCase> &info) { return std::string(info.param.name); });

} // namespace
