// The keyboard layout of a private Xvfb display, switched with setxkbmap.

#include "Platform/Keys/KeyboardLayout.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>

using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

// Switches the display's keymap with setxkbmap while one layout object stays connected, and waits
// after each switch until its answer about right Alt has followed.
TEST(X11KeyboardLayout, RightAltIsAltGrWhereTheLayoutMakesItSoAndFollowsEveryChange)
{
    Velto::Testing::XvfbDisplay xvfb;
    if (!xvfb.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("setxkbmap is not installed");
    ASSERT_TRUE(xvfb.setLayout(QStringLiteral("us")));
    X11KeyboardLayout layout(xvfb.name());
    ASSERT_TRUE(layout.connected());
    EXPECT_FALSE(layout.rightAltTypes());
    // Attached once the starting layout has been read, so the count at the end covers just the
    // three switches below.
    QSignalSpy changed(&layout, &KeyboardLayout::changed);

    // Two layouts, AltGr in the second one: right Alt types there.
    ASSERT_TRUE(xvfb.setLayout(QStringLiteral("us,de")));
    // The answer has to turn before the next switch is made; otherwise two switches could be seen
    // as one and the count would fall short: false to true, back to false, then true.
    ASSERT_TRUE(waitUntil([&] { return layout.rightAltTypes(); }));
    ASSERT_TRUE(xvfb.setLayout(QStringLiteral("us")));
    ASSERT_TRUE(waitUntil([&] { return !layout.rightAltTypes(); }));
    ASSERT_TRUE(xvfb.setLayout(QStringLiteral("de")));
    ASSERT_TRUE(waitUntil([&] { return layout.rightAltTypes(); }));
    EXPECT_EQ(changed.count(), 3) << "one change each time, however many events a keymap brings";
}
