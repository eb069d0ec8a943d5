// The first-note choice: the microphone card, the default button, call
// noticing and the notification ask, and the polling's end.

#include "Features/Onboarding/FirstNoteStep.h"

#include "Features/Settings/Store/Settings.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;
using Mic = Platform::MicPermission::Status;
using Testing::waitUntil;

namespace {

// The step runs on a simulated microphone and a fake clock, and whatever it asks of the outside
// only raises a counter. Tests set the microphone's state before make(), so the step starts from
// it. The step points into the fixture, which outlives it because each test holds the step as a
// local.
class FirstNoteStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = Platform::Sim::makeServices(dir.path());
        clock = Platform::Sim::fakeClock(services);
        settings = std::make_unique<Settings>(services.defaults.get(), &autostart);
    }
    std::unique_ptr<FirstNoteStep> make()
    {
        // Stands in for opening the system's settings: it counts the call and reports success.
        auto permissions = std::make_unique<Permissions>(&mic, [this](Permissions::Panel) {
            ++opened;
            return true;
        });
        // The notification ask is a coroutine that finishes at once, so nothing that awaits it is
        // held up.
        FirstNoteStep::Deps deps{std::move(permissions), clock, settings.get(), [this]() -> QCoro::Task<> {
                                     ++asks;
                                     co_return;
                                 }};
        return std::make_unique<FirstNoteStep>(
            std::move(deps), [this] { ++tests; }, [this] { ++waits; });
    }

    QTemporaryDir dir;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Platform::Sim::SimAutostart autostart;
    Platform::Sim::SimMicPermission mic;
    std::unique_ptr<Settings> settings;
    int opened = 0, asks = 0, tests = 0, waits = 0;
};

} // namespace

// The press before the grant must have no effect at all: asks ends at 1, so only the second press
// asked for notifications.
TEST_F(FirstNoteStepTest, AnUndecidedMicrophoneIsAskedForThenTheTestStarts)
{
    mic.current = Mic::notDetermined;
    auto step = make();
    EXPECT_FALSE(step->micAllowed());
    step->test();
    EXPECT_EQ(tests, 0) << "no test without the microphone";
    QSignalSpy changed(step.get(), &FirstNoteStep::micAllowedChanged);
    step->allowMic();
    ASSERT_TRUE(waitUntil([&] { return step->micAllowed(); })) << "the answer shows without waiting for the poll";
    EXPECT_EQ(mic.requests, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(changed.count(), 1);
    step->test();
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(asks, 1);
}

TEST_F(FirstNoteStepTest, ARefusedMicrophoneOpensItsSettingsAndAGrantShowsWithinASecond)
{
    mic.current = Mic::denied;
    auto step = make();
    step->allowMic();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(mic.requests, 0) << "a decided microphone is not asked again";
    mic.current = Mic::authorised; // allowed in the settings
    // One millisecond short of the poll. Events are processed before the check so that an early
    // answer would have time to show.
    clock->advance(999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(step->micAllowed());
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return step->micAllowed(); }));
}

TEST_F(FirstNoteStepTest, WaitingTurnsCallNoticingOnAndBothChoicesAskForNotifications)
{
    for (bool noticing : {false, true}) {
        settings->setNoticeCalls(noticing);
        // Both passes share the fixture's counters, so they start again from zero.
        asks = waits = 0;
        auto step = make();
        // The spy is made after the setting is prepared and so hears only wait(): one change when
        // noticing was off, none when it was already on.
        QSignalSpy stored(settings.get(), &Settings::noticeCallsChanged);
        step->wait();
        EXPECT_TRUE(settings->noticeCalls());
        EXPECT_EQ(stored.count(), noticing ? 0 : 1);
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(asks, 1);
    }
}

TEST_F(FirstNoteStepTest, LeavingStopsThePolling)
{
    mic.current = Mic::denied;
    auto step = make();
    EXPECT_TRUE(step->permissions()->watching());
    step->leave();
    EXPECT_FALSE(step->permissions()->watching());
    mic.current = Mic::authorised;
    // Three polling periods pass with the microphone granted, enough for a poll still running to
    // notice it.
    clock->advance(3s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(step->micAllowed()) << "nothing reads the microphone once the step is gone";
}
