// The detector's loop end to end on the fake clock: scripted senses, a
// recording double, and the call card over recorded panels.

#include "DetectorFixture.h"

using namespace Velto;
using namespace Velto::Testing;
using K = CaptureStore::CallEnded::Kind;

namespace {
// True just for a card that asks about a detected call. The started card and the test card leave
// visible() empty even while they are shown, so tests about those look at prompt().model()
// instead.
bool askCardUp(MeetingDetector &d)
{
    return d.prompt().visible().has_value();
}
} // namespace

// Follows one call from detection through the card to a recording. begin() already takes one tick
// and run(4) adds four, after which the card must be up.
TEST_F(DetectorFixture, AnAskedCallIsRecordedFromTheCardAndTheOfferGoes)
{
    senses.set(zoomCall());
    begin();
    EXPECT_EQ(detector->watch(), MeetingDetector::Watch::watching);
    run(4);
    ASSERT_TRUE(askCardUp(*detector));
    ASSERT_TRUE(detector->offer());
    EXPECT_EQ(detector->statusLine(QStringLiteral("00:00"), false), QStringLiteral("Zoom call detected"));
    EXPECT_EQ(panels.shownCount(), 1);
    EXPECT_EQ(linesStarting(QStringLiteral("card: shown for zoom")).size(), 1);

    // The effects are checked straight after the press, with no run() between: the start has
    // reached the capture double, the offer and card are gone and the call counts as being
    // recorded.
    detector->prompt().record();
    ASSERT_EQ(capture.starts.size(), 1u);
    EXPECT_EQ(capture.starts[0].title, QStringLiteral("Zoom call"));
    EXPECT_EQ(capture.starts[0].platform, MeetingPlatform::zoom);
    EXPECT_EQ(capture.starts[0].appId, zoom);
    EXPECT_FALSE(detector->offer());
    EXPECT_FALSE(askCardUp(*detector));
    EXPECT_TRUE(detector->recordingCall());
    EXPECT_EQ(detector->statusLine(QStringLiteral("00:07"), false),
              QStringLiteral("Recording your Zoom call \u00B7 00:07"));
    EXPECT_EQ(linesStarting(QStringLiteral("recording: Record pressed for zoom")).size(), 1);

    // While it records, a second record does nothing, not even a log line.
    const int before = int(lines().size());
    detector->record(*detector->recordingCall(), true);
    EXPECT_EQ(capture.starts.size(), 1u);
    EXPECT_EQ(lines().size(), before);
}

TEST_F(DetectorFixture, SigningOutHidesTheAskCardAndNeverStopsARecording)
{
    senses.set(zoomCall());
    begin();
    run(4);
    ASSERT_TRUE(askCardUp(*detector));
    // The sign-in state is picked up on a tick, so one second has to pass before the card, call
    // and offer are gone.
    signedIn = false;
    run(1);
    EXPECT_FALSE(askCardUp(*detector));
    EXPECT_FALSE(detector->call());
    EXPECT_FALSE(detector->offer());
    EXPECT_EQ(detector->watch(), MeetingDetector::Watch::signedOut);
    EXPECT_EQ(detector->statusLine({}, false), QStringLiteral("Not signed in"));

    // A recording running while sensing is off goes on however quiet it gets.
    capture.isActive = true;
    senses.set(quiet());
    // Twenty quiet seconds are longer than the whole path to an automatic stop, which takes about
    // fourteen in the countdown test below, so a wrong stop would show up here.
    run(20);
    EXPECT_TRUE(capture.stops.empty());
}

// With noticing off the detector can no longer tell whether the call has ended, so a countdown
// already under way must be called off and not run out.
TEST_F(DetectorFixture, TurningNoticingOffDuringTheCountdownBringsTheCallBack)
{
    senses.set(zoomCall());
    begin();
    run(4);
    detector->prompt().record();
    run(6); // live long enough to arm the watch
    senses.set(quiet());
    run(3);
    // Three quiet seconds are enough for the countdown to begin, so the setting changes while it
    // is running.
    ASSERT_TRUE(capture.notice);
    EXPECT_EQ(capture.notice->kind, K::savingIn);

    settings.noticeCalls = false;
    run(1);
    EXPECT_FALSE(capture.notice);
    EXPECT_EQ(linesStarting(QStringLiteral("recording: the call is back")).size(), 1);
    // Longer than the ten-second countdown, so a countdown that had just lost its notice would
    // still reach its stop and fail the next check.
    run(15);
    EXPECT_TRUE(capture.stops.empty());
    // The second argument tells statusLine that the recording is paused. The line still names the
    // Zoom call, which shows that the recording stayed tied to it.
    EXPECT_EQ(detector->statusLine(QStringLiteral("00:30"), true),
              QStringLiteral("Paused: your Zoom call \u00B7 00:30"));
}

// A missing microphone permission changes the status line but does not keep the card away. The
// refusal is set before the call appears and takes effect when Record is pressed.
TEST_F(DetectorFixture, WithoutTheMicrophoneTheCardStillShowsAndARefusedStartIsLogged)
{
    senses.mic = false;
    capture.refuse = QStringLiteral("Velto can't use the microphone.");
    senses.set(zoomCall());
    begin();
    EXPECT_EQ(detector->statusLine({}, false), QStringLiteral("Not watching: microphone not allowed"));
    run(4);
    ASSERT_TRUE(askCardUp(*detector));
    detector->prompt().record();
    // The refusal comes back after record() has returned, so the test waits for the detector to
    // let go of the call and does not check at once.
    EXPECT_TRUE(waitUntil([&] { return !detector->recordingCall(); }));
    EXPECT_EQ(linesStarting(QStringLiteral("recording: did not start (")),
              QStringList{QStringLiteral("recording: did not start (Velto can't use the microphone.)")});
    // Treated as dismissed: the card does not come straight back.
    run(5);
    EXPECT_FALSE(askCardUp(*detector));
}

// With this setting the recording starts by itself, and the card that appears confirms it and does
// not ask. The log must hold no "card: shown" line, since that one belongs to the asking card.
TEST_F(DetectorFixture, RecordingWithoutAskingShowsTheStartedCardWhoseStopStops)
{
    settings.recordWithoutAsking = true;
    senses.set(zoomCall());
    begin();
    run(4);
    ASSERT_EQ(capture.starts.size(), 1u);
    EXPECT_EQ(linesStarting(QStringLiteral("recording: started without asking for zoom")).size(), 1);
    EXPECT_TRUE(linesStarting(QStringLiteral("card: shown")).isEmpty());
    CallPromptModel *card = detector->prompt().model();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->kind(), CallPromptModel::Kind::started);
    EXPECT_FALSE(detector->prompt().visible()) << "a started card is never `visible`";

    detector->prompt().stop();
    // Comparing the whole vector proves that there was exactly one stop, with the reason a user's
    // own stop carries and not callEnded.
    ASSERT_EQ(capture.stops, std::vector{CaptureStore::StopReason::you});
    EXPECT_EQ(linesStarting(QStringLiteral("recording: stopped from the confirmation")).size(), 1);
    EXPECT_FALSE(detector->prompt().model());
}

// The recording starts outside the detector while a call is already known. The next tick ties it
// to that call, and three further ticks must not adopt it or log it again.
TEST_F(DetectorFixture, ARecordingStartedByHandDuringACallIsAdoptedOnce)
{
    senses.set(zoomCall());
    begin();
    run(2);
    capture.isActive = true; // the menu's plain record item
    run(1);
    ASSERT_TRUE(detector->recordingCall());
    EXPECT_EQ(linesStarting(QStringLiteral("recording: started by hand during zoom")).size(), 1);
    run(3);
    EXPECT_EQ(linesStarting(QStringLiteral("recording: started by hand")).size(), 1);
}

// The reverse order of the test above: the recording is active before the call appears. It stays
// unrelated to the call, so the status line reads "Recording" and does not mention Zoom.
TEST_F(DetectorFixture, ARecordingAlreadyRunningWhenTheCallAppearsIsNotAdopted)
{
    capture.isActive = true;
    begin();
    run(2);
    senses.set(zoomCall());
    run(3);
    EXPECT_FALSE(detector->recordingCall());
    EXPECT_EQ(detector->statusLine(QStringLiteral("01:00"), false), QStringLiteral("Recording \u00B7 01:00"));
    EXPECT_EQ(detector->statusLine(QStringLiteral("01:00"), true), QStringLiteral("Recording paused \u00B7 01:00"));
}

TEST_F(DetectorFixture, TheCountdownNoticeFollowsEverySecondAndLogsOnceBeforeTheStop)
{
    senses.set(zoomCall());
    begin();
    run(4);
    detector->prompt().record();
    run(6);
    senses.set(quiet());
    // Fourteen quiet seconds cover the short wait before the countdown as well as its ten steps.
    run(14);
    // The capture double keeps a history of notices, in which an entry can be empty or of another
    // kind, so just the countdown entries are collected. The expected list then shows that no
    // second was skipped, repeated or out of order.
    std::vector<int> seconds;
    for (const auto &n : capture.notices)
        if (n && n->kind == K::savingIn)
            seconds.push_back(n->seconds);
    EXPECT_EQ(seconds, (std::vector{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // Ten notices but one log line: it is written when the countdown starts and not for its later
    // steps.
    EXPECT_EQ(linesStarting(QStringLiteral("recording: the call ended, saving in ")),
              QStringList{QStringLiteral("recording: the call ended, saving in 10 s unless kept")});
    // The stop may reach the capture double a little after the last tick, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return !capture.stops.empty(); }));
    EXPECT_EQ(capture.stops, std::vector{CaptureStore::StopReason::callEnded});
    // This prefix lacks the final "in", so it matches the countdown line and also the line written
    // at the stop, which makes two.
    EXPECT_EQ(linesStarting(QStringLiteral("recording: the call ended, saving")).size(), 2);
    // The detector may need one more tick to see that the recording is over before it forgets the
    // call.
    run(1);
    EXPECT_FALSE(detector->recordingCall());
}

TEST_F(DetectorFixture, KeepingTheRecordingDuringTheCountdownCancelsTheStop)
{
    senses.set(zoomCall());
    begin();
    run(4);
    detector->prompt().record();
    run(6);
    senses.set(quiet());
    // Four quiet seconds land inside the countdown, where keeping the recording still has
    // something to cancel.
    run(4);
    capture.keepRecording();
    EXPECT_EQ(linesStarting(QStringLiteral("recording: kept after the call ended")).size(), 1);
    // Once kept, the recording must outlast further silence. The notice is not cleared but turns
    // into stillRecording, so the user is still told that the call has ended.
    run(20);
    EXPECT_TRUE(capture.stops.empty());
    ASSERT_TRUE(capture.notice);
    EXPECT_EQ(capture.notice->kind, K::stillRecording);
}

// With the setting off, the end of the call is still noticed, shown and logged, but it leads to
// the stillRecording notice and not to a stop.
TEST_F(DetectorFixture, WithoutStoppingWhenCallsEndTheRecordingGoesOn)
{
    settings.stopWhenCallEnds = false;
    senses.set(zoomCall());
    begin();
    run(4);
    detector->prompt().record();
    run(6);
    senses.set(quiet());
    run(20);
    EXPECT_TRUE(capture.stops.empty());
    ASSERT_TRUE(capture.notice);
    EXPECT_EQ(capture.notice->kind, K::stillRecording);
    EXPECT_EQ(linesStarting(QStringLiteral("recording: the call ended, still recording")).size(), 1);
}

TEST_F(DetectorFixture, TestCardsAreNewCallsEachSecondAndRecordAsATestCall)
{
    begin();
    detector->showTestPrompt();
    const QString first = detector->prompt().model()->candidate().id;
    // The id is built from the clock in whole seconds. That is why a second passes before the next
    // test card: two cards in the same second would share an id and not count as different calls.
    EXPECT_EQ(first, QStringLiteral("test:prompt:") + QString::number(qint64(now())));
    EXPECT_FALSE(detector->prompt().visible());
    run(1);
    detector->showTestPrompt();
    EXPECT_NE(detector->prompt().model()->candidate().id, first);
    EXPECT_EQ(linesStarting(QStringLiteral("card: test card shown")).size(), 2);

    // Recording from the test card goes through the same capture start as a real call, with "Test
    // call" as the title and WhatsApp as the application.
    detector->prompt().record();
    EXPECT_FALSE(detector->prompt().model()) << "a test card hides before recording";
    ASSERT_EQ(capture.starts.size(), 1u);
    EXPECT_EQ(capture.starts[0].title, QStringLiteral("Test call"));
    EXPECT_EQ(capture.starts[0].appId, whatsApp);
}

TEST_F(DetectorFixture, StartingTwiceRunsOneLoop)
{
    begin();
    detector->start();
    run(3);
    // One tick from begin() and three from run(3) make four. A second loop would add ticks of its
    // own and write a second launch line.
    EXPECT_EQ(detector->ticks(), 4);
    EXPECT_EQ(linesStarting(QStringLiteral("launch: mic=allowed accessibility=yes pid=")).size(), 1);
}

TEST_F(DetectorFixture, BrowsersAreProbedFastOnlyWhileACallOrABrowserIsInFront)
{
    senses.set(Snap(0).app(chrome, false, QStringLiteral("Chrome")));
    begin();
    run(8);
    // The fake senses note a value for each reading: its time if the browser was probed, a
    // negative number if not. With Chrome open in the background, eight seconds give probes at t0,
    // t0 + 3 and t0 + 6, the next being due at t0 + 9.
    std::vector<double> probed;
    for (double t : senses.probes)
        if (t >= 0)
            probed.push_back(t);
    const double t0 = senses.probes.front();
    EXPECT_EQ(probed, (std::vector{t0, t0 + 3, t0 + 6}));

    senses.probes.clear();
    // With Chrome in front the three-second spacing is dropped and each reading probes.
    senses.set(Snap(0).app(chrome, true, QStringLiteral("Chrome")).front(chrome));
    run(3);
    EXPECT_TRUE(std::all_of(senses.probes.begin(), senses.probes.end(), [](double t) { return t >= 0; }));

    // Without the accessibility permission no reading may probe, although Chrome is still in
    // front.
    senses.trusted = false;
    senses.probes.clear();
    run(2);
    EXPECT_TRUE(std::all_of(senses.probes.begin(), senses.probes.end(), [](double t) { return t < 0; }));
    EXPECT_FALSE(detector->accessibilityOn());
}

// A reading that is ready at once may be taken on the loop's own thread, while one that has to
// probe a browser must go to the worker so that the loop is not held up.
TEST_F(DetectorFixture, AReadingAtHandIsTakenOnTheLoopsThreadAndAProbeStillOnTheWorker)
{
    const QThread *main = QThread::currentThread();
    senses.atHand = true;
    senses.set(zoomCall());
    begin();
    run(4);
    ASSERT_TRUE(askCardUp(*detector)) << "readings at hand decide as the worker's do";
    EXPECT_EQ(linesStarting(QStringLiteral("card: shown for zoom")).size(), 1);
    ASSERT_FALSE(senses.threads.empty());
    EXPECT_TRUE(std::all_of(senses.threads.begin(), senses.threads.end(), [&](QThread *t) { return t == main; }));

    // A browser in front is probed every tick.
    senses.threads.clear();
    senses.set(Snap(0).app(chrome, true, QStringLiteral("Chrome")).front(chrome));
    run(3);
    ASSERT_FALSE(senses.probes.empty());
    for (size_t i = 0; i < senses.threads.size(); ++i) {
        // threads was cleared but probes still holds the earlier readings, so the two are lined up
        // from the end. With 8 probes and 3 threads, reading 0 is matched with probes[5].
        const bool probed = senses.probes[senses.probes.size() - senses.threads.size() + i] >= 0;
        EXPECT_EQ(senses.threads[i] != main, probed) << "reading " << i << ": probes wait on the bus, off the loop";
    }
}

// Traced from the first line at 0 s: the microphone changes at 2 s, nothing is written at 3 s, and
// the second line comes at 5 s. At 35 s there is still no other, and by 65 s, a minute after the
// second, the third has come. An active microphone alone makes no call, so the decision stays none
// and its line is not repeated.
TEST_F(DetectorFixture, SensedLinesWaitFiveSecondsAndRepeatEveryMinuteDecisionsOnlyOnChange)
{
    begin();
    EXPECT_EQ(linesStarting(QStringLiteral("sensed: ")).size(), 1);
    EXPECT_EQ(linesStarting(QStringLiteral("call: none \u2192 none (noCandidate)")).size(), 1);
    run(2);
    senses.set(Snap(0).mic()); // a change 2 s after the last line
    run(1);
    EXPECT_EQ(linesStarting(QStringLiteral("sensed: ")).size(), 1);
    run(2); // still holds 5 s after the last line
    EXPECT_EQ(linesStarting(QStringLiteral("sensed: ")).size(), 2);
    run(30);
    EXPECT_EQ(linesStarting(QStringLiteral("sensed: ")).size(), 2);
    run(30);
    EXPECT_EQ(linesStarting(QStringLiteral("sensed: ")).size(), 3) << "once a minute whatever the line";
    EXPECT_EQ(linesStarting(QStringLiteral("call: ")).size(), 1);
}

TEST_F(DetectorFixture, TimingOutAndDismissingLogTheirLinesAndKeepTheOffer)
{
    senses.set(zoomCall());
    begin();
    run(4);
    ASSERT_TRUE(askCardUp(*detector));
    // Moves the clock in one jump beyond the time the card stays up, then waits for the card to
    // go, because hiding it is not immediate.
    clock.advance(std::chrono::seconds(31));
    ASSERT_TRUE(waitUntil([&] { return !askCardUp(*detector); }));
    const auto timedOut = linesStarting(QStringLiteral("card: timed out for zoom"));
    ASSERT_EQ(timedOut.size(), 1);
    EXPECT_TRUE(timedOut[0].endsWith(QStringLiteral("; the offer stays on Home")));
    // One more tick proves that the loop does not withdraw the offer once the card has gone.
    run(1);
    EXPECT_TRUE(detector->offer()) << "the menu still offers the call";
}
