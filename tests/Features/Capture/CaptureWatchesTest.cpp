/*
 * Drives a CaptureStore by hand and checks what it watches for while recording: sound levels,
 * silence, the two-hour limit, whether the other side is heard, input changes, sleep and the end
 * of a call. Recording time comes from the milliseconds given to each tick, while polls, timeouts
 * and sleep follow the fixture's clock, so hours pass in a few calls and the two have to be moved
 * separately. A stop that the store decides on itself finishes later, so those tests wait for the
 * idle state before they read the stop reason from disk.
 */
#include "CaptureStoreFixture.h"

#include "Features/Settings/Store/Settings.h"

using namespace Velto;
using namespace Velto::Testing;
using State = CaptureStore::State;
using Reason = CaptureStore::StopReason;
using std::chrono::milliseconds;

namespace {
const float quiet = 0.0f; // target 0
const float loud = 0.1f;  // -20 dBFS: target 0.75
} // namespace

TEST(CaptureLevels, TheScaleMapsMinus50To0AndMinus10To1)
{
    struct Case {
        float rms;
        float target;
    };
    // The scale is linear in decibels: target = (dB + 50) / 40, held between 0 and 1. An rms of
    // 0.0316228 is -30 dBFS, so (-30 + 50) / 40 = 0.5. Zero has no finite decibel value and still
    // has to give 0, and full scale stays at 1 where the formula alone would give 1.25.
    const Case cases[] = {{0.0f, 0.0f}, {0.00316228f, 0.0f}, {0.0316228f, 0.5f}, {0.316228f, 1.0f}, {1.0f, 1.0f}};
    for (const Case &c : cases)
        EXPECT_NEAR(CaptureStore::levelTarget(c.rms), c.target, 1e-4) << c.rms;
}

TEST_F(StoreFixture, LevelsRiseQuicklyAndFallSlowly)
{
    start();
    // A rising level covers 60% of the gap to its target per tick, so 0 goes to 0.6 and then to
    // 0.6 + 0.4 * 0.6 = 0.84. A falling one covers 15%, which takes 0.6 to 0.51 when the target is
    // 0.
    store->tick(tick(100, 1.0f, 1.0f));
    EXPECT_NEAR(store->levelYou(), 0.6, 1e-6);
    EXPECT_NEAR(store->levelOthers(), 0.6, 1e-6);
    store->tick(tick(200, 1.0f, 0.0f));
    EXPECT_NEAR(store->levelYou(), 0.84, 1e-6);
    EXPECT_NEAR(store->levelOthers(), 0.6 * 0.85, 1e-6);
    // Pausing drops the level to zero at once instead of letting it fall tick by tick. Elapsed
    // time stays at 200, the last tick taken before the pause.
    store->togglePause();
    EXPECT_EQ(store->levelYou(), 0.0);
    store->tick(tick(300, 1.0f, 1.0f));
    EXPECT_EQ(store->elapsedMs(), 200) << "ticks do nothing while paused";
    store->togglePause();
    EXPECT_EQ(store->levelYou(), 0.0) << "resuming restores no level";
    audio();
    stop();
}

TEST_F(StoreFixture, TheSilenceCountdownRunsItsLast30SecondsThenStops)
{
    start();
    struct Row {
        qint64 ms;
        std::optional<QString> warning;
    };
    const QString line = QStringLiteral("Nothing heard for 5 minutes. Stopping in %1 s.");
    // Seconds left are rounded up: at 270'001 ms there are 29'999 ms to go and the line still says
    // 30, at 299'001 there are 999 and it says 1.
    const Row rows[] = {{0, std::nullopt},
                        {269'999, std::nullopt},
                        {270'000, line.arg(30)},
                        {270'001, line.arg(30)},
                        {299'001, line.arg(1)}};
    for (const Row &r : rows) {
        store->tick(tick(r.ms, quiet, quiet));
        EXPECT_EQ(store->warning(), r.warning) << r.ms;
    }
    // One loud tick on either side restarts the count and takes the line away.
    store->tick(tick(299'100, quiet, loud));
    EXPECT_FALSE(store->warning());
    // The new count starts at this first quiet tick, not at the loud one before it: 299'200 +
    // 300'000 = 599'200, so 599'199 is still recording.
    store->tick(tick(299'200, quiet, quiet));
    store->tick(tick(599'199, quiet, quiet));
    EXPECT_EQ(store->state(), State::recording);
    audio();
    store->tick(tick(599'200, quiet, quiet));
    ASSERT_TRUE(waitUntil([&] { return store->state() == State::idle; }));
    EXPECT_EQ(diskMeta()->stopReason, QStringLiteral("silence"));
}

TEST_F(StoreFixture, TheSilenceLimitFollowsTheSettings)
{
    Settings settings(&defaults, nullptr);
    // Zero minutes is taken as a real limit, not as "off": the first quiet tick, 100 ms in, ends
    // the recording.
    settings.setSilenceStopMinutes(0);
    store->setSettings(&settings);
    start();
    audio();
    store->tick(tick(100, quiet, quiet));
    ASSERT_TRUE(waitUntil([&] { return store->state() == State::idle; }));
    EXPECT_EQ(diskMeta()->stopReason, QStringLiteral("silence"));
}

TEST_F(StoreFixture, TheTwoHourLineCountsMinutesDownAndStopsAtTheLimit)
{
    start();
    struct Row {
        qint64 ms;
        std::optional<QString> warning;
    };
    const QString line = QStringLiteral("Two hours is the limit. Stopping in %1 min.");
    // Minutes left are rounded up too: 7'139'999 leaves 60'001 ms and reads 2, one millisecond
    // later exactly 60'000 are left and it reads 1. One side is loud in each row, which keeps the
    // silence countdown out of the way.
    const Row rows[] = {{6'899'999, std::nullopt},
                        {6'900'000, line.arg(5)},
                        {7'139'999, line.arg(2)},
                        {7'140'000, line.arg(1)},
                        {7'199'999, line.arg(1)}};
    for (const Row &r : rows) {
        store->tick(tick(r.ms, loud, quiet));
        EXPECT_EQ(store->warning(), r.warning) << r.ms;
    }
    // A loud tick leaves the two-hour line alone.
    store->tick(tick(7'199'999, loud, loud));
    EXPECT_EQ(store->warning(), line.arg(1));
    audio();
    store->tick(tick(7'200'000, loud, quiet));
    ASSERT_TRUE(waitUntil([&] { return store->state() == State::idle; }));
    EXPECT_EQ(diskMeta()->stopReason, QStringLiteral("cap"));
}

TEST_F(StoreFixture, TheOtherSideHeardFiveSecondsMarksTheRecordingDualOnce)
{
    start();
    // The fourth argument is how long the other side has been heard so far. At 4999 ms the grant
    // is already remembered as allowed, but the layout stays unset on disk until 5000.
    store->tick(tick(1000, loud, loud, 4999, true));
    EXPECT_FALSE(diskMeta()->audioLayout);
    EXPECT_EQ(defaults.stringValue("systemAudioGrant"), QStringLiteral("allowed"));
    store->tick(tick(1100, loud, loud, 5000, true));
    EXPECT_EQ(diskMeta()->audioLayout, QStringLiteral("dual"));
    EXPECT_EQ(store->othersHeardMs(), 5000);
    audio();
    stop();
    // Finishing the recording must not overwrite the layout that was written while it ran.
    EXPECT_EQ(diskMeta()->audioLayout, QStringLiteral("dual"));
    EXPECT_TRUE(logLines().contains("recording: the other side was heard for 5 s, uploading as dual"));
}

TEST_F(StoreFixture, ASilentTapWhileAnotherAppPlaysIsJudgedDeniedAfter45Seconds)
{
    start();
    ASSERT_TRUE(store->othersWords()->running());
    // The grant watch asks the sound server every 5 s, off the main thread.
    sensors.set({Platform::SensedProcess{4242, QStringLiteral("org.example.player"), false, true}});
    // The sensors are set before the clock reaches the poll, and the answer comes back from
    // another thread, so the test waits for it. Ticks sent earlier would find nothing playing and
    // start no doubt.
    clock.advance(milliseconds(5000));
    ASSERT_TRUE(waitUntil([&] { return store->somethingPlaying(); }));

    struct Row {
        qint64 ms;
        bool denied;
    };
    // The doubt starts at the first tick that is quiet on the other side while something plays,
    // not at the start of the recording: 10'000 + 45'000 = 55'000.
    const Row rows[] = {{10'000, false}, {54'999, false}, {55'000, true}};
    for (const Row &r : rows) {
        store->tick(tick(r.ms, loud, quiet));
        EXPECT_EQ(bool(store->othersNotice()), r.denied) << r.ms;
    }
    EXPECT_EQ(store->othersNotice(),
              QStringLiteral("Only your side is being recorded. Allow system audio to get everyone else."));
    EXPECT_EQ(defaults.stringValue("systemAudioGrant"), QStringLiteral("denied"));
    // The judgement also ends othersWords, which was running at the start, but not necessarily
    // within the same tick.
    ASSERT_TRUE(waitUntil([&] { return !store->othersWords()->running(); }));
    EXPECT_TRUE(logLines().contains(
        "recording: the tap gave nothing but silence while another app played; system audio looks denied"));

    // Heard later: the notice goes, "allowed" is remembered.
    store->tick(tick(56'000, loud, loud, 100, true));
    // 100 ms of sound is enough to take the judgement back, far less than the 5 s the dual layout
    // needs.
    EXPECT_FALSE(store->othersNotice());
    EXPECT_EQ(defaults.stringValue("systemAudioGrant"), QStringLiteral("allowed"));
    audio();
    stop();
}

TEST_F(StoreFixture, NothingPlayingResetsTheDoubt)
{
    start();
    sensors.set({Platform::SensedProcess{4242, QStringLiteral("org.example.player"), false, true}});
    clock.advance(milliseconds(5000));
    ASSERT_TRUE(waitUntil([&] { return store->somethingPlaying(); }));
    store->tick(tick(10'000, loud, quiet));
    sensors.set({});
    clock.advance(milliseconds(5000));
    ASSERT_TRUE(waitUntil([&] { return !store->somethingPlaying(); }));
    // This tick sees nothing playing and clears the doubt begun at 10'000, which would otherwise
    // have led to the notice at 55'000. The next doubt begins at 40'000, so the notice is due at
    // 85'000.
    store->tick(tick(30'000, loud, quiet));
    sensors.set({Platform::SensedProcess{4242, QStringLiteral("org.example.player"), false, true}});
    clock.advance(milliseconds(5000));
    ASSERT_TRUE(waitUntil([&] { return store->somethingPlaying(); }));
    store->tick(tick(40'000, loud, quiet));
    store->tick(tick(84'999, loud, quiet));
    EXPECT_FALSE(store->othersNotice()) << "the 45 s must be continuous";
    store->tick(tick(85'000, loud, quiet));
    EXPECT_TRUE(store->othersNotice());
    audio();
    stop();
}

TEST_F(StoreFixture, InputChangesCarryOnWithANoticeOrStop)
{
    start();
    // The argument says whether recording can go on: true only puts up a notice, false further
    // down stops with the reason "input".
    store->inputChanged(true);
    EXPECT_EQ(store->warning(), QStringLiteral("The microphone changed. Still recording."));
    // A second notice while one shows is dropped; the first clears after 10 s.
    store->inputChanged(true);
    clock.advance(milliseconds(9999));
    EXPECT_TRUE(store->warning());
    clock.advance(milliseconds(1));
    EXPECT_FALSE(store->warning());

    audio();
    store->inputChanged(false);
    ASSERT_TRUE(waitUntil([&] { return store->state() == State::idle; }));
    EXPECT_EQ(diskMeta()->stopReason, QStringLiteral("input"));
    store->inputChanged(true);
    EXPECT_FALSE(store->warning()) << "no recording, no notice";
}

TEST_F(StoreFixture, ANoticeIsNotClearedWhenSomethingElseReplacedIt)
{
    start();
    store->inputChanged(true);
    store->tick(tick(6'900'000, loud, quiet)); // the two-hour line takes over
    // The notice's own 10 s timeout falls due here. It may clear the warning only while its own
    // text is showing, or it would wipe the two-hour line.
    clock.advance(milliseconds(10'000));
    EXPECT_EQ(store->warning(), QStringLiteral("Two hours is the limit. Stopping in 5 min."));
    audio();
    stop();
}

TEST_F(StoreFixture, AShortSleepCarriesOnWithSilenceAndALongOneSaves)
{
    struct Case {
        qint64 asleepMs;
        bool carriesOn;
    };
    // Exactly five minutes asleep still carries on; one millisecond more saves.
    for (const Case c : {Case{300'000, true}, Case{300'001, false}}) {
        start();
        audio();
        store->tick(tick(1000, loud, quiet));
        ASSERT_TRUE(sleep.holdingSleep());
        sleep.fire();
        EXPECT_FALSE(sleep.holdingSleep()) << "the piece is closed before sleep is let go";
        clock.systemSleep(milliseconds(c.asleepMs));
        // If this notice replaced the first time, the sleep would measure 0 ms and the 300'001
        // case would carry on instead of saving.
        sleep.fire(); // a second notice keeps the first time
        sleep.fireWake();
        if (c.carriesOn) {
            ASSERT_TRUE(waitUntil([&] { return store->warning().has_value(); }));
            EXPECT_EQ(store->warning(), QStringLiteral("This computer slept for 300 s. The recording carried on."));
            EXPECT_EQ(store->state(), State::recording);
            EXPECT_TRUE(sleep.holdingSleep());
            // Five minutes of silence are not worth joining here.
            store->stopForQuit();
            // No wait here, unlike after the other stops: stopForQuit must have the reason on disk
            // before it returns.
            EXPECT_EQ(diskMeta()->stopReason, QStringLiteral("quit"));
        } else {
            ASSERT_TRUE(waitUntil([&] { return store->state() == State::idle; }));
            EXPECT_EQ(diskMeta()->stopReason, QStringLiteral("sleep"));
            EXPECT_TRUE(logLines().contains("recording: this computer slept 5 min, saving the recording"));
        }
    }
    EXPECT_TRUE(logLines().contains("recording: this computer is going to sleep, holding at 00:01"));
    // Waking with no recording does nothing.
    sleep.fireWake();
    // Lets queued work run first, so that a late reaction to the wake would show in the state.
    QCoreApplication::processEvents();
    EXPECT_EQ(store->state(), State::idle);
}

TEST_F(StoreFixture, TheCallEndedNoticeUnfoldsOnlyWhenTheCountdownBegins)
{
    start();
    int kept = 0;
    store->onKeepRecording = [&] { ++kept; };
    store->keepRecording();
    EXPECT_EQ(kept, 0) << "no countdown, nothing to keep";

    // Folded by hand first, so that the unfolding below can only come from the countdown starting.
    store->setUnfolded(false);
    store->setCallEnded(CaptureStore::CallEnded::savingIn(12));
    EXPECT_TRUE(store->unfolded());
    EXPECT_EQ(store->callEndedLine(), QStringLiteral("The call ended. Saving in 12\u00A0s."));
    store->setUnfolded(false);
    store->setCallEnded(CaptureStore::CallEnded::savingIn(11));
    EXPECT_FALSE(store->unfolded()) << "counting down does not unfold again";
    // keepRecording calls the handler and also switches the notice to "still recording" itself:
    // the handler here only counts, yet the line has changed before setCallEnded is called again.
    store->keepRecording();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(store->callEndedLine(), QStringLiteral("The call ended. Still recording, Stop is yours."));
    store->setCallEnded(CaptureStore::CallEnded::stillRecording());
    EXPECT_FALSE(store->unfolded()) << "still recording never unfolds";
    audio();
    stop();
    // The notice belongs to one recording, so stopping clears it.
    EXPECT_FALSE(store->callEnded());
}
