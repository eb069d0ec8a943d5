// The test recording step over the capture store's doubles on a fake clock,
// the upload queue's published list and the notes store on the stand-in.

#include "Features/Onboarding/TestNoteStep.h"

#include "../Capture/CaptureStoreFixture.h"
#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "Features/Uploads/LiveUploadTransport.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "StandinServer.h"

#include <QtCore/QJsonArray>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Standin::Reply;
using CaptureState = CaptureStore::State;
using Kind = TestNotePhase::Kind;

namespace {

const QString kNotesPath = QStringLiteral("/v1/notes");

// Time moves only when a test advances the fake clock or ticks the store, while stops, saves and
// requests finish through the event loop; so tests advance the clock and then wait with waitUntil.
// The upload queue is never launched here: publish() puts its list in place directly, which lets a
// test choose each upload state.
class TestNoteStepTest : public StoreFixture {
protected:
    TestNoteStepTest()
    {
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_NE(server.start(), 0);
        // The notes list starts empty; a test replaces this reply when its note should appear.
        server.on("GET", kNotesPath, listing({}));
        services = Platform::Sim::makeServices(dir.filePath(QStringLiteral("services")));
        Platform::Sim::memoryKeychain(services)->item = QByteArray("token");
        const APIClient api(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get());
        notes = std::make_unique<NotesStore>(api, &clock);
        uploads = std::make_unique<UploadCenter>(root(), std::make_shared<LiveUploadTransport>(api, 60.0),
                                                 UploadCenter::Deps{nullptr, &clock, {}, {}});
    }
    ~TestNoteStepTest() override
    {
        // Leaving stops the test recording; let that stop end before the
        // clock and files its writer still uses go with the fixture.
        step.reset();
        // Only a stop under way is waited for. A recording that still runs passes at once.
        EXPECT_TRUE(waitUntil([&] { return store->state() != CaptureStore::State::stopping; }));
    }

    static Reply listing(const QJsonArray &items) { return Reply::json(QJsonObject{{"items", items}}); }
    static QJsonObject noteJson(const QString &status, const QString &reason = {})
    {
        QJsonObject n{{"id", "n1"}, {"status", status}, {"title", "Test"}, {"createdAt", qint64(1700000000000)}};
        // The key is left out when there is no reason, so the note has no failureReason at all
        // instead of an empty one.
        if (!reason.isEmpty())
            n.insert("failureReason", reason);
        return n;
    }

    void makeStep()
    {
        TestNoteStepDeps deps;
        // The step gets plain pointers, so the stores must outlive it. The members are declared in
        // that order, and the destructor resets the step first.
        deps.capture = store.get();
        deps.uploads = uploads.get();
        deps.notes = notes.get();
        deps.clock = &clock;
        deps.showing = [this](std::optional<QString> id) { showing = std::move(id); };
        deps.refreshUser = [this]() -> QCoro::Task<> {
            ++userRefreshes;
            co_return;
        };
        deps.webHost = QStringLiteral("app.velto.test");
        step = std::make_unique<TestNoteStep>(std::move(deps), QStringLiteral("Talk."),
                                              [this](std::optional<QString> id) { left << id; });
    }
    /// The step comes on screen and its recording runs.
    void beginTest()
    {
        // A failed ASSERT in here returns from this helper only; the calling test goes on.
        makeStep();
        step->appear();
        ASSERT_TRUE(waitUntil([&] { return step->phase().kind == Kind::recording; }));
        ASSERT_TRUE(step->testRecording());
        audio();
    }
    /// The queue publishes the saved test in `state`, with its note once made.
    void publish(UploadInfo::State state, std::optional<QString> noteId = std::nullopt)
    {
        UploadItem item;
        // The item carries the saved recording's id, so call this after savedID is set; before
        // that the id would be empty and match no recording.
        item.id = step->savedID().value_or(QString());
        item.upload.state = state;
        item.upload.noteId = std::move(noteId);
        // seq rises with each call, starting at 1, so every published list carries a higher number
        // than the one before.
        uploads->apply({item}, ++seq);
    }
    // Counts every list request since the server started, so tests compare it with an earlier
    // count and not with a fixed number.
    int listFetches() const { return int(server.requests("GET", kNotesPath).size()); }

    Standin::StandinServer server;
    Platform::Services services;
    std::unique_ptr<NotesStore> notes;
    std::unique_ptr<UploadCenter> uploads;
    std::unique_ptr<TestNoteStep> step;
    // Starts as a value the step never sends, so a later nullopt proves that the step cleared it.
    std::optional<QString> showing = QStringLiteral("untouched");
    int userRefreshes = 0;
    QList<std::optional<QString>> left;
    quint64 seq = 0;
};

} // namespace

TEST_F(TestNoteStepTest, AnotherRecordingIsNamedAndLeftAloneUntilTryAgain)
{
    start(); // the user's own recording, begun before the step
    audio();
    const QString theirs = id;
    makeStep();
    step->appear();
    ASSERT_TRUE(waitUntil([&] { return step->busy(); }));
    EXPECT_EQ(step->phase(), TestNotePhase::failed(TestNoteStep::busyLine()));
    EXPECT_FALSE(step->started());
    step->stop(); // a stray Stop does not reach it
    // Gives work queued by the stray Stop a chance to run; without it the checks below could pass
    // before the harm showed.
    QCoreApplication::processEvents();
    EXPECT_EQ(store->state(), CaptureState::recording);
    EXPECT_EQ(store->meta()->id, theirs);

    stop(); // the user ends it; Try again starts the test
    step->again();
    ASSERT_TRUE(waitUntil([&] { return step->phase().kind == Kind::recording; }));
    // A new id shows that the test made its own recording and did not take over the user's.
    EXPECT_NE(step->testRecording(), std::optional<QString>(theirs));
    EXPECT_FALSE(store->unfolded()) << "the screen shows the words: the edge column is folded";
}

TEST_F(TestNoteStepTest, TheAutoStopEndsTheTestAtItsSixtiethSecondNotCountingPauses)
{
    beginTest();
    // The test's length comes from the store's ticks, while advancing the clock only lets the step
    // look at it. That is why 60 seconds of clock time during the pause do not end the test.
    store->tick(tick(30'000));
    store->togglePause();
    store->tick(tick(90'000)); // the store counts nothing while paused
    clock.advance(60s);
    EXPECT_EQ(store->state(), CaptureState::paused);
    EXPECT_EQ(step->phase().kind, Kind::recording) << "paused is still recording";
    store->togglePause();
    // One millisecond short of the limit: the step looks and lets the recording go on. At 60,000
    // below, the next look stops it.
    store->tick(tick(59'999));
    clock.advance(250ms);
    EXPECT_EQ(store->state(), CaptureState::recording);
    store->tick(tick(60'000));
    clock.advance(250ms);
    ASSERT_TRUE(waitUntil([&] { return step->savedID().has_value(); }));
    EXPECT_EQ(step->savedID(), step->testRecording());
    EXPECT_EQ(store->lastSaved()->endedBy, CaptureStore::StopReason::you);
    // The queue has not published the recording yet, so the phase stays at saving.
    EXPECT_EQ(step->phase(), TestNotePhase::saving());
}

TEST_F(TestNoteStepTest, AnAutoStopRunsToItsEndWhenTheStepGoesMeanwhile)
{
    beginTest();
    const QString test = *step->testRecording();
    store->tick(tick(61'000));
    clock.advance(250ms);
    // The stop may already be over when this looks, so a finished save counts as well as a stop in
    // progress.
    ASSERT_TRUE(waitUntil([&] { return store->state() == CaptureState::stopping || !saved.isEmpty(); }));
    step->leave();
    // The step is destroyed while the stop may still be running, so the rest of the stop must not
    // depend on it.
    step.reset();
    ASSERT_TRUE(waitUntil([&] { return store->state() == CaptureState::idle; }));
    EXPECT_EQ(saved, QStringList{test}) << "joined, saved and handed on";
    EXPECT_TRUE(RecordingFiles::readMeta(store->files().folderOf(test))->finalFile);
}

TEST_F(TestNoteStepTest, StopLeavesTheChoicesToTheScreens)
{
    beginTest();
    step->stop();
    ASSERT_TRUE(waitUntil([&] { return step->savedID().has_value(); }));
    EXPECT_TRUE(left.isEmpty()) << "stopping is not leaving";
    const QString first = *step->savedID();

    // later() and skip() both leave without a note, each adding a nullopt. done() adds nothing
    // unless a note is ready, so the count stays at 1 after it.
    step->later();
    EXPECT_EQ(left, (QList<std::optional<QString>>{std::nullopt}));
    step->done(); // no ready note: Continue has nothing to hand on
    EXPECT_EQ(left.size(), 1);

    publish(UploadInfo::State::failed);
    // This is the queue's own line for the failed item, not the phase's shorter fallback, "It
    // could not upload."
    EXPECT_EQ(step->phase(), TestNotePhase::failed(QStringLiteral("Saved on this computer. It could not upload.")));
    step->skip();
    EXPECT_EQ(left.size(), 2);
    EXPECT_EQ(left.last(), std::nullopt);

    step->again();
    ASSERT_TRUE(waitUntil([&] { return step->phase().kind == Kind::recording; }));
    // Trying again forgets the saved id, so the failed upload of the first recording no longer
    // decides the phase.
    EXPECT_FALSE(step->savedID());
    EXPECT_NE(step->testRecording(), std::optional<QString>(first)) << "a second recording; the first stays";
}

TEST_F(TestNoteStepTest, ATestStoppedElsewhereIsStillTheTestButNoOtherRecordingIs)
{
    beginTest();
    // This stops the store directly and bypasses the step, which must still recognise the saved
    // recording as its own by its id.
    stop(); // the edge column's Stop
    EXPECT_EQ(step->savedID(), step->testRecording());
    step.reset();

    // A start that failed: the user's next recording is not the test, and
    // leaving the screen does not stop it.
    permission.current = Platform::MicPermission::Status::denied;
    // Refused both as the current status and as the answer to a request, so the start fails
    // whichever of the two is used.
    permission.answer = false;
    makeStep();
    step->appear();
    ASSERT_TRUE(waitUntil([&] { return step->phase().kind == Kind::failed; }));
    EXPECT_EQ(step->phase().text,
              QStringLiteral("Velto needs the microphone. Allow it in Settings, Privacy, Microphone."));
    permission.current = Platform::MicPermission::Status::authorised;
    start();
    audio();
    step->leave();
    QCoreApplication::processEvents();
    EXPECT_EQ(store->state(), CaptureState::recording);
    stop();
    // A recording was started and saved while this step existed, yet the step claims none, because
    // its own start never produced one.
    EXPECT_FALSE(step->savedID());
}

TEST_F(TestNoteStepTest, LeavingWhileRecordingSavesTheTest)
{
    beginTest();
    const QString test = *step->testRecording();
    // leave() returns before the stop is finished, hence the wait for idle before looking at what
    // was saved.
    step->leave();
    ASSERT_TRUE(waitUntil([&] { return store->state() == CaptureState::idle; }));
    EXPECT_EQ(saved, QStringList{test});
}

TEST_F(TestNoteStepTest, TheNoteWatchAsksEveryFourSecondsUntilTheNoteIsListedOrUnheard)
{
    struct Case {
        QJsonObject note;
        TestNotePhase phase;
    };
    const Case cases[] = {
        {noteJson("ready"), TestNotePhase::ready(QStringLiteral("n1"))},
        {noteJson("failed", "no_speech"), TestNotePhase::heardNothing()},
    };
    for (const Case &c : cases) {
        // The case before left its note in the listing, so each round begins with an empty one.
        server.on("GET", kNotesPath, listing({}));
        server.on("DELETE", QStringLiteral("/v1/notes/n1"), Reply::noContent());
        beginTest();
        step->stop();
        ASSERT_TRUE(waitUntil([&] { return step->savedID().has_value(); }));
        const int before = listFetches();
        // A full interval passes without a request, because the queue has not named a note yet.
        clock.advance(4s);
        QCoreApplication::processEvents();
        EXPECT_EQ(listFetches(), before) << "nothing to look for before the note exists";
        publish(UploadInfo::State::uploaded, QStringLiteral("n1"));
        EXPECT_EQ(step->phase(), TestNotePhase::writing(NoteStatus::uploaded));
        clock.advance(4s);
        // Waits for the reply as well as the request, so the first fetch is over before the clock
        // moves again.
        ASSERT_TRUE(waitUntil([&] { return listFetches() == before + 1 && !notes->loading(); }));
        // Three seconds bring no request, and the one second further down completes the four. The
        // note is listed in between, so the second fetch is the one that finds it.
        clock.advance(3s);
        QCoreApplication::processEvents();
        EXPECT_EQ(listFetches(), before + 1);
        server.on("GET", kNotesPath, listing({c.note}));
        clock.advance(1s);
        ASSERT_TRUE(waitUntil([&] { return step->phase() == c.phase; })) << rawValue(c.phase.kind).toStdString();
        const int seen = listFetches();
        // Twelve seconds would be three more fetches if the watch were still running.
        clock.advance(12s);
        QCoreApplication::processEvents();
        EXPECT_EQ(listFetches(), seen) << "the watch ended";

        if (c.phase.kind == Kind::ready) {
            EXPECT_EQ(showing, QStringLiteral("n1")) << "the notifier leaves this note to the screen";
            // Only the ready case gets here, so the count goes from 0 to 1 although it is never
            // reset between rounds.
            EXPECT_TRUE(waitUntil([&] { return userRefreshes == 1; }));
            EXPECT_EQ(step->screen().cardTitle, QStringLiteral("Test"));
            step->done();
            EXPECT_EQ(left.last(), QStringLiteral("n1"));
            step->leave();
            EXPECT_EQ(showing, std::nullopt);
        }
        // The step goes before the notes store is emptied, so the old step does not react to the
        // reset and the next round does not find n1 already listed.
        step.reset();
        notes->reset();
    }
}

TEST_F(TestNoteStepTest, TheWordsAreTheUsersOwnCommittedThenInProgress)
{
    beginTest();
    EXPECT_EQ(step->screen().placeholder, QStringLiteral("Listening for your words."));
    // Turn 0 has ended and is committed; turn 1 is still open. The step joins them with a space,
    // committed words first.
    store->words()->handle(
        QStringLiteral(R"({"type":"Turn","turn_order":0,"transcript":"Hello there.","end_of_turn":true})"));
    store->words()->handle(
        QStringLiteral(R"({"type":"Turn","turn_order":1,"transcript":"this is","end_of_turn":false})"));
    EXPECT_EQ(step->heardWords(), QStringLiteral("Hello there. this is"));
    EXPECT_EQ(step->screen().words, QStringLiteral("Hello there. this is"));
    // 12,400 ms show as 00:12: the part of a second is dropped.
    store->tick(tick(12'400));
    EXPECT_EQ(step->screen().clock, QStringLiteral("00:12"));
}
