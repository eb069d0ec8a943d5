// The key sensor over the real X11 source, in a private Xvfb display.

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Sim/FakeClock.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <utility>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

namespace {

constexpr quint32 xkAltR = 0xffea, xkEscape = 0xff1b, xkA = 0x61;

class KeySensorX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb.ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        client = std::make_unique<Testing::XClient>(xvfb.name());
        if (!client->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
        DictationLog::setFile(DictationFiles(Platform::Paths::under(dir.path())).log());
    }

    std::unique_ptr<KeySensor> sensor()
    {
        source = std::make_unique<X11KeySource>(posted, X11KeySource::Options{xvfb.name()});
        auto s = std::make_unique<KeySensor>(*source, clock);
        s->onSignal = [this](const SensorSignal &signal) { signals_ << signal.toString(); };
        return s;
    }

    void tap(quint32 keysym)
    {
        client->key(keysym, true);
        client->key(keysym, false);
    }

    QTemporaryDir dir;
    Testing::XvfbDisplay xvfb;
    std::unique_ptr<Testing::XClient> client;
    Platform::Sim::FakeClock clock;
    PostedKeys posted{clock};
    std::unique_ptr<X11KeySource> source;
    QStringList signals_;
};

TEST_F(KeySensorX11Test, RightAltIsTheDictationKey)
{
    auto s = sensor();
    s->arm(DictationKey::rightOption);
    ASSERT_TRUE(s->holdMode());
    client->key(xkAltR, true);
    ASSERT_TRUE(waitUntil([&] { return signals_.size() >= 1; }));
    client->key(xkAltR, false);
    ASSERT_TRUE(waitUntil([&] { return signals_.size() >= 2; }));
    EXPECT_EQ(signals_, (QStringList{"key(down)", "key(up)"}));
}

TEST_F(KeySensorX11Test, KeysThePosterPostsAreNotTheUsersButAnotherClientsAre)
{
    auto s = sensor();
    s->arm(DictationKey::rightOption);
    s->setWatchingTyping(true);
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
    s->arm(DictationKey::rightOption);
    ASSERT_TRUE(client->focusWindow());
    QList<quint32> got;
    auto typed = [&](const QList<quint32> &expected) {
        waitUntil([&] {
            got += client->windowPresses();
            return got.size() >= expected.size();
        });
        return std::exchange(got, {}) == expected;
    };

    s->setWatchingTyping(true); // the letter's userTouched shows the sensor saw all before it
    s->setSessionLive(true);
    tap(xkEscape);
    tap(xkA);
    EXPECT_TRUE(typed({xkA})) << "Escape stays away from the focused window";
    EXPECT_TRUE(waitUntil([&] { return signals_.contains("userTouched"); }));
    EXPECT_EQ(signals_, (QStringList{"escape", "userTouched"}));

    s->setSessionLive(false);
    signals_.clear();
    tap(xkEscape);
    tap(xkA);
    EXPECT_TRUE(typed({xkEscape, xkA})) << "once the session ended Escape reaches it again";
    EXPECT_TRUE(waitUntil([&] { return signals_.size() >= 2; }));
    EXPECT_EQ(signals_, (QStringList{"userTouched", "userTouched"}));
}

} // namespace
