// The real X11 key source in a private Xvfb display, driven through XTest
// by a second client (the user, as far as the source knows) and by the
// program's own poster.

#include "Platform/Keys/HotKeys.h"
#include "Platform/Keys/ShortcutCodes.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Sim/FakeClock.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"

#include "Support/SystemTest.h"
#include "LetterKeysyms.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

using Velto::Testing::xkA;
using Velto::Testing::xkB;

namespace {

constexpr quint32 xkAltR = 0xffea, xkAltL = 0xffe9, xkEscape = 0xff1b, xkSpace = 0x20;

class X11KeySourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb.ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        client = std::make_unique<Testing::XClient>(xvfb.name());
        if (!client->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
    }

    X11KeySource source() { return X11KeySource(posted, {xvfb.name()}); }
    X11KeyPoster poster() { return X11KeyPoster(posted, {xvfb.name()}); }

    std::unique_ptr<KeyTap> recordingTap(X11KeySource &src)
    {
        return src.createTap([this](const RawKeyEvent &e) {
            events << e;
            return true;
        });
    }

    // The sentinel key (A) proves every earlier event was delivered.
    bool typeSentinel()
    {
        const int code = letter(xkA);
        auto releases = [&] {
            return std::count_if(events.cbegin(), events.cend(),
                                 [&](const RawKeyEvent &e) { return e.type == EventType::KeyUp && number(e) == code; });
        };
        const auto before = releases();
        client->key(xkA, true);
        client->key(xkA, false);
        return waitUntil([&] { return releases() > before; });
    }

    // One number per key, to compare sequences: a named key's own, else
    // its X key code past those.
    static int number(const RawKeyEvent &e) { return e.key == Key::other ? 100 + e.nativeCode : int(e.key); }
    int letter(quint32 keysym) const { return 100 + client->keycode(keysym); }

    // The keys of the user's key events, in order; releases negative.
    QList<int> userKeys() const
    {
        QList<int> out;
        for (const RawKeyEvent &e : events)
            out << (e.type == EventType::KeyUp ? -number(e) : number(e));
        return out;
    }

    Testing::XvfbDisplay xvfb;
    std::unique_ptr<Testing::XClient> client;
    Platform::Sim::FakeClock clock;
    PostedKeys posted{clock};
    QList<RawKeyEvent> events;
};

TEST_F(X11KeySourceTest, SeesRightAltPressedAndReleased)
{
    auto src = source();
    EXPECT_TRUE(src.globalKeysAllowed());
    auto tap = recordingTap(src);
    ASSERT_TRUE(tap);
    EXPECT_TRUE(tap->isEnabled());
    client->key(xkAltR, true);
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 1; }));
    client->key(xkAltR, false);
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    // Another program's XTest keys are the user's.
    const QList<RawKeyEvent> expected{
        {EventType::ModifierChanged, Key::rightAlt, Modifier::alt | Modifier::rightAlt},
        {EventType::ModifierChanged, Key::rightAlt, {}},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(X11KeySourceTest, KeysCarryTheModifiersHeldAroundThem)
{
    auto src = source();
    auto tap = recordingTap(src);
    ASSERT_TRUE(tap);
    client->key(xkAltL, true);
    client->key(xkEscape, true);
    client->key(xkEscape, false);
    client->key(xkAltL, false);
    ASSERT_TRUE(typeSentinel());
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events[0].key, Key::leftAlt);
    EXPECT_EQ(events[1], (RawKeyEvent{EventType::KeyDown, Key::escape, Modifier::alt | Modifier::leftAlt}));
    EXPECT_EQ(events[2], (RawKeyEvent{EventType::KeyUp, Key::escape, Modifier::alt | Modifier::leftAlt}));
    EXPECT_EQ(events[3], (RawKeyEvent{EventType::ModifierChanged, Key::leftAlt, {}}));
}

TEST_F(X11KeySourceTest, LeavesOutThePostersKeysAndKeepsEveryoneElses)
{
    auto src = source();
    auto tap = recordingTap(src);
    ASSERT_TRUE(tap);
    auto own = poster();
    ASSERT_TRUE(own.canPost());
    const int letterA = letter(xkA);
    const int letterB = letter(xkB);

    // Ctrl+B from the poster, then the other client's B and its sentinel:
    // only the other client's keys arrive, without the poster's Ctrl. The
    // server serves the two connections in no fixed order, so the client
    // waits until the poster's keys were seen.
    ASSERT_TRUE(own.chord({PostKey::sym(Keysym::controlL)}, PostKey::sym(xkB)));
    ASSERT_TRUE(waitUntil([&] { return posted.pending() == 0; })) << "each posted key was seen once";
    client->key(xkB, true);
    client->key(xkB, false);
    ASSERT_TRUE(typeSentinel());
    EXPECT_EQ(userKeys(), (QList<int>{letterB, -letterB, letterA, -letterA}));
    for (const RawKeyEvent &e : events)
        EXPECT_EQ(e.modifiers, Modifiers());

    // While Escape is grabbed it comes as core events, which name no
    // device; the poster's are still left out.
    tap->setSwallow({.escape = true});
    events.clear();
    ASSERT_TRUE(own.tap(PostKey::sym(Keysym::escape)));
    ASSERT_TRUE(waitUntil([&] { return posted.pending() == 0; }));
    client->key(xkEscape, true);
    client->key(xkEscape, false);
    ASSERT_TRUE(typeSentinel());
    EXPECT_EQ(userKeys(), (QList<int>{int(Key::escape), -int(Key::escape), letterA, -letterA}));
}

TEST_F(X11KeySourceTest, ARecordedKeyMatchesOnceAndOnlyWithinItsLifetime)
{
    auto src = source();
    auto tap = recordingTap(src);
    ASSERT_TRUE(tap);
    const int letterA = letter(xkA);
    const int letterB = letter(xkB);
    // A press of B is recorded as posted, then the other client types B twice.
    const struct {
        const char *name;
        qint64 ageMs;
        QList<int> expected;
    } cases[] = {
        {"fresh: the first press is taken as posted, the rest is the user's",
         0,
         {-letterB, letterB, -letterB, letterA, -letterA}},
        {"just under a second old", PostedKeys::lifetimeMs - 1, {-letterB, letterB, -letterB, letterA, -letterA}},
        {"a second old: forgotten", PostedKeys::lifetimeMs, {letterB, -letterB, letterB, -letterB, letterA, -letterA}},
    };
    for (const auto &c : cases) {
        events.clear();
        posted.record(client->keycode(xkB), true);
        clock.advance(std::chrono::milliseconds(c.ageMs));
        for (int i = 0; i < 2; ++i) {
            client->key(xkB, true);
            client->key(xkB, false);
        }
        ASSERT_TRUE(typeSentinel()) << c.name;
        EXPECT_EQ(userKeys(), c.expected) << c.name;
        clock.advance(std::chrono::milliseconds(PostedKeys::lifetimeMs));
    }
}

TEST_F(X11KeySourceTest, GrabsEscapeOnlyWhileAsked)
{
    auto src = source();
    auto tap = recordingTap(src);
    ASSERT_TRUE(tap);
    ASSERT_TRUE(client->focusWindow());

    tap->setSwallow({.escape = true});
    client->key(xkEscape, true);
    client->key(xkEscape, false);
    ASSERT_TRUE(typeSentinel());
    EXPECT_EQ(client->windowPresses(), QList<quint32>{xkA}) << "Escape was withheld";
    // Still seen, down and up, once each: during the grab the release comes
    // as a core event instead of a raw one.
    QList<EventType> escapes;
    for (const RawKeyEvent &e : events)
        if (e.key == Key::escape)
            escapes << e.type;
    EXPECT_EQ(escapes, (QList<EventType>{EventType::KeyDown, EventType::KeyUp}));

    tap->setSwallow({});
    client->key(xkEscape, true);
    client->key(xkEscape, false);
    ASSERT_TRUE(typeSentinel());
    EXPECT_EQ(client->windowPresses(), (QList<quint32>{xkEscape, xkA}));

    // A disabled tap withholds nothing.
    tap->setSwallow({.escape = true});
    tap->setEnabled(false);
    client->key(xkEscape, true);
    client->key(xkEscape, false);
    tap->setEnabled(true);
    ASSERT_TRUE(typeSentinel());
    EXPECT_EQ(client->windowPresses(), (QList<quint32>{xkEscape, xkA}));
}

TEST_F(X11KeySourceTest, ChordReportsAltSpaceAndFailsWhenTaken)
{
    auto src = source();
    QList<bool> presses;
    auto chord = src.registerChord([&](bool pressed) { presses << pressed; });
    ASSERT_TRUE(chord);
    EXPECT_FALSE(src.registerChord([](bool) {})) << "a second grab of Alt+Space is refused";
    client->key(xkAltL, true);
    client->key(xkSpace, true);
    client->key(xkSpace, false);
    client->key(xkAltL, false);
    ASSERT_TRUE(waitUntil([&] { return presses.size() >= 2; }));
    EXPECT_EQ(presses, (QList<bool>{true, false}));
}

TEST_F(X11KeySourceTest, HotKeysFireUnderLocksAndLeaveOutWhatAnotherClientHolds)
{
    constexpr quint32 xkSuperL = 0xffeb, xkShiftL = 0xffe1, xkBackslash = 0x5c, xkCapsLock = 0xffe5;
    auto mine = source().createHotKeys();
    auto theirs = source().createHotKeys();
    ASSERT_TRUE(mine && theirs);
    QList<int> presses;
    mine->setPressed([&](int id) { presses << id; });
    ASSERT_TRUE(mine->grab(1, 42, 0x100));    // Super+backslash
    EXPECT_FALSE(theirs->grab(9, 42, 0x100)); // already held: refused, nothing thrown
    ASSERT_TRUE(mine->grab(2, 42, 0x300));    // Super+Shift+backslash is another combination
    EXPECT_FALSE(mine->grab(3, 52, 0x100));   // no key has that code

    const auto chord = [&](QList<quint32> held) {
        for (quint32 k : held)
            client->key(k, true);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            client->key(*it, false);
    };
    chord({xkSuperL, xkBackslash});
    chord({xkSuperL, xkShiftL, xkBackslash});
    client->key(xkCapsLock, true);
    client->key(xkCapsLock, false);
    chord({xkSuperL, xkBackslash});
    client->key(xkCapsLock, true);
    client->key(xkCapsLock, false);
    ASSERT_TRUE(waitUntil([&] { return presses.size() >= 3; }));
    EXPECT_EQ(presses, (QList<int>{1, 2, 1}));

    // Let go, and the other client may have it.
    mine->release(1);
    EXPECT_TRUE(theirs->grab(9, 42, 0x100));
}

TEST(ShortcutCodes, KeysymsAndPortableCodesGoBothWays)
{
    for (int code : {0, 15, 29, 36, 42, 48, 49, 51, 53, 96, 122, 123, 124, 125, 126})
        EXPECT_EQ(shortcutCodeOfKeysym(keysymOfShortcutCode(code)), code) << code;
    EXPECT_EQ(shortcutCodeOfKeysym('R'), 15); // a shifted letter is its key
    EXPECT_EQ(keysymOfShortcutCode(52), 0u);
    EXPECT_EQ(shortcutCodeOfKeysym(0xffe1), -1);
}

TEST_F(X11KeySourceTest, ALostDisplayDisablesTheTapAndSaysSo)
{
    auto src = source();
    auto tap = recordingTap(src);
    ASSERT_TRUE(tap);
    auto own = poster();
    ASSERT_TRUE(own.canPost());
    client.reset(); // a plain Xlib client ends the process when its server goes
    xvfb.kill();
    // Another test's server, started after the loss, takes a display
    // number of its own: the lost display's name reaches nothing.
    Testing::XvfbDisplay next;
    ASSERT_TRUE(next.ok());
    EXPECT_NE(next.name(), xvfb.name());
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events.last().type, EventType::TapLost);
    EXPECT_FALSE(tap->isEnabled());
    tap->setEnabled(true);
    EXPECT_FALSE(tap->isEnabled());
    EXPECT_FALSE(src.createTap([](const RawKeyEvent &) { return true; }));
    // The poster stops posting, and the process lives on. Its own connection
    // may learn of the loss a moment after the source's: the first write into
    // a socket the server just closed can still succeed.
    EXPECT_TRUE(waitUntil([&] { return !own.tap(PostKey::sym(xkA)); }));
    EXPECT_FALSE(own.canPost());
}

} // namespace
