// Unicode strokes through XTest: a character the keymap lacks (or types
// only with Shift) goes through a spare key bound for the moment.

#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Sim/FakeClock.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

TEST(X11KeyPoster, TypesEachScalarOnAKeyThatCarriesItAloneAndGivesSparesBack)
{
    Testing::XvfbDisplay xvfb;
    if (!xvfb.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    Testing::XClient window(xvfb.name());
    if (!window.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
    ASSERT_TRUE(window.focusWindow());

    Platform::Sim::FakeClock clock;
    PostedKeys posted(clock);
    X11KeyPoster poster(posted, {xvfb.name()});
    ASSERT_TRUE(poster.canPost());

    const QList<char32_t> scalars = {U'a', U'\u00e9', U'\U0001F600', U'A'};
    for (char32_t s : scalars)
        ASSERT_TRUE(poster.typeScalar(s));
    QList<quint32> presses;
    waitUntil([&] {
        presses += window.windowPresses();
        return presses.size() >= scalars.size();
    });
    EXPECT_EQ(presses, (QList<quint32>{0x61, 0xe9, 0x0101F600, 0x41}));
    // Each stroke was known as ours before it went: down and up.
    EXPECT_EQ(posted.pending(), 8);
    EXPECT_EQ(window.keycode(0x61) != 0, true);
    const int spareOfE = window.keycode(0xe9);
    EXPECT_NE(spareOfE, 0);
    EXPECT_NE(spareOfE, window.keycode(0x0101F600));

    // Once the target has read them, the spare keys are empty again.
    poster.releaseSpares();
    Testing::XClient later(xvfb.name()); // a fresh keymap, read after the release
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(later.keycode(0xe9), 0);
    EXPECT_EQ(later.keycode(0x0101F600), 0);
    EXPECT_NE(later.keycode(0x61), 0);
}
