/*
 * Drives an AccessibilityWake against fake switches and a fake clock and compares the exact list
 * of switch writes, so an extra or reordered write fails just as a missing one does. wake() turns
 * accessibility on for a process, restLater() starts a three-minute wait and rest() undoes the
 * change at once. The writes and the per-process record together show what the object holds itself
 * responsible for undoing.
 */
#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeDesktop.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Testing::u8List;

namespace {

class AccessibilityWakeTest : public ::testing::Test {
protected:
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        // Events queued while the clock moved are run here, so that their effect is in place
        // before the next expectation.
        QCoreApplication::processEvents();
    }

    Platform::Sim::FakeA11ySwitches switches;
    Platform::Sim::FakeClock clock;
    // Held by pointer so that a test can destroy it early; 1 is the id it takes for its own
    // process.
    std::unique_ptr<AccessibilityWake> wake = std::make_unique<AccessibilityWake>(switches, clock, 1);
};

} // namespace

TEST_F(AccessibilityWakeTest, RestsThreeMinutesAfterTheLastDictation)
{
    wake->wake(200, false);
    wake->restLater();
    advance(120s);
    // If the first wait were not cancelled here, the switch would go off at 180 s, only 60 s into
    // the next step, instead of at 300 s.
    wake->wake(200, false);
    wake->restLater();
    advance(179s);
    EXPECT_EQ(switches.isEnabled(), true);
    advance(1s);
    EXPECT_EQ(switches.isEnabled(), false);
    EXPECT_EQ(switches.writes, u8List({"enabled=on", "enabled=on", "enabled=off"}));
    EXPECT_EQ(wake->record(200), std::nullopt);
    advance(10min);
    EXPECT_EQ(switches.writes.size(), 3);
}

TEST_F(AccessibilityWakeTest, AWakeCancelsAScheduledRest)
{
    wake->wake(200, false);
    wake->restLater();
    advance(100s);
    wake->wake(200, false); // a new dictation began and has not ended yet
    advance(200s);
    EXPECT_EQ(switches.isEnabled(), true);
}

TEST_F(AccessibilityWakeTest, ElectronSwitchesTheScreenReaderFlagOnlyWhenItWasOff)
{
    wake->wake(300, true);
    EXPECT_EQ(wake->record(300), true);
    wake->rest();
    EXPECT_EQ(switches.writes, u8List({"enabled=on", "reader=on", "enabled=off", "reader=off"}));

    switches.writes.clear();
    switches.preset(false, true); // a screen reader runs
    wake->wake(300, true);
    EXPECT_EQ(wake->record(300), false);
    wake->rest();
    EXPECT_EQ(switches.writes, u8List({"enabled=on", "enabled=off"}));
    EXPECT_EQ(switches.screenReaderEnabled(), true);

    // A record of false is looked at again on the next wake.
    switches.writes.clear();
    wake->wake(300, true);
    // Accessibility is still on, yet the next wake writes it again, unlike in LeavesAlone, where
    // it was on before the first wake.
    switches.preset(true, false); // the screen reader quit meanwhile
    wake->wake(300, true);
    EXPECT_EQ(wake->record(300), true);
    EXPECT_EQ(switches.writes, u8List({"enabled=on", "enabled=on", "reader=on"}));
}

TEST_F(AccessibilityWakeTest, LeavesAlone)
{
    wake->wake(1, true); // this process
    EXPECT_TRUE(switches.writes.isEmpty());

    switches.preset(true, false); // accessibility was on before we came
    wake->wake(200, false);
    wake->rest();
    EXPECT_TRUE(switches.writes.isEmpty());
    EXPECT_EQ(switches.isEnabled(), true);
}

TEST_F(AccessibilityWakeTest, QuittingRestsAtOnce)
{
    wake->wake(200, false);
    wake->restLater();
    // The clock has not moved, so the off is written by the destruction itself.
    wake.reset();
    EXPECT_EQ(switches.writes, u8List({"enabled=on", "enabled=off"}));
}
