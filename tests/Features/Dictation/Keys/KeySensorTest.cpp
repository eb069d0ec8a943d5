// The key sensor's event sequences, against a scripted key source.

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"

#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace Velto::Platform::Keys;

namespace {

// Feeds scripted key events to a KeySensor and checks two things for each: whether the event is
// passed on or withheld, and which signals it causes. Arming picks the mode: a tap that sees the
// key events, called hold mode, or a registered chord when no tap can be had. Events go through
// the fake source into the sensor, whose signals the fixture collects as text. A fake clock drives
// the check that replaces a lost tap, so the 100 ms limit is tested without waiting.
RawKeyEvent modifier(Key code, bool down, Platform::Keys::Modifiers alsoHeld = {})
{
    return {EventType::ModifierChanged, code, (down ? modifiersOf(code) : Modifiers()) | alsoHeld};
}

RawKeyEvent key(Key code, bool down, Platform::Keys::Modifiers flags = {})
{
    return {down ? EventType::KeyDown : EventType::KeyUp, code, flags};
}

RawKeyEvent click()
{
    return {EventType::PointerPressed};
}

const Key letterA = Key::other;
// Events carry a generic bit and a bit for the side; the sensor needs the second to tell the twin
// keys apart.
const Platform::Keys::Modifiers leftAltHeld = Modifier::alt | Modifier::leftAlt;

class KeySensorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Signals are stored as text so that a whole sequence can be compared in one line.
        QObject::connect(&sensor, &KeySensor::sensed, [this](const SensorSignal &s) { signals_ << s.toString(); });
    }

    // Sends one event; returns "pass", "swallow" or "no tap" and the signals it caused.
    QString send(const RawKeyEvent &event)
    {
        // Makes signals_ hold only what this one event caused; tests that use the clock have to
        // clear it themselves.
        signals_.clear();
        // The answer is empty when no tap exists, which is different from a tap that withholds the
        // event.
        const auto answer = source.send(event);
        if (!answer)
            return QStringLiteral("no tap");
        return *answer ? QStringLiteral("pass") : QStringLiteral("swallow");
    }

    // Also gives an empty list when the file cannot be opened, so a check for exact lines fails in
    // that case rather than passing.
    QStringList logLines()
    {
        log.flush();
        QFile f(log.file());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines << QString::fromUtf8(line).section(u' ', 2); // drop the date and time
        return lines;
    }

    QTemporaryDir dir;
    DictationLog log{DictationFiles(Platform::Paths::under(dir.path())).log()};
    Platform::Sim::FakeKeySource source;
    Platform::Sim::FakeClock clock;
    // Built from source, clock and log, so it must stay declared below them; it is then also
    // destroyed before them.
    KeySensor sensor{source, clock, nullptr, &log};
    // Qt by default defines the word without the underscore as a macro, so the underscore cannot
    // be dropped.
    QStringList signals_;
};

struct ArmCase {
    const char *name;
    bool allowed;
    bool tapFails;
    bool chordFails;
    bool holdMode;
    // The exact log line expected, without date and time.
    const char *line;
};

void PrintTo(const ArmCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeySensorArming : public KeySensorTest, public ::testing::WithParamInterface<ArmCase> {};

TEST_P(KeySensorArming, ChoosesTheModeAndLogsIt)
{
    const ArmCase &c = GetParam();
    // The source has to be set up before arm, because arm is where the mode is chosen.
    source.allowed = c.allowed;
    source.tapFails = c.tapFails;
    source.chordFails = c.chordFails;
    sensor.arm(DictationKey::leftSuper);
    EXPECT_EQ(sensor.holdMode(), c.holdMode);
    EXPECT_EQ(sensor.globalKeysAllowed(), c.allowed);
    EXPECT_EQ(source.hasTap(), c.holdMode);
    // The chord is only the fallback: it is never registered beside a tap, and when it fails too
    // the sensor has neither.
    EXPECT_EQ(source.hasChord(), !c.holdMode && !c.chordFails);
    EXPECT_EQ(logLines(), QStringList{QString::fromUtf8(c.line)});
}

// Hold mode needs both the permission and a tap that can be created. The log keeps the two
// failures apart: "accessibility false" when keys are not allowed, "accessibility true" when only
// the tap failed.
const ArmCase armCases[] = {
    {"Tap", true, false, false, true, "sensor: tap created for leftCommand"},
    {"NoGlobalKeys", false, false, false, false, "sensor: no tap (accessibility false), chord registered"},
    {"TapFailed", true, true, false, false, "sensor: no tap (accessibility true), chord registered"},
    {"NothingWorks", false, false, true, false, "sensor: no tap (accessibility false), chord failed"},
};
INSTANTIATE_TEST_SUITE_P(Modes, KeySensorArming, ::testing::ValuesIn(armCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeySensorTest, OptionSpaceSwallowsTheChordAndItsRepeats)
{
    sensor.arm(DictationKey::altSpace);
    // The source is told in advance what to withhold, so this set has to follow the armed key.
    EXPECT_TRUE(source.swallow().altSpace);
    EXPECT_EQ(send(modifier(Key::leftAlt, true)), "pass");
    EXPECT_TRUE(signals_.isEmpty());
    EXPECT_EQ(send(key(Key::space, true, leftAltHeld)), "swallow");
    EXPECT_EQ(signals_, QStringList{"key(down)"});
    // A key repeat looks like another key-down; it must be withheld like the first but must not
    // report a second press.
    EXPECT_EQ(send(key(Key::space, true, leftAltHeld)), "swallow");
    EXPECT_TRUE(signals_.isEmpty());
    // Option let go first: Space keeps repeating without it, which is another key.
    EXPECT_EQ(send(modifier(Key::leftAlt, false)), "pass");
    EXPECT_TRUE(signals_.isEmpty());
    EXPECT_EQ(send(key(Key::space, true)), "pass");
    EXPECT_EQ(signals_, QStringList{"interrupt"});
    // The press that began with Alt+Space is still open, so its release belongs to the sensor even
    // though Alt is already up.
    EXPECT_EQ(send(key(Key::space, false)), "swallow");
    EXPECT_EQ(signals_, QStringList{"key(up)"});
    // A plain Space afterwards is typing.
    EXPECT_EQ(send(key(Key::space, true)), "pass");
    EXPECT_EQ(send(key(Key::space, false)), "pass");
    EXPECT_TRUE(signals_.isEmpty());
}

TEST_F(KeySensorTest, ModifierKeyReportsEdgesAndInterruptions)
{
    sensor.arm(DictationKey::rightAlt);
    // A modifier used as the dictation key is reported but still passed on, unlike Alt+Space, so
    // its normal use keeps working.
    EXPECT_EQ(send(modifier(Key::rightAlt, true)), "pass");
    EXPECT_EQ(signals_, QStringList{"key(down)"});
    EXPECT_EQ(send(key(letterA, true, Modifier::alt | Modifier::rightAlt)), "pass");
    EXPECT_EQ(signals_, QStringList{"interrupt"});
    EXPECT_EQ(send(click()), "pass");
    EXPECT_TRUE(signals_.isEmpty()) << "a click interrupts only the left keys";
    EXPECT_EQ(send(modifier(Key::rightAlt, false)), "pass");
    EXPECT_EQ(signals_, QStringList{"key(up)"});
    // A release with no open press gives no second key(up).
    EXPECT_EQ(send(modifier(Key::rightAlt, false)), "pass");
    EXPECT_TRUE(signals_.isEmpty());
}

TEST_F(KeySensorTest, LeftKeysAreInterruptedByAClick)
{
    for (DictationKey k : {DictationKey::leftAlt, DictationKey::leftSuper}) {
        // On the second round the left Alt press is still open, since it was never released;
        // arming drops it, so Super gets a key(down) of its own.
        sensor.arm(k);
        const Key code = k == DictationKey::leftAlt ? Key::leftAlt : Key::leftSuper;
        send(modifier(code, true));
        EXPECT_EQ(signals_, QStringList{"key(down)"});
        EXPECT_EQ(send(click()), "pass");
        EXPECT_EQ(signals_, QStringList{"interrupt"});
    }
}

TEST_F(KeySensorTest, RightKeyIsReleasedWhileTheLeftTwinIsHeld)
{
    for (auto [k, right, left] : {std::tuple{DictationKey::rightAlt, Key::rightAlt, Key::leftAlt},
                                  std::tuple{DictationKey::rightSuper, Key::rightSuper, Key::leftSuper}}) {
        sensor.arm(k);
        send(modifier(right, true));
        EXPECT_EQ(signals_, QStringList{"key(down)"});
        // The left twin's event also carries the right key's bits, as both are down; it must
        // neither repeat nor end the press.
        send(modifier(left, true, modifiersOf(right)));
        EXPECT_TRUE(signals_.isEmpty());
        // The generic bit stays set by the left key; the right one is up.
        send(modifier(right, false, modifiersOf(left)));
        EXPECT_EQ(signals_, QStringList{"key(up)"});
        send(modifier(left, false));
        EXPECT_TRUE(signals_.isEmpty());
    }
}

TEST_F(KeySensorTest, EscapeIsSwallowedOnlyWhileASessionIsLive)
{
    sensor.arm(DictationKey::rightAlt);
    EXPECT_FALSE(source.swallow().escape);
    EXPECT_EQ(send(key(Key::escape, true)), "pass");
    EXPECT_EQ(send(key(Key::escape, false)), "pass");
    EXPECT_TRUE(signals_.isEmpty());

    // A live session makes Escape the sensor's own key; outside one it belongs to the app and is
    // passed on unreported.
    sensor.setSessionLive(true);
    EXPECT_TRUE(source.swallow().escape);
    EXPECT_EQ(send(key(Key::escape, true)), "swallow");
    EXPECT_EQ(signals_, QStringList{"escape"});
    // The session ends before Escape comes up: its key-up is still withheld.
    sensor.setSessionLive(false);
    EXPECT_TRUE(source.swallow().escape);
    EXPECT_EQ(send(key(Key::escape, false)), "swallow");
    EXPECT_TRUE(signals_.isEmpty());
    // Once the withheld key-up is through, Escape is given back and the next press passes.
    EXPECT_FALSE(source.swallow().escape);
    EXPECT_EQ(send(key(Key::escape, true)), "pass");
}

TEST_F(KeySensorTest, YieldingReportsNoPressAndLetsTheKeyThrough)
{
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers(monitor);
    sensor.yieldToKeyPickers(pickers);
    // Yielding starts before arming here, so arm itself must leave Alt+Space out of what is
    // withheld.
    pickers.add(1);
    sensor.arm(DictationKey::altSpace);
    EXPECT_FALSE(source.swallow().altSpace);
    EXPECT_EQ(send(key(Key::space, true, leftAltHeld)), "pass");
    EXPECT_TRUE(signals_.isEmpty());
    EXPECT_EQ(send(key(Key::space, false, leftAltHeld)), "pass");
    pickers.add(-1);
    EXPECT_TRUE(source.swallow().altSpace) << "the last picker stopped: Alt+Space is withheld again";

    pickers.add(1);
    // Yielding also covers keys that are passed on anyway: the press must cause no signal, or
    // choosing a key would start a dictation.
    sensor.arm(DictationKey::rightAlt);
    EXPECT_EQ(send(modifier(Key::rightAlt, true)), "pass");
    EXPECT_EQ(send(modifier(Key::rightAlt, false)), "pass");
    EXPECT_TRUE(signals_.isEmpty());
}

TEST_F(KeySensorTest, RecordingKeyPickersMakeTheSensorYield)
{
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers(monitor);
    KeyPicker picker(pickers);
    sensor.yieldToKeyPickers(pickers);
    sensor.arm(DictationKey::altSpace);
    EXPECT_TRUE(source.swallow().altSpace);
    picker.start([](DictationKey) {});
    EXPECT_FALSE(source.swallow().altSpace) << "the picker must see Alt+Space";
    // The tap sees the key before the app does, so it has to let it through for the picker to get
    // it.
    EXPECT_EQ(send(key(Key::space, true, leftAltHeld)), "pass");
    EXPECT_TRUE(signals_.isEmpty());
    // The same event now reaches the picker, which takes Alt+Space and stops. That brings the
    // count back to zero, and the sensor withholds the chord again.
    EXPECT_FALSE(monitor.send(key(Key::space, true, leftAltHeld)));
    EXPECT_FALSE(picker.recording());
    EXPECT_TRUE(source.swallow().altSpace);
}

TEST_F(KeySensorTest, WatchingTypingReportsKeysAndClicksButNotSwallowedOnes)
{
    sensor.arm(DictationKey::altSpace);
    sensor.setSessionLive(true);
    sensor.setWatchingTyping(true);
    send(key(letterA, true));
    // With no press open a letter would cause no signal; watching makes it userTouched.
    EXPECT_EQ(signals_, QStringList{"userTouched"});
    send(click());
    EXPECT_EQ(signals_, QStringList{"userTouched"});
    send(key(Key::escape, true));
    EXPECT_EQ(signals_, QStringList{"escape"});
    // Escape and Alt+Space are the sensor's own while withheld, so they give their own signals and
    // no userTouched.
    send(key(Key::space, true, leftAltHeld));
    EXPECT_EQ(signals_, QStringList{"key(down)"});
    sensor.setWatchingTyping(false);
    // Alt+Space is still held from the step above, so without watching the letter counts as an
    // interruption of that press.
    send(key(letterA, true));
    EXPECT_EQ(signals_, QStringList{"interrupt"});
}

// The user's keys and clicks are counted whether or not typing is watched;
// the dictation key and Escape are not. This program's own posted keys
// never reach the sensor: the X11 source leaves them out (PostedKeys).
TEST_F(KeySensorTest, TheUsersKeysAndClicksAreCountedNotTheDictationKey)
{
    sensor.arm(DictationKey::rightAlt);
    // Only the difference from this starting value is compared, so the test does not depend on
    // where the counter begins.
    const quint64 before = sensor.userInputs();
    send(modifier(Key::rightAlt, true));
    send(modifier(Key::rightAlt, false));
    sensor.setSessionLive(true);
    send(key(Key::escape, true));
    // The session ends before the count is read; the Escape withheld during it must still not have
    // been counted.
    sensor.setSessionLive(false);
    EXPECT_EQ(sensor.userInputs(), before);
    send(key(letterA, true));
    send(click());
    EXPECT_EQ(sensor.userInputs(), before + 2);
}

TEST_F(KeySensorTest, ARearmForgetsAPressReportedBefore)
{
    sensor.arm(DictationKey::rightAlt);
    send(modifier(Key::rightAlt, true));
    EXPECT_EQ(signals_, QStringList{"key(down)"});
    // Disarming drops the tap but keeps the chosen key, which the sensor can still be asked for.
    sensor.disarm();
    EXPECT_FALSE(sensor.holdMode());
    EXPECT_EQ(sensor.key(), DictationKey::rightAlt);
    EXPECT_EQ(send(modifier(Key::rightAlt, false)), "no tap");
    sensor.arm(DictationKey::rightAlt);
    // The release belongs to a press from before the disarm. Reporting it would give a key(up)
    // with no key(down) in the new arming.
    send(modifier(Key::rightAlt, false));
    EXPECT_TRUE(signals_.isEmpty());
}

TEST_F(KeySensorTest, ChordModeWorksWhateverTheKey)
{
    // Without permission no tap is made, so the rest runs on the chord whatever key is armed.
    source.allowed = false;
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers(monitor);
    sensor.yieldToKeyPickers(pickers);
    sensor.arm(DictationKey::rightSuper);
    ASSERT_FALSE(sensor.holdMode());
    auto chord = [&](bool pressed) {
        signals_.clear();
        source.chord(pressed);
        return signals_;
    };
    EXPECT_EQ(chord(true), QStringList{"key(down)"});
    // The sensor reports changes only, so a repeated press or release of the chord stays silent.
    EXPECT_EQ(chord(true), QStringList{});
    EXPECT_EQ(chord(false), QStringList{"key(up)"});
    EXPECT_EQ(chord(false), QStringList{});
    pickers.add(1);
    // Yielding applies to the chord as well: while a picker records, its press is not reported.
    EXPECT_EQ(chord(true), QStringList{});
}

TEST_F(KeySensorTest, ATapReEnabledAtOnceIsKept)
{
    sensor.arm(DictationKey::rightAlt);
    // With false the fake lets the tap be switched on again at once; called without an argument it
    // leaves the tap disabled.
    source.disableTap(false);
    EXPECT_TRUE(source.tapEnabled());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(signals_.isEmpty());
    EXPECT_EQ(source.tapsCreated(), 1);
    // Only the line about creating the tap is there: a short loss is neither logged nor signalled.
    EXPECT_EQ(logLines().size(), 1);
}

TEST_F(KeySensorTest, ALostTapIsRecreatedAndEndsTheHeldPress)
{
    sensor.arm(DictationKey::rightAlt);
    sensor.setSessionLive(true);
    send(modifier(Key::rightAlt, true));
    source.disableTap();
    EXPECT_FALSE(source.tapEnabled());
    // The key(down) from the press above is still in the list, as disableTap and the clock do not
    // clear it.
    signals_.clear();
    // One millisecond short of the limit nothing may happen yet; the next step reaches 100
    // exactly.
    clock.advance(std::chrono::milliseconds(99));
    EXPECT_TRUE(signals_.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    // No key(up) is sent for the held key: its release may have gone unseen, so tapLost has to end
    // the press for the listener.
    EXPECT_EQ(signals_, (QStringList{"tapLost", "tapRestored"}));
    EXPECT_EQ(source.tapsCreated(), 2);
    EXPECT_TRUE(sensor.holdMode());
    EXPECT_TRUE(source.swallow().escape) << "the new tap withholds what the old one did";
    EXPECT_EQ(send(modifier(Key::rightAlt, false)), "pass");
    EXPECT_TRUE(signals_.isEmpty()) << "the press ended with the lost tap";
    EXPECT_EQ(logLines(),
              (QStringList{"sensor: tap created for rightOption", "sensor: tap still disabled after 100 ms, recreating",
                           "sensor: tap recreated"}));
}

TEST_F(KeySensorTest, ATapThatCannotBeRecreatedFallsBackToTheChord)
{
    sensor.arm(DictationKey::rightAlt);
    source.disableTap();
    // Set only after arming, so that the first tap works and just its replacement fails.
    source.tapFails = true;
    signals_.clear();
    clock.advance(std::chrono::milliseconds(100));
    // No tapRestored follows, so a listener can tell that hold mode is gone.
    EXPECT_EQ(signals_, QStringList{"tapLost"});
    EXPECT_FALSE(sensor.holdMode());
    EXPECT_FALSE(source.hasTap());
    EXPECT_EQ(logLines().last(), "sensor: tap could not be recreated, chord registered");
    signals_.clear();
    // The fallback has to work at once, without arming again.
    source.chord(true);
    EXPECT_EQ(signals_, QStringList{"key(down)"});
}

TEST_F(KeySensorTest, DisarmCancelsAPendingHealthCheck)
{
    sensor.arm(DictationKey::rightAlt);
    source.disableTap();
    sensor.disarm();
    clock.advance(std::chrono::milliseconds(200));
    // Waits until the cancelled sleep has really gone, so that a health check still running could
    // not act after the assertions below.
    EXPECT_TRUE(Testing::waitUntil([&] { return clock.pendingSleeps() == 0; }));
    EXPECT_TRUE(signals_.isEmpty());
    EXPECT_EQ(source.tapsCreated(), 1);
}

TEST_F(KeySensorTest, OwnerMayDisarmFromInsideASignal)
{
    sensor.arm(DictationKey::rightAlt);
    sensor.setSessionLive(true);
    // Removes the fixture's own connection too, so the lambda below is the only listener and
    // signals_ is not filled in this test.
    QObject::disconnect(&sensor, &KeySensor::sensed, nullptr, nullptr);
    QObject::connect(&sensor, &KeySensor::sensed, [&](const SensorSignal &s) {
        if (s == SensorSignal::escape())
            sensor.disarm();
    });
    // The sensor is disarmed in the middle of this call, yet the answer for the event must still
    // come back as withheld.
    EXPECT_EQ(send(key(Key::escape, true)), "swallow");
    EXPECT_FALSE(sensor.holdMode());
    // The tap is switched off at once but may still exist, because its own callback is what led
    // here and it cannot be destroyed under it.
    EXPECT_FALSE(source.tapEnabled());
    // The tap is let go once its callback has returned.
    EXPECT_TRUE(Testing::waitUntil([&] { return !source.hasTap(); }));
}

} // namespace
