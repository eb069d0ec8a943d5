// The real X11 key source in a private Xvfb display, driven through XTest.

#include "Platform/Keys/X11KeySource.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

namespace {

constexpr quint32 xkAltR = 0xffea, xkAltL = 0xffe9, xkEscape = 0xff1b, xkSpace = 0x20, xkA = 0x61;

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

    X11KeySource source(bool injectedIsSynthetic = true)
    {
        X11KeySource::Options options;
        options.display = xvfb.name();
        options.injectedIsSynthetic = injectedIsSynthetic;
        return X11KeySource(options);
    }

    std::unique_ptr<KeyTap> recordingTap(X11KeySource &src)
    {
        return src.createTap([this](const RawKeyEvent &e) {
            events << e;
            return true;
        });
    }

    // The sentinel key proves every earlier event was delivered.
    bool typeSentinel()
    {
        client->key(xkA, true);
        client->key(xkA, false);
        return waitUntil([&] { return !events.isEmpty() && events.last().type == EventType::KeyUp; });
    }

    Testing::XvfbDisplay xvfb;
    std::unique_ptr<Testing::XClient> client;
    QList<RawKeyEvent> events;
};

TEST_F(X11KeySourceTest, SeesRightAltPressedAndReleased)
{
    for (bool injectedIsSynthetic : {true, false}) {
        auto src = source(injectedIsSynthetic);
        EXPECT_TRUE(src.globalKeysAllowed());
        auto tap = recordingTap(src);
        ASSERT_TRUE(tap);
        EXPECT_TRUE(tap->isEnabled());
        events.clear();
        client->key(xkAltR, true);
        ASSERT_TRUE(waitUntil([&] { return events.size() >= 1; }));
        client->key(xkAltR, false);
        ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
        const QList<RawKeyEvent> expected{
            {EventType::FlagsChanged, KeyCode::rightOption, Flag::option | Flag::rightOption, injectedIsSynthetic},
            {EventType::FlagsChanged, KeyCode::rightOption, 0, injectedIsSynthetic},
        };
        EXPECT_EQ(events, expected) << "synthetic " << injectedIsSynthetic;
    }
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
    EXPECT_EQ(events[0].keyCode, KeyCode::leftOption);
    EXPECT_EQ(events[1], (RawKeyEvent{EventType::KeyDown, KeyCode::escape, Flag::option | Flag::leftOption, true}));
    EXPECT_EQ(events[2], (RawKeyEvent{EventType::KeyUp, KeyCode::escape, Flag::option | Flag::leftOption, true}));
    EXPECT_EQ(events[3], (RawKeyEvent{EventType::FlagsChanged, KeyCode::leftOption, 0, true}));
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
        if (e.keyCode == KeyCode::escape)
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

TEST_F(X11KeySourceTest, ALostDisplayDisablesTheTapAndSaysSo)
{
    auto src = source();
    auto tap = recordingTap(src);
    ASSERT_TRUE(tap);
    client.reset(); // an Xlib client ends the process when its server goes
    xvfb.kill();
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events.last().type, EventType::TapDisabledByUserInput);
    EXPECT_FALSE(tap->isEnabled());
    tap->setEnabled(true);
    EXPECT_FALSE(tap->isEnabled());
    EXPECT_FALSE(src.createTap([](const RawKeyEvent &) { return true; }));
}

TEST(X11KeySource, WaylandSessionsGetNoTapAndNoChord)
{
    X11KeySource::Options options;
    options.wayland = true;
    X11KeySource src(options);
    EXPECT_FALSE(src.globalKeysAllowed());
    EXPECT_FALSE(src.createTap([](const RawKeyEvent &) { return true; }));
    EXPECT_FALSE(src.registerChord([](bool) {}));
    EXPECT_FALSE(src.secureInputEnabled());
}

} // namespace
