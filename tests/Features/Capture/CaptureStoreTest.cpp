/*
 * The tests take the capture store through start, pause, stop, quit and failure, and compare its
 * live state with the metadata it leaves on disk. Nothing moves by itself: the test pushes the
 * audio, ticks set the elapsed time, and the fake clock advances only when told to. A recording
 * needs some audio before its stop, or there is nothing to join and the stop ends in an error.
 */
#include "CaptureStoreFixture.h"

#include "Core/Async/Tasks.h"
#include "Features/Capture/HandleController.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using State = CaptureStore::State;
using Reason = CaptureStore::StopReason;

TEST_F(StoreFixture, StartRecordsStopJoinsAndSavesOnce)
{
    QSignalSpy lastSaved(store.get(), &CaptureStore::lastSavedChanged);
    start(MeetingPlatform::zoom, QStringLiteral("us.zoom.xos"));
    ASSERT_EQ(store->state(), State::recording);
    EXPECT_TRUE(store->active());
    EXPECT_TRUE(store->tapRunning());
    EXPECT_FALSE(store->othersNotice());
    EXPECT_TRUE(store->unfolded());
    EXPECT_TRUE(store->handle()->visible());
    EXPECT_TRUE(sleep.holdingSleep()) << "a running recording holds sleep back";
    // This is the length of an id such as 2026-01-15T09-00-00-abcdef.
    EXPECT_EQ(id.size(), 26);

    auto first = diskMeta();
    ASSERT_TRUE(first) << "meta.json is written at start";
    EXPECT_EQ(first->title, QStringLiteral("Zoom call"));
    EXPECT_EQ(first->platform, QStringLiteral("zoom"));
    EXPECT_EQ(first->appId, QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(first->sampleRate, 48000);
    EXPECT_FALSE(first->endedAt);
    EXPECT_EQ(first->account, signedIn) << "the recording keeps whose it is";
    const auto katherine = signedIn;
    // Another person signs in while the recording runs. The store asks for the account through a
    // callback, so the check after the stop shows that it kept the answer from the start.
    signedIn = RecordingAccount{QStringLiteral("usr_ada"), QStringLiteral("ada@example.com"), std::nullopt};

    // start in every active state changes nothing.
    runTask(store->start(QStringLiteral("Other"), std::nullopt, std::nullopt));
    EXPECT_EQ(store->meta()->id, id);
    store->togglePause();
    EXPECT_EQ(store->state(), State::paused);
    runTask(store->start(QStringLiteral("Other"), std::nullopt, std::nullopt));
    EXPECT_EQ(store->state(), State::paused);
    store->togglePause();
    EXPECT_EQ(store->state(), State::recording);

    audio();
    // The saved duration comes from the last tick, not from the amount of audio pushed above.
    store->tick(tick(1500));
    stop();
    EXPECT_EQ(store->state(), State::idle);
    EXPECT_FALSE(store->unfolded());
    EXPECT_FALSE(store->handle()->visible());
    EXPECT_FALSE(store->meta());
    EXPECT_FALSE(sleep.holdingSleep());
    // The title outlives the recording, although its metadata is already cleared.
    EXPECT_EQ(store->title(), QStringLiteral("Zoom call"));
    EXPECT_EQ(saved, QStringList{id});
    // One change in all: the start had no earlier recording to clear, so it signals nothing.
    EXPECT_EQ(lastSaved.count(), 1);
    ASSERT_TRUE(store->lastSaved());
    EXPECT_EQ(store->lastSaved()->durationMs, 1500);
    EXPECT_EQ(store->lastSaved()->endedBy, Reason::you);
    EXPECT_EQ(store->lastSaved()->file, folder() + "/recording.m4a");
    EXPECT_TRUE(files.file(folder() + "/recording.m4a"));

    auto last = diskMeta();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->segments, QStringList{"seg-0001.m4a"});
    EXPECT_EQ(last->finalFile, QStringLiteral("recording.m4a"));
    EXPECT_EQ(last->stopReason, QStringLiteral("you"));
    EXPECT_EQ(last->durationMs, 1500);
    EXPECT_TRUE(last->endedAt);
    // The ticks never report the other side as heard, so no layout is stored, in line with the
    // single track named in the log.
    EXPECT_FALSE(last->audioLayout);
    EXPECT_EQ(last->account, katherine) << "made in one account, it stays that account's";
    EXPECT_TRUE(logLines().contains("recording: the other side was heard for 0 s, uploading as one track"));

    // stop, pause and quit in idle do nothing.
    stop();
    store->togglePause();
    store->stopForQuit();
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(store->state(), State::idle);
}

TEST_F(StoreFixture, ARefusedMicrophoneLeavesNoFolderAndShowsOnlyTheNewError)
{
    using S = Platform::MicPermission::Status;
    struct Case {
        S status;
        bool answer;
        bool allowed;
        int prompts;
    };
    // The answer matters only when the status is not determined. The denied and restricted rows
    // carry a yes that would let them through if the store wrongly asked. An allowed row comes
    // first, so that the refusals after it have a saved recording to clear.
    const Case cases[] = {{S::authorised, false, true, 0},
                          {S::denied, true, false, 0},
                          {S::restricted, true, false, 0},
                          {S::notDetermined, false, false, 1},
                          {S::notDetermined, true, true, 1}};
    for (const Case &c : cases) {
        permission.current = c.status;
        permission.answer = c.answer;
        // The permission double is shared by all rows, so its count starts again for each.
        permission.requests = 0;
        start();
        EXPECT_EQ(permission.requests, c.prompts);
        if (c.allowed) {
            EXPECT_EQ(store->state(), State::recording);
            audio();
            stop();
            EXPECT_EQ(store->error(), QString());
        } else {
            EXPECT_EQ(store->state(), State::idle);
            EXPECT_EQ(store->error(),
                      QStringLiteral("Velto needs the microphone. Allow it in Settings, Privacy, Microphone."));
            EXPECT_FALSE(store->lastSaved()) << "a start clears the last saved recording";
        }
    }
    // Exactly the two allowed starts left folders.
    EXPECT_EQ(QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(StoreFixture, AnEngineThatCannotStartGivesItsReasonAndWritesNoMeta)
{
    // A sample rate of 0 stands for a machine without a microphone, and the engine refuses to
    // start on it.
    mic.setFormat(Platform::AudioFormat{0, 1, Platform::SampleType::Float32});
    start();
    EXPECT_EQ(store->state(), State::idle);
    EXPECT_EQ(store->error(), QStringLiteral("The microphone could not start. No microphone is available."));
    EXPECT_TRUE(RecordingFiles::all(root()).isEmpty());
}

TEST_F(StoreFixture, WithoutTheTapOnlyYourSideIsRecordedAndOthersWordsNeverStart)
{
    // Losing the system audio is no reason to refuse: the store records on with a notice, and only
    // the microphone side gets live words.
    system.failure = Platform::SystemAudioFailure(Platform::SystemAudioFailure::Stage::capture, -1, "no monitor");
    start();
    ASSERT_EQ(store->state(), State::recording);
    EXPECT_FALSE(store->tapRunning());
    EXPECT_EQ(store->othersNotice(),
              QStringLiteral("Only your side is being recorded. The note still gets everything you say."));
    EXPECT_TRUE(store->words()->running());
    EXPECT_FALSE(store->othersWords()->running());
    audio();
    stop();
}

TEST_F(StoreFixture, AFailedJoinKeepsPiecesAndMetaForTheNextLaunch)
{
    start();
    stop(); // no audio: nothing to join
    EXPECT_EQ(store->state(), State::idle);
    EXPECT_EQ(store->error(), QStringLiteral("Saved the pieces, but they could not be joined: Nothing was recorded."));
    EXPECT_FALSE(store->lastSaved());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(store->handle()->visible());
    auto meta = diskMeta();
    ASSERT_TRUE(meta);
    // Without a final file the metadata shows that the join is still to be done, while the reason
    // for the stop is already kept.
    EXPECT_FALSE(meta->finalFile);
    EXPECT_EQ(meta->stopReason, QStringLiteral("you"));
}

TEST_F(StoreFixture, StopForQuitClosesThePiecesAndLeavesTheJoinToTheNextLaunch)
{
    start();
    audio();
    store->tick(tick(2300));
    // Called directly, not run as a task: the store has to be idle by the time the call returns,
    // so the slow join can't be part of it.
    store->stopForQuit();
    EXPECT_EQ(store->state(), State::idle);
    EXPECT_FALSE(store->handle()->visible());
    EXPECT_FALSE(sleep.holdingSleep());
    // A recording is reported only once its joined file exists, and here there are just pieces.
    EXPECT_TRUE(saved.isEmpty());
    auto meta = diskMeta();
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->stopReason, QStringLiteral("quit"));
    EXPECT_EQ(meta->durationMs, 2300);
    EXPECT_EQ(meta->segments, QStringList{"seg-0001.m4a"});
    EXPECT_TRUE(meta->endedAt);
    EXPECT_FALSE(meta->finalFile);
    // The piece has to be closed before the program ends, so that the next launch finds a complete
    // file to join.
    EXPECT_TRUE(files.file(folder() + "/seg-0001.m4a")->closed);
}

TEST_F(StoreFixture, AStopDuringStartSkipsWhatIsLeftOfTheStart)
{
    // Live words of the microphone side are slow to start; the user stops
    // meanwhile. The other side's words and the grant watch must not start
    // for a recording that has ended.
    bool release = false;
    // Holds the start at the live words until the test lets go. It polls on the fake clock, so it
    // wakes only when the clock is advanced.
    store->words()->startGate = [&]() -> QCoro::Task<> {
        while (!release)
            co_await clock.sleep(std::chrono::milliseconds(100));
    };
    // Spawned, because running it to its end would wait on the closed gate. The state turns to
    // recording before the words start, which is what the next line relies on.
    spawn(store->start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return store->state() == State::recording; }));
    audio();
    stop();
    EXPECT_EQ(store->state(), State::idle);
    // This comes before the clock moves. The other way round, the gate would wake, find itself
    // still closed and sleep again, and that sleep would be counted below.
    release = true;
    clock.advance(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->othersWords()->running());
    EXPECT_EQ(clock.pendingSleeps(), 0) << "no grant watch for an ended recording";
    // Cleared only now that the gate's coroutine has ended, since a coroutine lambda reads its
    // captures from the lambda object itself.
    store->words()->startGate = nullptr;
    start();
    EXPECT_EQ(store->state(), State::recording) << "the next recording starts normally";
    EXPECT_TRUE(store->othersWords()->running());
    audio();
    stop();
}

TEST(CaptureStoreNames, StopReasonsAndCallEndedLines)
{
    // These names are written to the metadata as the stop reason, so changing one would no longer
    // match recordings already on disk. The "crash" of a recovered recording is not among them.
    const QList<std::pair<Reason, QString>> names{{Reason::you, "you"},
                                                  {Reason::silence, "silence"},
                                                  {Reason::cap, "cap"},
                                                  {Reason::quit, "quit"},
                                                  {Reason::sleep, "sleep"},
                                                  {Reason::input, "input"},
                                                  {Reason::callEnded, "callEnded"}};
    for (const auto &[reason, name] : names)
        EXPECT_EQ(rawValue(reason), name);
    // A no-break space joins the number to its unit, so the two can't be split across lines.
    EXPECT_EQ(CaptureStore::CallEnded::savingIn(12).line(), QStringLiteral("The call ended. Saving in 12\u00A0s."));
    EXPECT_EQ(CaptureStore::CallEnded::stillRecording().line(),
              QStringLiteral("The call ended. Still recording, Stop is yours."));
}
