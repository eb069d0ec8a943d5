// The XTest key poster in a private Xvfb display: what it posts reaches the
// focused window, and each key is recorded before it goes.

#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Sim/FakeClock.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "LetterKeysyms.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

using Velto::Testing::xkA;
using Velto::Testing::xkB;

namespace {

TEST(X11KeyPoster, PostsKeysAndChordsIntoTheFocusedWindowRecordingEachFirst)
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

    EXPECT_FALSE(poster.tap(PostKey::sym(0x1000ba9))) << "no key types this keysym";
    EXPECT_FALSE(poster.tap(PostKey::code(3))) << "below the display's key codes";
    EXPECT_EQ(posted.pending(), 0) << "nothing refused is recorded";

    ASSERT_TRUE(poster.chord({PostKey::sym(Keysym::controlL)}, PostKey::sym(xkA)));
    ASSERT_TRUE(poster.tap(PostKey::code(window.keycode(xkB))));
    QList<quint32> presses;
    waitUntil([&] {
        presses += window.windowPresses();
        return presses.size() >= 3;
    });
    EXPECT_EQ(presses, (QList<quint32>{Keysym::controlL, xkA, xkB}));

    // Control down, A down, A up, Control up, B down, B up.
    EXPECT_EQ(posted.pending(), 6);
    const int control = window.keycode(Keysym::controlL);
    EXPECT_TRUE(posted.claim(control, true));
    EXPECT_TRUE(posted.claim(control, false));
    EXPECT_FALSE(posted.claim(control, false));
}

} // namespace
