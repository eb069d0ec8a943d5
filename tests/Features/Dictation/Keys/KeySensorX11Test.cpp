// The key sensor over the real X11 source, in a private Xvfb display.

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Platform/Keys/KeyboardLayout.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Sim/FakeClock.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <utility>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

namespace {

// X keysyms for the keys these tests press. Right Alt is xkAltR or xkAltGr depending on the
// layout, so both are listed.
constexpr quint32 xkAltR = 0xffea, xkEscape = 0xff1b, xkA = 0x61, xkQ = 0x71, xkControlR = 0xffe4, xkAltGr = 0xfe03;
constexpr unsigned int altMask = 1 << 3; // Mod1

class KeySensorX11Test : public ::testing::Test {
protected:
    // Both checks come before any test body, since everything below needs a live display and a
    // client that can send keys to it.
    void SetUp() override
    {
        if (!xvfb.ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        client = std::make_unique<Testing::XClient>(xvfb.name());
        if (!client->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
    }

    // Replaces `source`, which the sensor holds by reference, so a sensor from an earlier call
    // must be gone before the next call. The signals are collected as strings in the order they
    // come, which is what the tests compare.
    std::unique_ptr<KeySensor> sensor()
    {
        source = std::make_unique<X11KeySource>(posted, X11KeySource::Options{xvfb.name()});
        auto s = std::make_unique<KeySensor>(*source, clock);
        QObject::connect(s.get(), &KeySensor::sensed,
                         [this](const SensorSignal &signal) { signals_ << signal.toString(); });
        return s;
    }

    /// Whether `window` (the focused client's unless named) is pressed exactly
    /// `expected` next.
    bool typed(const QList<quint32> &expected, Testing::XClient *window = nullptr)
    {
        // Presses may arrive over several polls, so they are added up until there are enough of
        // them. The order counts too: with {A} expected, an Escape that slipped through would be
        // the first press got, and the comparison fails. If the wait runs out, the list is too
        // short and fails as well. Releases are not looked at.
        window = window ? window : client.get();
        QList<quint32> got;
        waitUntil([&] {
            got += window->windowPresses();
            return got.size() >= expected.size();
        });
        return got == expected;
    }

    void tap(quint32 keysym)
    {
        client->key(keysym, true);
        client->key(keysym, false);
    }

    QTemporaryDir dir;
    Testing::XvfbDisplay xvfb;
    std::unique_ptr<Testing::XClient> client;
    // The order of these members matters: `posted` is built on `clock`, and `source` on `posted`
    // and the display's name. Members are destroyed in reverse, so each goes before what it relies
    // on.
    Platform::Sim::FakeClock clock;
    PostedKeys posted{clock};
    std::unique_ptr<X11KeySource> source;
    QStringList signals_;
};

TEST_F(KeySensorX11Test, RightAltIsTheDictationKey)
{
    auto s = sensor();
    s->arm(DictationKey::rightAlt);
    ASSERT_TRUE(s->holdMode());
    client->key(xkAltR, true);
    // The press has to be sensed while the key is still held, so a sensor that reported only on
    // the release would fail here.
    ASSERT_TRUE(waitUntil([&] { return signals_.size() >= 1; }));
    client->key(xkAltR, false);
    ASSERT_TRUE(waitUntil([&] { return signals_.size() >= 2; }));
    EXPECT_EQ(signals_, (QStringList{"key(down)", "key(up)"}));
}

TEST_F(KeySensorX11Test, KeysThePosterPostsAreNotTheUsersButAnotherClientsAre)
{
    auto s = sensor();
    s->arm(DictationKey::rightAlt);
    s->setWatchingTyping(true);
    // The poster and the source share `posted`, through which the source can tell the poster's
    // keys from those `client` sends over the same display.
    X11KeyPoster poster(posted, {xvfb.name()});
    ASSERT_TRUE(poster.canPost());

    // The poster's keys come first (the client waits until they were
    // seen); had the sensor taken them for the user's they would lead the
    // signals.
    ASSERT_TRUE(poster.tap(PostKey::sym(xkAltR)));
    ASSERT_TRUE(poster.tap(PostKey::sym(xkA)));
    ASSERT_TRUE(waitUntil([&] { return posted.pending() == 0; }));
    tap(xkAltR);
    tap(xkA);
    ASSERT_TRUE(waitUntil([&] { return signals_.size() >= 3; }));
    EXPECT_EQ(signals_, (QStringList{"key(down)", "key(up)", "userTouched"}));
}

TEST_F(KeySensorX11Test, EscapeIsGrabbedWhileTheSessionIsLive)
{
    auto s = sensor();
    s->arm(DictationKey::rightAlt);
    ASSERT_TRUE(client->focusWindow());
    s->setWatchingTyping(true); // the letter's userTouched shows the sensor saw all before it
    s->setSessionLive(true);
    tap(xkEscape);
    tap(xkA);
    // Escape was tapped first, so the letter being the first press the window gets shows that
    // Escape did not reach it.
    EXPECT_TRUE(typed({xkA})) << "Escape stays away from the focused window";
    EXPECT_TRUE(waitUntil([&] { return signals_.contains("userTouched"); }));
    EXPECT_EQ(signals_, (QStringList{"escape", "userTouched"}));

    s->setSessionLive(false);
    signals_.clear();
    tap(xkEscape);
    tap(xkA);
    EXPECT_TRUE(typed({xkEscape, xkA})) << "once the session ended Escape reaches it again";
    // Outside a live session Escape is typing like any other key, so the two taps give two
    // userTouched and no escape signal.
    EXPECT_TRUE(waitUntil([&] { return signals_.size() >= 2; }));
    EXPECT_EQ(signals_, (QStringList{"userTouched", "userTouched"}));
}

// The default key of each layout, held with Q: the sensor reports the
// press, the interruption and the release, and the application gets the
// combination whole. On de, AltGr+Q (@) isn't the dictation key at all.
TEST_F(KeySensorX11Test, TheLayoutsDefaultKeyLeavesTypedCombinationsToTheApplication)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("setxkbmap is not installed");
    // On de the right Alt key types characters, so the default moves to right Control; on us it
    // types none and is itself the default.
    const struct {
        const char *layout;
        DictationKey key;
        quint32 keysym;
    } rows[] = {{"de", DictationKey::rightControl, xkControlR}, {"us", DictationKey::rightAlt, xkAltR}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.layout);
        ASSERT_TRUE(xvfb.setLayout(QString::fromLatin1(row.layout)));
        // Read only after setLayout, because both the expected default and the AltGr part below
        // depend on the layout now in force.
        const X11KeyboardLayout layout(xvfb.name());
        ASSERT_EQ(DictationKeys::platformDefault(layout.rightAltTypes()), row.key);
        Testing::XClient typist(xvfb.name()); // reads the new keymap
        ASSERT_TRUE(typist.focusWindow());
        auto s = sensor();
        s->arm(row.key);
        ASSERT_TRUE(s->holdMode());
        // The fixture's list outlives each row, so what the row before left in it must go.
        signals_.clear();
        typist.key(row.keysym, true);
        typist.key(xkQ, true);
        typist.key(xkQ, false);
        typist.key(row.keysym, false);
        // Only presses count here, so the whole combination is two entries: the held key itself
        // and then Q. A sensor that swallowed the dictation key would leave Q alone.
        EXPECT_TRUE(typed({row.keysym, xkQ}, &typist));
        ASSERT_TRUE(waitUntil([&] { return signals_.size() >= 3; }));
        // Q going down while the key is held gives the one interrupt; Q coming up adds nothing
        // before key(up).
        EXPECT_EQ(signals_, (QStringList{"key(down)", "interrupt", "key(up)"}));

        // Of the two rows only de gets here. AltGr and Q are both pressed, yet one signal is
        // expected, the letter's.
        if (layout.rightAltTypes()) {
            signals_.clear();
            s->setWatchingTyping(true); // each letter says the sensor read all before it
            typist.key(xkAltGr, true);
            typist.key(xkQ, true);
            typist.key(xkQ, false);
            typist.key(xkAltGr, false);
            EXPECT_TRUE(typed({xkAltGr, xkQ}, &typist));
            ASSERT_TRUE(waitUntil([&] { return !signals_.isEmpty(); }));
            EXPECT_EQ(signals_, QStringList{"userTouched"}) << "AltGr is no dictation key here";
        }
    }
}

// A window manager binding Alt+Escape holds one state of Escape; the session
// still takes plain Escape from the application.
TEST_F(KeySensorX11Test, EscapeIsGrabbedWhileTheSessionIsLiveBesideAWindowManagersBinding)
{
    Testing::XClient windowManager(xvfb.name());
    // Taken before the sensor goes live, so that its grab meets one already there. X refuses a
    // grab for any modifier as a whole when another client holds even one combination of that key,
    // so plain Escape must still be won beside this one.
    ASSERT_TRUE(windowManager.grabOnRoot(xkEscape, altMask));
    auto s = sensor();
    s->arm(DictationKey::rightAlt);
    ASSERT_TRUE(client->focusWindow());
    s->setWatchingTyping(true);
    s->setSessionLive(true);
    tap(xkEscape);
    tap(xkA);
    EXPECT_TRUE(typed({xkA})) << "Escape stays away from the focused window";
    EXPECT_TRUE(waitUntil([&] { return signals_.contains("userTouched"); }));
    EXPECT_EQ(signals_, (QStringList{"escape", "userTouched"}));

    s->setSessionLive(false);
    tap(xkEscape);
    tap(xkA);
    // Ending the session has to give up the sensor's grab of plain Escape even with the other
    // client's binding still in place.
    EXPECT_TRUE(typed({xkEscape, xkA})) << "once the session ended Escape reaches it again";
}

} // namespace
