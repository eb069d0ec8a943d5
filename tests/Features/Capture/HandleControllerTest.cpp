// The edge panel's controller: placement, showing and hiding, the dim timer
// and the two shortcuts.

#include "HandleFixture.h"

#include "Features/Capture/HandleView.h"

#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using Platform::Keys::Modifier::alt;
using Platform::Keys::Modifier::control;
using Platform::Keys::Modifier::shift;
using Platform::Keys::Modifier::super;

namespace {

constexpr int M = HandleController::keyM;
constexpr int L = HandleController::keyL;

} // namespace

// Window rectangles (top-left, y down) for screens and pointers. The
// primary is 1440x900; the second, 1920x1080, stands to its right with
// the same bottom, so its top is 180 above the primary's.
TEST_F(HandleFixture, PlacesOnTheScreenUnderThePointer)
{
    struct Case {
        QPointF pointer;
        bool unfolded;
        QRect window;
    };
    const Case cases[] = {
        {{100, 100}, false, {1400, 450 - 66, 40, 132}},
        {{100, 100}, true, {1440 - 342, 34, 330, 900 - 46}},
        {{2000, 500}, false, {3360 - 40, -180 + 540 - 66, 40, 132}},
        {{2000, 500}, true, {3360 - 342, -180 + 34, 330, 1080 - 46}},
        // Outside every screen: the main screen.
        {{-500, -500}, false, {1400, 384, 40, 132}},
        // The left edge belongs to the screen, the right one does not.
        {{1440, 10}, false, {3320, 294, 40, 132}},
    };
    handle()->show();
    for (const Case &c : cases) {
        screens.setPointer(c.pointer);
        store->setUnfolded(c.unfolded);
        EXPECT_EQ(panel()->frame(), c.window) << c.pointer.x() << "," << c.pointer.y() << " unfolded " << c.unfolded;
        EXPECT_TRUE(panel()->moves.last().animated);
    }
}

TEST(HandlePlacement, UsesTheWholeFrameInYUpPoints)
{
    EXPECT_EQ(HandleController::placement(QRectF(0, 0, 1440, 900), false), QRectF(1400, 384, 40, 132));
    EXPECT_EQ(HandleController::placement(QRectF(0, 0, 1440, 900), true), QRectF(1098, 12, 330, 854));
    EXPECT_EQ(HandleController::placement(QRectF(-1280, 100, 1280, 1024), true), QRectF(-342, 112, 330, 978));
}

// Every assignment lays out, the same value too; observers hear changes only.
TEST_F(HandleFixture, EveryUnfoldedAssignmentLaysOut)
{
    handle()->show();
    int heard = 0;
    QObject::connect(store.get(), &CaptureStore::unfoldedChanged, [&] { ++heard; });
    const qsizetype before = panel()->moves.size();
    store->setUnfolded(false);
    store->setUnfolded(false);
    store->setUnfolded(true);
    EXPECT_EQ(panel()->moves.size(), before + 3);
    EXPECT_EQ(panel()->animations(), 3);
    EXPECT_EQ(heard, 1);
}

TEST_F(HandleFixture, ShowTwiceKeepsThePanelAndMonitorsAndHideWithoutAPanelIsHarmless)
{
    handle()->hide(); // nothing shown yet
    EXPECT_TRUE(panels.made.isEmpty());
    handle()->show();
    handle()->show();
    EXPECT_EQ(panels.made.size(), 1);
    EXPECT_EQ(panel()->fronts, 2);
    EXPECT_FALSE(panel()->moves.first().animated);
    EXPECT_EQ(local.installed(), 1);
    EXPECT_TRUE(global.hasTap());
    handle()->hide();
    EXPECT_TRUE(panel()->closed);
    EXPECT_EQ(local.installed(), 0);
    EXPECT_FALSE(global.hasTap());
    EXPECT_EQ(handle()->panel(), nullptr);
    handle()->hide();
    handle()->show();
    EXPECT_EQ(panels.made.size(), 2);
}

TEST(HandleWithoutStore, DoesNothing)
{
    HandleController handle;
    Platform::Sim::SimEdgePanels panels;
    handle.setDeps({&panels});
    handle.show();
    handle.layout(true);
    handle.pointer(true);
    handle.pointer(false);
    EXPECT_TRUE(panels.made.isEmpty());
    EXPECT_FALSE(handle.dimArmed());
}

// The dim timer: six seconds after unfolding, never folded, not while the
// panel holds the keyboard, cancelled while the pointer is in.
TEST_F(HandleFixture, DimTimer)
{
    struct Case {
        const char *name;
        bool unfolded;
        bool key;
        bool pointerIn;
        bool pointerOutAfter; ///< the pointer left again at 3 s
        int waitMs;
        bool dim;
    };
    const Case cases[] = {
        {"unfolded, 6 s", true, false, false, false, 6000, true},
        {"unfolded, 5.9 s", true, false, false, false, 5900, false},
        {"folded never dims", false, false, false, false, 60000, false},
        {"focused note field", true, true, false, false, 6000, false},
        {"pointer in", true, false, true, false, 60000, false},
        {"pointer left at 3 s, 6 s after", true, false, true, true, 5999, false},
    };
    for (const Case &c : cases) {
        store->setUnfolded(c.unfolded);
        store->setDim(false);
        handle()->show();
        panel()->key = c.key;
        if (c.pointerIn)
            handle()->pointer(true);
        if (c.pointerOutAfter) {
            advance(3000);
            handle()->pointer(false);
        }
        advance(c.waitMs);
        EXPECT_EQ(store->dim(), c.dim) << c.name;
        if (c.pointerOutAfter) {
            advance(1);
            EXPECT_TRUE(store->dim()) << c.name;
        }
        handle()->hide();
    }
}

TEST_F(HandleFixture, PointerInClearsDim)
{
    store->setUnfolded(true);
    handle()->show();
    advance(6000);
    ASSERT_TRUE(store->dim());
    handle()->pointer(true);
    EXPECT_FALSE(store->dim());
    EXPECT_FALSE(handle()->dimArmed());
}

TEST(HandleKeys, MatchesExactlySuperShiftAndThePosition)
{
    using Key = HandleController::Key;
    using Platform::Keys::EventType;
    struct Case {
        const char *name;
        int xKey;
        Platform::Keys::Modifiers flags;
        bool caps;
        EventType type;
        Key want;
    };
    const Platform::Keys::Modifiers leftSides = Platform::Keys::Modifier::leftSuper
                                                | Platform::Keys::Modifier::leftShift;
    const Case cases[] = {
        {"Super+Shift+M", M, super | shift, false, EventType::KeyDown, Key::moment},
        {"Super+Shift+L", L, super | shift, false, EventType::KeyDown, Key::fold},
        {"device bits are ignored", M, super | shift | leftSides, false, EventType::KeyDown, Key::moment},
        {"and Alt", M, super | shift | alt, false, EventType::KeyDown, Key::none},
        {"and Ctrl", M, super | shift | control, false, EventType::KeyDown, Key::none},
        {"Caps Lock on", M, super | shift, true, EventType::KeyDown, Key::none},
        {"no Shift", M, super, false, EventType::KeyDown, Key::none},
        {"no Super", M, shift, false, EventType::KeyDown, Key::none},
        {"another key", 57, super | shift, false, EventType::KeyDown, Key::none},
        {"key up", M, super | shift, false, EventType::KeyUp, Key::none},
        {"a held key's repeat", M, super | shift, false, EventType::KeyDown, Key::none},
    };
    for (const Case &c : cases) {
        Platform::Keys::RawKeyEvent e{c.type, Platform::Keys::Key::other, c.flags, c.xKey};
        e.autoRepeat = std::string_view(c.name) == "a held key's repeat";
        EXPECT_EQ(HandleController::match(e, c.caps), c.want) << c.name;
    }
}

// On X11 the system-wide watch sees every key, those typed into this
// application's own windows too, which the local watch also gets: each press
// acts once, a held key's repeats not at all.
TEST_F(HandleFixture, EachPressActsOnceWhicheverWatchesSeeIt)
{
    start();
    ASSERT_EQ(store->state(), CaptureStore::State::recording);
    const qsizetype before = store->typed().size();
    auto repeat = [](Platform::Keys::RawKeyEvent event) {
        event.autoRepeat = true;
        return event;
    };
    // This application's window: kept from it, and marked once.
    EXPECT_FALSE(local.send(key(M, super | shift)));
    EXPECT_EQ(global.send(key(M, super | shift)), std::optional<bool>(true));
    EXPECT_TRUE(local.send(key(M, super | shift | alt)));
    EXPECT_FALSE(local.send(repeat(key(M, super | shift))));
    EXPECT_EQ(global.send(repeat(key(M, super | shift))), std::optional<bool>(true));
    // Another application's: it still gets the key.
    EXPECT_EQ(global.send(key(M, super | shift)), std::optional<bool>(true));
    EXPECT_TRUE(waitUntil([&] { return store->typed().size() == before + 2; }));
    EXPECT_EQ(store->typed().last().text, QStringLiteral("Moment marked"));

    // Folding, typed in this window: folds and stays folded.
    const bool unfolded = store->unfolded();
    EXPECT_FALSE(local.send(key(L, super | shift)));
    EXPECT_EQ(global.send(key(L, super | shift)), std::optional<bool>(true));
    EXPECT_EQ(global.send(repeat(key(L, super | shift))), std::optional<bool>(true));
    // The global watch acts on the next turn; a moment after it shows when
    // the fold has been done.
    EXPECT_EQ(global.send(key(M, super | shift)), std::optional<bool>(true));
    EXPECT_TRUE(waitUntil([&] { return store->typed().size() == before + 3; }));
    EXPECT_EQ(store->unfolded(), !unfolded);
    caps = true;
    EXPECT_TRUE(local.send(key(L, super | shift)));
    EXPECT_EQ(store->unfolded(), !unfolded);
    stop();
}

// Without the system-wide watch (Wayland) this application's keys act.
TEST_F(HandleFixture, WithoutGlobalKeysTheLocalWatchActs)
{
    global.allowed = false;
    start();
    const qsizetype before = store->typed().size();
    EXPECT_FALSE(local.send(key(M, super | shift)));
    EXPECT_EQ(store->typed().size(), before + 1);
    const bool unfolded = store->unfolded();
    EXPECT_FALSE(local.send(key(L, super | shift)));
    EXPECT_EQ(store->unfolded(), !unfolded);
    stop();
}

// Without global keys (Wayland) only this application's keys are watched,
// until a later show finds them allowed.
TEST_F(HandleFixture, GlobalMonitorOnlyWhenAllowedAtShow)
{
    global.allowed = false;
    handle()->show();
    EXPECT_FALSE(global.hasTap());
    EXPECT_EQ(local.installed(), 1);
    global.allowed = true;
    handle()->show();
    EXPECT_FALSE(global.hasTap());
    handle()->hide();
    handle()->show();
    EXPECT_TRUE(global.hasTap());
}

// The shortcuts are named with where they work: everywhere with a
// system-wide watch, only in Velto's windows without one (Wayland).
TEST_F(HandleFixture, TheShortcutsSayWhereTheyWork)
{
    const struct {
        bool globalKeys;
        const char *place;
    } rows[] = {{true, ""}, {false, "in Velto's window"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.globalKeys);
        global.allowed = row.globalKeys;
        HandleView view(store.get());
        EXPECT_EQ(view.keysPlace(), QString::fromUtf8(row.place));
        start();
        EXPECT_EQ(view.keysPlace(), QString::fromUtf8(row.place)) << "while shown";
        stop();
    }
}
