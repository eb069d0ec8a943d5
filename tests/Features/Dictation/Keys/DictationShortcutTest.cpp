// The desktop's keyboard shortcut for dictation against a scripted desktop:
// offered only where nothing else is armed, and what it shows is what the
// desktop holds.

#include "Features/Dictation/Keys/DictationShortcut.h"

#include "Platform/Sim/SimDesktopShortcut.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using Platform::Sim::SimDesktopShortcut;

namespace {

// An offer needs three things at once: a desktop object, that desktop taking shortcuts, and no
// other key armed. Each refused row breaks at least one of them.
TEST(DictationShortcut, OfferedOnlyWhereTheDesktopTakesOneAndNoOtherKeyIsArmed)
{
    struct Case {
        const char *name;
        bool desktop;
        bool available;
        bool otherKey;
        bool offered;
    };
    const Case cases[] = {
        {"GNOME on Wayland, nothing armed", true, true, false, true},
        {"a held key or the portal's chord armed", true, true, true, false},
        {"a desktop that takes no shortcuts", true, false, false, false},
        {"no desktop shortcuts at all (X11)", false, false, false, false},
    };
    for (const Case &c : cases) {
        SimDesktopShortcut desktop;
        desktop.isAvailable = c.available;
        // A null desktop is a valid argument and stands for a session without such shortcuts. The
        // callback refers to the loop's row, which outlives the shortcut.
        DictationShortcut shortcut(c.desktop ? &desktop : nullptr, [&] { return c.otherKey; });
        EXPECT_EQ(shortcut.offered(), c.offered) << c.name;
        EXPECT_FALSE(shortcut.bound()) << c.name;
        EXPECT_TRUE(shortcut.label().isEmpty()) << c.name;
    }
}

TEST(DictationShortcut, ShowsTheKeyTheDesktopHoldsAndFollowsItsSettings)
{
    SimDesktopShortcut desktop;
    DictationShortcut shortcut(&desktop, [] { return false; });
    // Attached before the set-up so that its signal is counted; at least one is required, not an
    // exact number.
    QSignalSpy changes(&shortcut, &DictationShortcut::changed);

    shortcut.setUp();
    EXPECT_EQ(desktop.adds, 1);
    EXPECT_TRUE(shortcut.bound());
    // Bound and offered exclude each other, so clearing the key below brings the offer back.
    EXPECT_FALSE(shortcut.offered());
    EXPECT_EQ(shortcut.label(), "Super+Alt+D");
    EXPECT_TRUE(shortcut.error().isEmpty());
    EXPECT_GE(changes.count(), 1);

    // The user picks another key in the desktop's settings, then clears it.
    desktop.userSets(Platform::Keys::DesktopShortcut::Bound{"<Control><Alt>F8", "Ctrl+Alt+F8"});
    EXPECT_EQ(shortcut.label(), "Ctrl+Alt+F8");
    desktop.userSets(std::nullopt);
    EXPECT_FALSE(shortcut.bound());
    EXPECT_TRUE(shortcut.offered());
    EXPECT_TRUE(shortcut.label().isEmpty()) << "no key is shown when none is bound";
}

TEST(DictationShortcut, AFailedSetUpOrRemovalSaysWhyAndClaimsNothing)
{
    SimDesktopShortcut desktop;
    // With no free key to give, the desktop can't complete the set-up, so the offer stays open
    // beside the error.
    desktop.freeKey.clear();
    DictationShortcut shortcut(&desktop, [] { return false; });
    shortcut.setUp();
    EXPECT_FALSE(shortcut.bound());
    EXPECT_TRUE(shortcut.offered());
    EXPECT_FALSE(shortcut.error().isEmpty());

    desktop.freeKey = QStringLiteral("<Super><Alt>d");
    shortcut.setUp();
    ASSERT_TRUE(shortcut.bound());
    EXPECT_TRUE(shortcut.error().isEmpty()) << "a set-up that worked clears the last error";

    desktop.refuseWrites = true;
    // The shortcut must go by what the desktop holds, not by what was asked: a refused removal
    // leaves it bound.
    shortcut.remove();
    EXPECT_TRUE(shortcut.bound()) << "the desktop still holds it";
    EXPECT_FALSE(shortcut.error().isEmpty());
    desktop.refuseWrites = false;
    shortcut.remove();
    EXPECT_FALSE(shortcut.bound());
    // The refused attempt counts too, which shows that the second call reached the desktop again.
    EXPECT_EQ(desktop.removes, 2);
}

} // namespace
