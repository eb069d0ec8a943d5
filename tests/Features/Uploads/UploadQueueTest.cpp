/*
 * Runs the upload queue through whole passes against a temporary recordings folder, a scripted
 * transport, a gate that can go offline or change account, and a fake clock. A test saves
 * recordings to disk, scripts the transport's answers, and either runs the queue to its end or
 * stops it while a PUT is held. It then checks the upload state read back from each recording's
 * metadata, the requests the transport saw, the log lines and the lists the observer received.
 * Tables of cases cover failed creates, PUT retries and the takeover of notes left by an
 * interrupted create. Three tests at the end of the range of helpers work without the fixture: the
 * log file, the audio duration reader and the percent calculation.
 */
#include "Features/Uploads/UploadQueue.h"

#include "Features/Capture/CallSource.h"
#include "Features/Uploads/UploadGate.h"
#include "Platform/Audio/AudioFiles.h"
#include "UploadTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimeZone>

#include <limits>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using State = UploadInfo::State;
using Wait = UploadInfo::Wait;

namespace {
// Recordings are placed at minute offsets from this fixed UTC moment, so which one counts as
// oldest follows from the offset given to save() and not from the time the tests run.
const QDateTime kStart(QDate(2026, 1, 15), QTime(8, 0), Qt::UTC);

// Fills in the fields that the adoption cases vary. `createdAt` is in milliseconds since the
// epoch, the unit kSince uses; a missing `durationMs` stands for a note the server lists without a
// length.
NoteSummary note(const QString &id, const QString &status, qint64 createdAt, std::optional<qint64> durationMs,
                 std::optional<QString> title)
{
    NoteSummary n;
    n.id = id;
    n.status = status;
    n.createdAt = createdAt;
    n.durationMs = durationMs;
    n.title = std::move(title);
    return n;
}
} // namespace

// GoogleTest builds a new fixture for each test and each parameter, so folder, note numbers,
// scripts and log start fresh and a test can expect the first note it creates to be n1.
class UploadQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(root);
        // Signs in without naming an account, which is enough for recordings that carry none.
        // Tests about accounts call signIn() with an id instead.
        gate->setSignedIn(true);
        UploadQueue::Options options;
        options.clock = &clock;
        options.log = &log;
        options.callSources = &index;
        // Reads `readDuration` when the queue asks and not when the queue is built, so a test can
        // change the answer between two passes.
        options.durationOf = [this](QString) -> QCoro::Task<std::optional<qint64>> { co_return readDuration; };
        queue = std::make_unique<UploadQueue>(root, transport, gate, std::move(options));
        queue->setObserver([this](const QList<UploadItem> &list) { published << list; });
        // Drops whatever setting the observer has already published, so that counts and first
        // entries in a test come from its own actions.
        published.clear();
    }

    /// Runs `task` to its end, moving the fake clock a second at a time
    /// whenever the queue waits on it.
    void drive(QCoro::Task<> task)
    {
        // Shared with the spawned coroutine, because a failed ASSERT below leaves this function
        // while that coroutine may still be running and about to set the flag.
        auto done = std::make_shared<bool>(false);
        // The task and the flag go in as parameters, which are kept in the coroutine's frame.
        // Captures would live in the lambda object, a temporary that is gone after this statement
        // while the coroutine may still be suspended.
        spawn([](QCoro::Task<> t, std::shared_ptr<bool> d) -> QCoro::Task<> {
            co_await std::move(t);
            *d = true;
        }(std::move(task), done));
        // Each turn waits until the task has ended or sleeps on the fake clock, then moves the
        // clock one second. A retry delay of 2 s therefore takes two turns and hardly any real
        // time.
        while (!*done) {
            ASSERT_TRUE(waitUntil([&] { return *done || clock.pendingSleeps() > 0; }));
            // The wait above may have ended because the task did. The clock must then stay where
            // it is: tests compare times stored at the end of a pass with clock.now() after
            // drive() returns.
            if (!*done)
                clock.advance(1s);
        }
        // Handles events that were still queued when the task ended, so they have taken effect
        // before the test looks at the results.
        QCoreApplication::processEvents();
    }

    /// Starts a pass whose first PUT is held, and returns once it is: the
    /// flag turns true when the pass ends; none when no PUT came.
    std::shared_ptr<bool> runUntilAPutIsHeld()
    {
        // To let the PUT go on, a test takes the latch out of `transport->hold` and then opens it.
        // In that order the later PUTs of the same pass find no latch to wait on.
        transport->hold = std::make_shared<Latch>();
        auto done = std::make_shared<bool>(false);
        // No captures here either, for the same reason as in drive(): this coroutine stays
        // suspended long after the statement that starts it.
        spawn([](UploadQueue *q, std::shared_ptr<bool> d) -> QCoro::Task<> {
            co_await q->run();
            *d = true;
        }(queue.get(), done));
        // The clock is not moved while waiting, so a pass that has to sleep before its first PUT
        // would end up here with a null result. Callers assert on the pointer before they use it.
        if (!waitUntil([&] { return transport->holding; }))
            return nullptr;
        return done;
    }

    // Writes a recording that started `minutes` after kStart (negative for earlier) and returns
    // its folder. `change` runs before the metadata is written, so it can plant an upload state
    // from an earlier run. With `bytes` at 0 the audio file is empty, and with -1 there is none.
    QString save(const QString &id, int minutes = 0, std::function<void(RecordingMeta &)> change = {},
                 qint64 bytes = 1000)
    {
        RecordingMeta meta = savedMeta(id, kStart.addSecs(minutes * 60));
        if (change)
            change(meta);
        return writeRecording(root, meta, bytes);
    }

    // Members are initialized in the order declared and destroyed in reverse, so the order
    // matters: `root` and `log` need `dir`, the transport needs `clock`, and `queue` comes after
    // the clock, log and index it is given pointers to, so it goes away before them.
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/Recordings");
    Platform::Sim::FakeClock clock;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(clock);
    std::shared_ptr<UploadGate> gate = std::make_shared<UploadGate>();
    // Takes its time from the fake clock, so log entries and upload times share one time line.
    UploadLog log{dir.path() + QStringLiteral("/logs"), [this] { return clock.now(); }};
    CallSource::Index index;
    // What the queue is told when it asks for the length of an audio file; empty means the length
    // could not be read.
    std::optional<qint64> readDuration;
    std::unique_ptr<UploadQueue> queue;
    // One entry for each call of the observer, oldest first. Each entry is a whole list, so last()
    // is the current state as a user of the queue would see it.
    QList<QList<UploadItem>> published;
};

TEST_F(UploadQueueTest, ASavedRecordingBecomesAnUploadedNote)
{
    // The title has blanks around it on purpose: the create request below must carry it trimmed,
    // as "Zoom call".
    save(QStringLiteral("r1"), 0, [](RecordingMeta &m) {
        m.title = QStringLiteral("  Zoom call ");
        m.audioLayout = QStringLiteral("dual");
        m.platform = QStringLiteral("zoom");
    });
    // Without a final file the recording is passed over. It gets no note, no log line and no place
    // in the list, which the exact counts below confirm.
    save(QStringLiteral("unjoined"), 1, [](RecordingMeta &m) { m.finalFile.reset(); });
    drive(queue->run());

    const UploadInfo info = uploadOf(root, QStringLiteral("r1"));
    EXPECT_EQ(info.state, State::uploaded);
    EXPECT_EQ(info.noteId, QStringLiteral("n1"));
    EXPECT_TRUE(info.putDone);
    EXPECT_EQ(info.attempts, 1);
    EXPECT_EQ(info.bytesSent, 1000);
    EXPECT_EQ(info.bytesTotal, 1000);
    // The time comes back from the metadata in whole seconds, so the milliseconds are taken off
    // the expected value too: 08:00:05.250 on the clock would be stored as 08:00:05.
    EXPECT_EQ(info.uploadedAt, clock.now().addMSecs(-clock.now().time().msec()));
    // Set while a create is under way and cleared once the note id is known. If it stayed, a later
    // pass would go looking for a note to adopt.
    EXPECT_FALSE(info.creatingSince);
    ASSERT_EQ(transport->bodies.size(), 1);
    EXPECT_EQ(transport->bodies[0], (CreateNoteBody{QStringLiteral("Zoom call"), 60'000, QStringLiteral("dual")}));
    EXPECT_EQ(transport->putUrls, QList<QUrl>{QUrl(QStringLiteral("https://up.example/c1"))});
    EXPECT_TRUE(transport->presigned.isEmpty()) << "the create answer's address is used first";
    EXPECT_EQ(transport->marked, QStringList{QStringLiteral("n1")});
    // The platform saved with the recording is now filed in the index under the id of the new
    // note.
    EXPECT_EQ(index.known(QStringLiteral("n1"))->platform, NotePlatform::zoom);
    // Compares the whole log, so an extra line fails the test as surely as a missing one.
    EXPECT_EQ(logTexts(log), (QStringList{QStringLiteral("r1 note n1 created (60000 ms, dual)"),
                                          QStringLiteral("r1 PUT attempt 1 of 3, 1000 bytes"),
                                          QStringLiteral("r1 PUT done"), QStringLiteral("r1 uploaded as note n1")}));
    ASSERT_FALSE(published.isEmpty());
    ASSERT_EQ(published.last().size(), 1) << "a recording without its joined file is not listed";
    EXPECT_EQ(published.last()[0].tile, TileSource::of(NotePlatform::zoom));
}

// Before its note exists a recording goes by the name the note will have:
// the one every recording starts with is no name of its own.
TEST_F(UploadQueueTest, ARecordingIsListedByTheNameItsNoteWillHave)
{
    const QList<std::pair<QString, QString>> cases{{QStringLiteral("Recording"), QStringLiteral("Untitled recording")},
                                                   {QStringLiteral("  "), QStringLiteral("Untitled recording")},
                                                   {QStringLiteral(" Standup "), QStringLiteral("Standup")}};
    for (qsizetype i = 0; i < cases.size(); ++i)
        save(QStringLiteral("r%1").arg(i), int(i), [&](RecordingMeta &m) { m.title = cases[i].first; });
    drive(queue->run());
    ASSERT_FALSE(published.isEmpty());
    // Takes the title from the first list that shows the recording. By the end of the pass its
    // note exists, and the name in question is the one shown before that.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        std::optional<QString> listed;
        for (const QList<UploadItem> &list : std::as_const(published))
            for (const UploadItem &item : list)
                if (item.id == id && !listed)
                    listed = item.title;
        EXPECT_EQ(listed, cases[i].second) << id.toStdString();
    }
}

TEST_F(UploadQueueTest, HeldBackWithoutAFileAConnectionOrASignIn)
{
    // These two fail although the gate is offline as well, which shows that the check for a usable
    // file comes before the check for a connection.
    save(QStringLiteral("empty"), 0, {}, 0);
    save(QStringLiteral("missing"), 1, {}, -1);
    gate->setOnline(false);
    // Starts with progress and an error left from an earlier try, so that the pass has something
    // to clear.
    save(QStringLiteral("r"), 2, [](RecordingMeta &m) {
        UploadInfo earlier;
        earlier.bytesSent = 500;
        earlier.lastError = QStringLiteral("Can't reach Velto.");
        m.upload = earlier.toJson();
    });
    drive(queue->run());
    for (const char *id : {"empty", "missing"}) {
        const UploadInfo info = uploadOf(root, QString::fromLatin1(id));
        EXPECT_EQ(info.state, State::failed) << id;
        EXPECT_EQ(info.failure, UploadInfo::Failure::error);
        EXPECT_EQ(info.lastError, QStringLiteral("The recording file is missing or empty."));
    }
    // Being held back is not an error: the recording waits for a connection, and the old sentence
    // and the 500 bytes of old progress are gone.
    UploadInfo info = uploadOf(root, QStringLiteral("r"));
    EXPECT_EQ(info.state, State::waiting);
    EXPECT_EQ(info.waitingFor, Wait::connection);
    EXPECT_EQ(info.bytesSent, 0);
    EXPECT_FALSE(info.lastError);

    // The second pass changes the reason and not the state: the same recording still waits, now
    // for a sign-in.
    gate->setOnline(true);
    gate->setSignedIn(false);
    drive(queue->run());
    EXPECT_EQ(uploadOf(root, QStringLiteral("r")).waitingFor, Wait::signIn);
    // Neither pass reached the transport, so a held back recording costs no request.
    EXPECT_TRUE(transport->bodies.isEmpty());
    EXPECT_TRUE(transport->putUrls.isEmpty());
    // One line for each missing file after two passes: run() leaves a failed recording alone, and
    // waiting writes no line at all.
    EXPECT_EQ(logTexts(log),
              (QStringList{QStringLiteral("empty failed: no file"), QStringLiteral("missing failed: no file")}));
}

TEST_F(UploadQueueTest, ARecordingGoesUpOnlyIntoTheAccountItWasMadeIn)
{
    // Returns a change for save() that files the recording under an account. The pointer is kept
    // in the inner lambda, which works because the ids passed in are string literals.
    const auto of = [](const char *id) {
        return [id](RecordingMeta &m) {
            m.account = RecordingAccount{QString::fromLatin1(id), QStringLiteral("k@example.com"), std::nullopt};
        };
    };
    // Replaces the nameless sign-in from SetUp(), so the queue now has an account id to compare
    // with the one in each recording.
    gate->signIn(QStringLiteral("usr_ada"));
    save(QStringLiteral("katherines"), 0, of("usr_kj"));
    save(QStringLiteral("adas"), 1, of("usr_ada"));
    save(QStringLiteral("older"), 2); // made before recordings kept their account
    drive(queue->run());
    EXPECT_EQ(uploadOf(root, QStringLiteral("adas")).state, State::uploaded);
    EXPECT_EQ(uploadOf(root, QStringLiteral("older")).state, State::uploaded) << "goes up as it always did";
    // The oldest of the three, yet it does not hold up the other two: a recording of another
    // account is passed over and the pass goes on.
    UploadInfo waiting = uploadOf(root, QStringLiteral("katherines"));
    EXPECT_EQ(waiting.state, State::waiting);
    EXPECT_EQ(waiting.waitingFor, Wait::signIn);
    EXPECT_FALSE(waiting.noteId) << "no note was made in another account";
    EXPECT_EQ(transport->bodies.size(), 2);

    // The account changes while the file is on its way: the note is not
    // marked by the other account, and its own finishes it later.
    gate->signIn(QStringLiteral("usr_kj"));
    // When this returns, the third note has been created under usr_kj and its file is on the way.
    const auto done = runUntilAPutIsHeld();
    ASSERT_TRUE(done);
    gate->signIn(QStringLiteral("usr_ada"));
    // Empties the transport's pointer and keeps the latch alive in a local, which is needed to
    // open it on the next line.
    const auto latch = std::exchange(transport->hold, nullptr);
    latch->open();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    waiting = uploadOf(root, QStringLiteral("katherines"));
    EXPECT_EQ(waiting.state, State::waiting);
    EXPECT_EQ(waiting.waitingFor, Wait::signIn);
    // The finished PUT is remembered although the note could not be marked, so the next pass under
    // the right account has just the marking left to do.
    EXPECT_TRUE(waiting.putDone);
    EXPECT_EQ(transport->marked.size(), 2) << "only the first two notes were marked";

    gate->signIn(QStringLiteral("usr_kj"));
    drive(queue->run());
    EXPECT_EQ(uploadOf(root, QStringLiteral("katherines")).state, State::uploaded);
    // The note ids count the creates: n1 and n2 went to the first two recordings and n3 to this
    // one, made before the account changed.
    EXPECT_EQ(transport->marked.last(), QStringLiteral("n3"));
    EXPECT_EQ(transport->bodies.size(), 3) << "the note made in its account is the one finished";
    ASSERT_FALSE(published.isEmpty());
    for (const UploadItem &item : published.last()) {
        if (item.id == QStringLiteral("katherines")) {
            EXPECT_EQ(item.account->id, QStringLiteral("usr_kj"));
        }
    }
}

// One way for createNote to fail, and what the recording and the log must say afterwards. A row
// with State::waiting names what it waits for; a row with State::failed has no `wait`.
struct HandleCase {
    const char *name;
    std::function<void()> fail; ///< runs inside createNote and throws
    State state;
    std::optional<Wait> wait;
    // Empty when no sentence is to be stored, as for a lost sign-in, where the wait itself says
    // what is needed.
    std::optional<QString> lastError;
    // Without the leading "r create: ", which the test puts in front.
    QString logLine;
};

// Joins the fixture with the table below, so each row runs against its own queue and folder.
class UploadQueueHandle : public UploadQueueTest, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(UploadQueueHandle, AFailedCreateBecomesAStateAndASentence)
{
    save(QStringLiteral("r"));
    const HandleCase &c = GetParam();
    auto *g = gate.get();
    // The callback runs inside createNote, at the point where a real request would fail. Capturing
    // `c` by reference works because the parameter outlives the test body.
    transport->creates.push_back([&c, g]() -> CreatedNote {
        // The row's name switches this on: a row called transportOffline... loses its connection
        // just before the error is thrown. The same kind of error then leads to Wait::connection
        // instead of Wait::server, so renaming the row changes what it tests.
        if (QByteArray(c.name).startsWith("transportOffline"))
            g->setOnline(false);
        c.fail();
        // Not reached, since each row's `fail` throws; the return type asks for it.
        return {};
    });
    drive(queue->run());
    const UploadInfo info = uploadOf(root, QStringLiteral("r"));
    EXPECT_EQ(info.state, c.state);
    EXPECT_EQ(info.waitingFor, c.wait);
    EXPECT_EQ(info.lastError, c.lastError);
    EXPECT_EQ(info.failure.has_value(), c.state == State::failed);
    // A create that was answered with an error leaves no doubt about the note, so the marker goes
    // away and the next pass creates instead of searching.
    EXPECT_FALSE(info.creatingSince);
    EXPECT_FALSE(info.noteId);
    EXPECT_EQ(logTexts(log), QStringList{QStringLiteral("r create: ") + c.logLine});
}

// 503, 429 and 0 leave the recording waiting for the server, while 400 and 403 fail it. A 400 with
// a message shows that message, a 403 without one gets a general sentence, and the text that comes
// with status 0 goes to the log alone. An exception from outside the client fails the recording
// with its own what(). GoogleTest builds test names from the row names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Errors, UploadQueueHandle,
    ::testing::Values(
        HandleCase{"status503", [] { throw APIError::server(503, std::nullopt); }, State::waiting, Wait::server,
                   QStringLiteral("Velto had a problem (503). It tries again in a few minutes."),
                   QStringLiteral("server error 503")},
        HandleCase{"status0", [] { throw APIError::server(0, QStringLiteral("bad upload URL")); }, State::waiting,
                   Wait::server, QStringLiteral("Velto had a problem (0). It tries again in a few minutes."),
                   QStringLiteral("server error 0 (bad upload URL)")},
        HandleCase{"status429", [] { throw APIError::server(429, std::nullopt); }, State::waiting, Wait::server,
                   QStringLiteral("Velto had a problem (429). It tries again in a few minutes."),
                   QStringLiteral("server error 429")},
        HandleCase{"transportOnline", [] { throw APIError::transport(QStringLiteral("Connection refused")); },
                   State::waiting, Wait::server, QStringLiteral("Can't reach Velto."),
                   QStringLiteral("no answer (Connection refused)")},
        HandleCase{"transportOffline", [] { throw APIError::transport(QStringLiteral("Network unreachable")); },
                   State::waiting, Wait::connection, QStringLiteral("Can't reach Velto."),
                   QStringLiteral("no answer (Network unreachable)")},
        HandleCase{"unauthorized", [] { throw APIError::unauthorized(); }, State::waiting, Wait::signIn, std::nullopt,
                   QStringLiteral("unauthorized")},
        HandleCase{"status400WithMessage", [] { throw APIError::server(400, QStringLiteral("Title is too long.")); },
                   State::failed, std::nullopt, QStringLiteral("Title is too long."),
                   QStringLiteral("server error 400 (Title is too long.)")},
        HandleCase{"status403", [] { throw APIError::server(403, std::nullopt); }, State::failed, std::nullopt,
                   QStringLiteral("Velto had a problem. Try again."), QStringLiteral("server error 403")},
        HandleCase{"notDeployed", [] { throw APIError::notDeployed(QStringLiteral("/v1/notes")); }, State::failed,
                   std::nullopt, QStringLiteral("This needs a newer Velto server. Try again after the next update."),
                   QStringLiteral("not deployed (/v1/notes)")},
        HandleCase{"decoding", [] { throw APIError::decoding(QStringLiteral("note.id: missing")); }, State::failed,
                   std::nullopt, QStringLiteral("Velto sent something this version can't read."),
                   QStringLiteral("unreadable answer (note.id: missing)")},
        HandleCase{"notTheClients", [] { throw std::runtime_error("disk on fire"); }, State::failed, std::nullopt,
                   QStringLiteral("disk on fire"), QStringLiteral("disk on fire")}),
    [](const auto &info) { return std::string(info.param.name); });

// A script of PUT outcomes, one for each try in order, and the state they must lead to.
struct AttemptCase {
    const char *name;
    std::vector<PutOutcome> outcomes;
    // Cuts the connection after the PUT, while the queue waits to try again.
    bool offlineAfterFirst = false;
    State state;
    std::optional<Wait> wait;
    // Compared just for rows that do not end uploaded.
    QString lastError;
    // Serves as the expected number of PUTs and also as the count stored in the recording.
    int attempts;
    QList<qint64> gaps; ///< continuous milliseconds between the PUTs
};

class UploadQueueAttempts : public UploadQueueTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(UploadQueueAttempts, RetriesAndWaitsAsTheOutcomesSay)
{
    save(QStringLiteral("r"));
    const AttemptCase &c = GetParam();
    // The transport works through these one by one; later tries beyond the list are ruled out by
    // the check on the number of PUTs.
    transport->puts.assign(c.outcomes.begin(), c.outcomes.end());
    if (c.offlineAfterFirst)
        transport->afterPut = [g = gate.get()] { g->setOnline(false); };
    drive(queue->run());

    const UploadInfo info = uploadOf(root, QStringLiteral("r"));
    EXPECT_EQ(info.state, c.state);
    EXPECT_EQ(info.waitingFor, c.wait);
    EXPECT_EQ(info.attempts, c.attempts);
    EXPECT_EQ(info.failure.has_value(), c.state == State::failed);
    if (c.state != State::uploaded) {
        EXPECT_EQ(info.lastError, c.lastError);
        // The next try sends the file from its start, so no partial progress is kept after a
        // failure.
        EXPECT_EQ(info.bytesSent, 0);
    }
    ASSERT_EQ(transport->putTimes.size(), c.attempts);
    // Differences on the fake clock, so 2000 and 6000 can be compared exactly however slowly the
    // test runs. Three PUTs give two gaps and one PUT gives none.
    QList<qint64> gaps;
    for (qsizetype i = 1; i < transport->putTimes.size(); ++i)
        gaps << transport->putTimes[i] - transport->putTimes[i - 1];
    EXPECT_EQ(gaps, c.gaps);
    // The first PUT uses the address that came with the create, hence one request less than there
    // are tries: three PUTs need two new addresses.
    EXPECT_EQ(transport->presigned.size(), c.attempts - 1) << "every retry asks for a fresh address";
    // A set drops duplicates, so its size equals the number of tries just when no address was used
    // twice.
    EXPECT_EQ(QSet<QUrl>(transport->putUrls.begin(), transport->putUrls.end()).size(), c.attempts);
}

// Used for the recording's error in the table and again inside a log line in the test after it,
// because the queue uses one sentence for both.
const QString kStall = QStringLiteral("The upload stalled: nothing was sent for 30 seconds.");

// A 404 ends the upload at once; 403, 408, 429, 500, stalls and missing answers are tried up to
// three times, after 2 s and then 6 s. The last outcome supplies the sentence. Three tries without
// an answer leave the recording waiting for the server, but one status among them is enough to
// fail it, as 500 followed by two stalls shows. If the connection goes during the wait, there is
// no second PUT and the recording waits for a connection with the first error kept.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UploadQueueAttempts,
    ::testing::Values(
        AttemptCase{"done", {PutOutcome::done()}, false, State::uploaded, std::nullopt, {}, 1, {}},
        AttemptCase{"notFoundIsNotRepeated",
                    {PutOutcome::withStatus(404)},
                    false,
                    State::failed,
                    std::nullopt,
                    QStringLiteral("The server answered 404."),
                    1,
                    {}},
        AttemptCase{"forbiddenThrice",
                    {PutOutcome::withStatus(403), PutOutcome::withStatus(403), PutOutcome::withStatus(403)},
                    false,
                    State::failed,
                    std::nullopt,
                    QStringLiteral("The server answered 403."),
                    3,
                    {2000, 6000}},
        AttemptCase{"serverErrorsThenLast429",
                    {PutOutcome::withStatus(500), PutOutcome::withStatus(408), PutOutcome::withStatus(429)},
                    false,
                    State::failed,
                    std::nullopt,
                    QStringLiteral("The server answered 429."),
                    3,
                    {2000, 6000}},
        AttemptCase{"noAnswerThrice",
                    {PutOutcome::failed(QStringLiteral("Connection refused")),
                     PutOutcome::failed(QStringLiteral("Connection refused")),
                     PutOutcome::failed(QStringLiteral("Connection closed"))},
                    false,
                    State::waiting,
                    Wait::server,
                    QStringLiteral("Connection closed"),
                    3,
                    {2000, 6000}},
        AttemptCase{"offlineDuringTheWait",
                    {PutOutcome::failed(QStringLiteral("Network unreachable"))},
                    true,
                    State::waiting,
                    Wait::connection,
                    QStringLiteral("Network unreachable"),
                    1,
                    {}},
        AttemptCase{"aStatusThenStalls",
                    {PutOutcome::withStatus(500), PutOutcome::stalled(), PutOutcome::stalled()},
                    false,
                    State::failed,
                    std::nullopt,
                    kStall,
                    3,
                    {2000, 6000}},
        AttemptCase{"stalledThenDone",
                    {PutOutcome::stalled(), PutOutcome::done()},
                    false,
                    State::uploaded,
                    std::nullopt,
                    {},
                    2,
                    {2000}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UploadQueueTest, AttemptLinesAndAnEmptyDelayList)
{
    UploadQueue::Options options;
    options.clock = &clock;
    options.log = &log;
    options.callSources = &index;
    // The limit of three tries does not come from the length of this list: with no delays there
    // are still three PUTs, one straight after the other.
    options.retryDelays = {};
    // Replaces the queue from SetUp(). The new one has no observer, so `published` is not filled
    // in this test.
    queue = std::make_unique<UploadQueue>(root, transport, gate, std::move(options));
    save(QStringLiteral("r"));
    transport->puts = {PutOutcome::stalled(), PutOutcome::withStatus(500), PutOutcome::done()};
    drive(queue->run());
    // Builds a list of three copies of the first time, so all three PUTs must have happened
    // without the clock moving.
    EXPECT_EQ(transport->putTimes, (QList<qint64>(3, transport->putTimes[0]))) << "no waits without delays";
    EXPECT_EQ(logTexts(log), (QStringList{QStringLiteral("r note n1 created (60000 ms, mono)"),
                                          QStringLiteral("r PUT attempt 1 of 3, 1000 bytes"),
                                          QStringLiteral("r PUT attempt 1 failed: ") + kStall,
                                          QStringLiteral("r PUT attempt 2 of 3, 1000 bytes"),
                                          QStringLiteral("r PUT attempt 2 failed: The server answered 500."),
                                          QStringLiteral("r PUT attempt 3 of 3, 1000 bytes"),
                                          QStringLiteral("r PUT done"), QStringLiteral("r uploaded as note n1")}));
}

TEST_F(UploadQueueTest, ALostNoteIsReplacedOnceThenFails)
{
    save(QStringLiteral("r"), 0, [](RecordingMeta &m) {
        // A note id without a finished PUT: the queue skips the create and asks for an address for
        // "old", which is where the first 404 is waiting.
        UploadInfo info;
        info.noteId = QStringLiteral("old");
        m.upload = info.toJson();
    });
    transport->presigns.push_back(
        []() -> PresignedUpload { throw APIError::server(404, QStringLiteral("Note not found")); });
    // The second 404 hits the replacement note when it is marked as uploaded, after its file has
    // gone up.
    transport->marks.push_back([] { throw APIError::server(404, QStringLiteral("Note not found")); });
    drive(queue->run());

    const UploadInfo info = uploadOf(root, QStringLiteral("r"));
    // Just the lost note needed an address request; the new one came with its own.
    EXPECT_EQ(transport->presigned, QStringList{QStringLiteral("old")});
    EXPECT_EQ(transport->bodies.size(), 1) << "a new note in the same pass";
    EXPECT_EQ(transport->marked, QStringList{QStringLiteral("n1")});
    EXPECT_EQ(info.state, State::failed) << "a second 404 is not restarted";
    // The replacement's id and its finished PUT stay in the metadata even though the recording
    // failed.
    EXPECT_EQ(info.noteId, QStringLiteral("n1"));
    EXPECT_TRUE(info.putDone);
    EXPECT_EQ(info.lastError, QStringLiteral("Note not found"));
    const QStringList lines = logTexts(log);
    EXPECT_EQ(lines.first(), QStringLiteral("r note old is gone on the server; making a new one"));
    EXPECT_EQ(lines.last(), QStringLiteral("r uploaded: server error 404 (Note not found)"));
}

TEST_F(UploadQueueTest, ADonePutIsNotRepeatedAndABadAddressWaitsForTheServer)
{
    // Note and PUT are both done, so marking the note is the one step left.
    save(QStringLiteral("put"), 0, [](RecordingMeta &m) {
        UploadInfo info;
        info.noteId = QStringLiteral("n9");
        info.putDone = true;
        m.upload = info.toJson();
    });
    // Has a note but no finished PUT, so it needs an address first.
    save(QStringLiteral("bad"), 1, [](RecordingMeta &m) {
        UploadInfo info;
        info.noteId = QStringLiteral("n8");
        m.upload = info.toJson();
    });
    // The one scripted address goes to "bad", although "put" is older, because "put" asks for
    // none.
    transport->presigns.push_back([] { return PresignedUpload{QStringLiteral("::not a url"), std::nullopt}; });
    drive(queue->run());
    EXPECT_EQ(uploadOf(root, QStringLiteral("put")).state, State::uploaded);
    EXPECT_EQ(transport->marked, QStringList{QStringLiteral("n9")});
    const UploadInfo bad = uploadOf(root, QStringLiteral("bad"));
    EXPECT_EQ(bad.state, State::waiting);
    EXPECT_EQ(bad.waitingFor, Wait::server);
    // An address that cannot be parsed is treated like a server error with status 0, so it gets
    // the same sentence and the same wait as a failed create with that status.
    EXPECT_EQ(bad.lastError, QStringLiteral("Velto had a problem (0). It tries again in a few minutes."));
    EXPECT_TRUE(transport->putUrls.isEmpty());
}

// The notes the server lists after an interrupted create, and the one to take over. An empty
// `adopted` means that none fits and a new note must be made.
struct AdoptCase {
    const char *name;
    QString title; ///< the recording's
    QList<NoteSummary> notes;
    std::optional<QString> adopted;
};

// Runs each row against a recording whose create was started and never answered.
class UploadQueueAdoption : public UploadQueueTest, public ::testing::WithParamInterface<AdoptCase> {};

TEST_P(UploadQueueAdoption, TakesOverExactlyOneMatchingNote)
{
    // When the interrupted create began, two minutes into the recording's time line. kSince below
    // holds the same moment in milliseconds, and the two must be changed together.
    const QDateTime since = kStart.addSecs(120);
    save(QStringLiteral("r"), 0, [&](RecordingMeta &m) {
        m.title = GetParam().title;
        // The length that the candidates are measured against.
        m.durationMs = 60'000;
        UploadInfo info;
        info.creatingSince = since;
        m.upload = info.toJson();
    });
    // Already uploaded, so it needs nothing itself; it is here to own the note "taken", which must
    // then not be given to a second recording.
    save(QStringLiteral("other"), -10, [](RecordingMeta &m) {
        UploadInfo info;
        info.state = State::uploaded;
        info.noteId = QStringLiteral("taken");
        m.upload = info.toJson();
    });
    QList<NoteSummary> notes = GetParam().notes;
    transport->recent = [notes] { return notes; };
    drive(queue->run());

    const UploadInfo info = uploadOf(root, QStringLiteral("r"));
    // The list is fetched once, whether or not it holds a match.
    EXPECT_EQ(transport->recentCalls, 1);
    EXPECT_EQ(info.state, State::uploaded);
    if (GetParam().adopted) {
        // Adopting replaces the create, so no request for a new note may have been sent.
        EXPECT_TRUE(transport->bodies.isEmpty());
        EXPECT_EQ(info.noteId, GetParam().adopted);
        EXPECT_EQ(transport->presigned, QStringList{*GetParam().adopted}) << "an adopted note has no address yet";
        EXPECT_EQ(logTexts(log).first(),
                  QStringLiteral("r adopted note ") + *GetParam().adopted + QStringLiteral(", made before a crash"));
    } else {
        // Without a clear match the queue creates a note as usual and still finishes in the same
        // pass.
        EXPECT_EQ(transport->bodies.size(), 1);
        EXPECT_EQ(info.noteId, QStringLiteral("n1"));
    }
}

namespace {
// The middle point of the time window: the rows below give each note's creation time relative to
// it.
const qint64 kSince = kStart.addSecs(120).toMSecsSinceEpoch();
const QString kTitle = QStringLiteral("Standup");
const QString kDefault = QStringLiteral("Recording");
// A note that fits in all respects unless the offset says otherwise. Its length of 61'500 ms is
// 1.5 s more than the recording's 60'000, which is close enough to count.
NoteSummary match(const QString &id, qint64 offsetMs = 30'000)
{
    return note(id, QStringLiteral("uploading"), kSince + offsetMs, 61'500, kTitle);
}
} // namespace

// A note fits if it was created between 60 s before and 600 s after the marker, both ends
// included, is "uploading" or "failed", and has the same title. Its length may differ a little:
// 58'000 ms against 60'000 passes, 62'001 does not. A recording with the default name accepts a
// note with another title. Two fitting notes count as none, since nothing tells which is the right
// one. In the row at the edge of the range the difference is the lowest qint64, whose absolute
// value does not fit the type.
INSTANTIATE_TEST_SUITE_P(
    Candidates, UploadQueueAdoption,
    ::testing::Values(
        AdoptCase{"oneMatch", kTitle, {match(QStringLiteral("a"))}, QStringLiteral("a")},
        AdoptCase{"failedMatches",
                  kTitle,
                  {note(QStringLiteral("a"), QStringLiteral("failed"), kSince, 58'000, kTitle)},
                  QStringLiteral("a")},
        AdoptCase{"twoMatches", kTitle, {match(QStringLiteral("a")), match(QStringLiteral("b"))}, std::nullopt},
        AdoptCase{"inUseElsewhere", kTitle, {match(QStringLiteral("taken"))}, std::nullopt},
        AdoptCase{"windowStartIncluded", kTitle, {match(QStringLiteral("a"), -60'000)}, QStringLiteral("a")},
        AdoptCase{"beforeTheWindow", kTitle, {match(QStringLiteral("a"), -60'001)}, std::nullopt},
        AdoptCase{"windowEndIncluded", kTitle, {match(QStringLiteral("a"), 600'000)}, QStringLiteral("a")},
        AdoptCase{"afterTheWindow", kTitle, {match(QStringLiteral("a"), 600'001)}, std::nullopt},
        AdoptCase{"ready",
                  kTitle,
                  {note(QStringLiteral("a"), QStringLiteral("ready"), kSince, 60'000, kTitle)},
                  std::nullopt},
        AdoptCase{"durationTooFar",
                  kTitle,
                  {note(QStringLiteral("a"), QStringLiteral("uploading"), kSince, 62'001, kTitle)},
                  std::nullopt},
        // Sixty seconds after the lowest number: the distance itself is the lowest number.
        AdoptCase{"durationAtTheEdgeOfRange",
                  kTitle,
                  {note(QStringLiteral("a"), QStringLiteral("uploading"), kSince,
                        std::numeric_limits<qint64>::min() + 60'000, kTitle)},
                  std::nullopt},
        AdoptCase{"noDuration",
                  kTitle,
                  {note(QStringLiteral("a"), QStringLiteral("uploading"), kSince, std::nullopt, kTitle)},
                  std::nullopt},
        AdoptCase{"otherTitle",
                  kTitle,
                  {note(QStringLiteral("a"), QStringLiteral("uploading"), kSince, 60'000, QStringLiteral("Retro"))},
                  std::nullopt},
        AdoptCase{"untitledTakesAnyTitle",
                  kDefault,
                  {note(QStringLiteral("a"), QStringLiteral("uploading"), kSince, 60'000, QStringLiteral("Retro"))},
                  QStringLiteral("a")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UploadQueueTest, DurationSentFallsBackInOrder)
{
    // `meta` is the length in the metadata, `read` the one read from the audio file, `ended`
    // whether an end time 90 s after the start is saved, and `sent` what the create request must
    // carry.
    struct Case {
        std::optional<qint64> meta;
        std::optional<qint64> read;
        bool ended;
        qint64 sent;
    };
    // The metadata comes first, then the file, then end minus start, and 0 if nothing is left.
    // Values of 0 or below count as missing: 0 in the metadata gives way to the 1234 read from the
    // file. Three hours, 10'800'000 ms, are cut to two, 7'200'000.
    const QList<Case> cases{{3 * 3600 * 1000, 5, true, 7'200'000},
                            {0, 1234, true, 1234},
                            {std::nullopt, std::nullopt, true, 90'000},
                            {std::nullopt, 0, false, 0},
                            {-5, std::nullopt, false, 0}};
    for (int i = 0; i < cases.size(); ++i) {
        const Case c = cases[i];
        readDuration = c.read;
        save(QStringLiteral("r%1").arg(i), i, [&](RecordingMeta &m) {
            m.durationMs = c.meta;
            m.endedAt = c.ended ? std::optional(m.startedAt.addSecs(90)) : std::nullopt;
        });
        // One pass for each case: the earlier recordings are already uploaded and send nothing
        // more, so request number i belongs to case i.
        drive(queue->run());
        ASSERT_EQ(transport->bodies.size(), i + 1);
        EXPECT_EQ(transport->bodies[i].durationMs, c.sent) << i;
    }
    // No title of its own means an empty result, both for blanks and for the default name. The
    // default must match as a whole: "Recording 2" is a real title.
    EXPECT_EQ(UploadQueue::title(QStringLiteral("  \n")), std::nullopt);
    EXPECT_EQ(UploadQueue::title(QStringLiteral(" Recording\n")), std::nullopt);
    EXPECT_EQ(UploadQueue::title(QStringLiteral(" Recording 2")), QStringLiteral("Recording 2"));
}

TEST_F(UploadQueueTest, WhileAPutWaitsProgressRetryPruneAndRunGetIn)
{
    save(QStringLiteral("old"), 0);
    save(QStringLiteral("new"), 5);
    // Uploaded a day ago, so the prune below has something to delete in the middle of the pass.
    save(QStringLiteral("done"), -60, [this](RecordingMeta &m) {
        UploadInfo info;
        info.state = State::uploaded;
        info.noteId = QStringLiteral("nd");
        info.uploadedAt = clock.now().addDays(-1);
        m.upload = info.toJson();
    });
    const auto done = runUntilAPutIsHeld();
    ASSERT_TRUE(done);
    // The second recording has no note yet, as recordings are taken one after the other.
    EXPECT_EQ(transport->bodies.size(), 1);
    EXPECT_EQ(transport->bodies[0].durationMs, 60'000);

    // Progress in steps of half a percent publishes once per whole percent.
    published.clear();
    // 200 reports from 0.5 to 100 percent. The first, 5 of 1000, is still 0 in whole percent and
    // publishes nothing; 10 of 1000 publishes 1, and so on up to 100, which makes 100 lists.
    for (int sent = 5; sent <= 1000; sent += 5)
        transport->lastProgress(sent, 1000);
    // Still 100 percent after being cut to the total, so it must not add a list.
    transport->lastProgress(5000, 1000);
    ASSERT_TRUE(waitUntil([&] { return published.size() == 100; }));
    // Gives a surplus list the chance to arrive before the count is checked again; the wait above
    // would have stopped at 100 without noticing it.
    QCoreApplication::processEvents();
    EXPECT_EQ(published.size(), 100);
    // Finds the recording whose PUT is held. If a list lacks it, the empty item returned makes the
    // checks below fail.
    const auto uploading = [&](const QList<UploadItem> &list) {
        for (const UploadItem &item : list)
            if (item.id == QStringLiteral("old"))
                return item;
        return UploadItem{};
    };
    EXPECT_EQ(uploading(published[0]).percent(), 1);
    EXPECT_EQ(uploading(published.last()).percent(), 100);
    EXPECT_EQ(uploading(published.last()).upload.bytesSent, 1000) << "a report past the total counts as all";
    EXPECT_EQ(uploadOf(root, QStringLiteral("old")).bytesSent, 0) << "progress is never written to disk";

    // A rescan keeps the progress held in memory.
    queue->setObserver([this](const QList<UploadItem> &list) { published << list; });
    EXPECT_EQ(uploading(published.last()).upload.bytesSent, 1000);

    // run() three times during the pass: one more pass, not three.
    spawn(queue->run());
    spawn(queue->run());
    spawn(queue->run());
    // Takes effect at once even though a PUT is held; the folder is checked on the next line
    // without any waiting.
    queue->prune(0);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/done")));
    spawn(queue->retry(QStringLiteral("done")));
    // The three calls have been noted but no new pass has begun, since the first one is still
    // held.
    EXPECT_EQ(queue->passes(), 1);

    // Keeps a share of the latch, because the transport's own pointer is cleared before the latch
    // is opened.
    const auto latch = transport->hold;
    transport->hold.reset();
    latch->open();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(queue->passes(), 2);
    // Two notes, each marked once: the extra pass found nothing left to send.
    EXPECT_EQ(transport->marked, (QStringList{QStringLiteral("n1"), QStringLiteral("n2")}));
    EXPECT_EQ(uploadOf(root, QStringLiteral("old")).noteId, QStringLiteral("n1")) << "oldest first";
    ASSERT_EQ(published.last().size(), 2);
    EXPECT_EQ(published.last()[0].id, QStringLiteral("new")) << "the list shows the newest first";
    // Nothing in this test moves the fake clock, so this is still the very moment saved with
    // "done" above.
    const QString since = clock.now().addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(logTexts(log).contains(QStringLiteral("done pruned (on the server since ") + since
                                       + QStringLiteral(" +0000)")));
}

TEST_F(UploadQueueTest, ASavedRecordingGoesUpAlone)
{
    // A pass with run() would pick this one up too, so its unchanged state shows that upload() did
    // not start one.
    save(QStringLiteral("older"), 0, [](RecordingMeta &m) {
        UploadInfo info;
        info.state = State::waiting;
        info.waitingFor = Wait::server;
        m.upload = info.toJson();
    });
    save(QStringLiteral("fresh"), 10);
    drive(queue->upload(QStringLiteral("fresh")));

    EXPECT_EQ(uploadOf(root, QStringLiteral("fresh")).state, State::uploaded);
    EXPECT_EQ(uploadOf(root, QStringLiteral("older")).state, State::waiting) << "the others keep their own waits";
    EXPECT_EQ(transport->bodies.size(), 1);
    // passes() counts the runs over the whole folder, and a single upload is not one of them.
    EXPECT_EQ(queue->passes(), 0) << "no pass over every recording";
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(published.last().size(), 2) << "the list is published whole";

    // A recording no folder holds: nothing goes up.
    drive(queue->upload(QStringLiteral("gone")));
    EXPECT_EQ(transport->bodies.size(), 1);
    EXPECT_FALSE(queue->running());
}

TEST_F(UploadQueueTest, ARecordingSavedDuringAPassGoesBeforeItsNextRecording)
{
    save(QStringLiteral("a"), 0);
    save(QStringLiteral("b"), 5);
    const auto done = runUntilAPutIsHeld();
    ASSERT_TRUE(done);

    save(QStringLiteral("c"), 10);
    // Tells whether upload() has returned, separately from the flag for the pass it was called in.
    auto asked = std::make_shared<bool>(false);
    spawn([](UploadQueue *q, std::shared_ptr<bool> d) -> QCoro::Task<> {
        co_await q->upload(QStringLiteral("c"));
        *d = true;
    }(queue.get(), asked));
    // Checked without running the event loop in between, so upload() must finish inside the call
    // to spawn(): it leaves the id for the running pass instead of waiting for the upload.
    EXPECT_TRUE(*asked) << "asked during a pass, it returns at once";
    EXPECT_EQ(transport->bodies.size(), 1);

    const auto latch = transport->hold;
    transport->hold.reset();
    latch->open();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    // Note ids are handed out in the order of the creates, so n1, n2 and n3 show the order in
    // which the recordings were taken up: a, then c, then b.
    EXPECT_EQ(uploadOf(root, QStringLiteral("a")).noteId, QStringLiteral("n1"));
    EXPECT_EQ(uploadOf(root, QStringLiteral("c")).noteId, QStringLiteral("n2")) << "before the pass's next recording";
    EXPECT_EQ(uploadOf(root, QStringLiteral("b")).noteId, QStringLiteral("n3"));
    EXPECT_EQ(transport->marked, (QStringList{QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")}));
    // The new recording was fitted into the running pass and did not cause another.
    EXPECT_EQ(queue->passes(), 1);
}

TEST_F(UploadQueueTest, RetryPrepareForLaunchAndPrune)
{
    // Makes a change for save() that plants an upload state with an old error sentence. `st` and
    // `change` are captured by value, because the inner lambda is used after this call has
    // returned.
    const auto state = [](State st, std::function<void(UploadInfo &)> change = {}) {
        return [st, change](RecordingMeta &m) {
            UploadInfo info;
            info.state = st;
            info.lastError = QStringLiteral("earlier");
            if (change)
                change(info);
            m.upload = info.toJson();
        };
    };
    const auto failed = [](UploadInfo &i) { i.failure = UploadInfo::Failure::error; };
    save(QStringLiteral("uploading"), 0, state(State::uploading, [](UploadInfo &i) { i.waitingFor = Wait::server; }));
    save(QStringLiteral("failed"), 1, state(State::failed, failed));
    save(QStringLiteral("failedNoReason"), 2, state(State::failed));
    save(QStringLiteral("waiting"), 3, state(State::waiting, [](UploadInfo &i) { i.waitingFor = Wait::signIn; }));
    // Puts an upload that was cut off back to waiting and clears its reason to wait. A failed
    // recording gets another chance if its failure is recorded as an error; without a recorded
    // failure it stays failed, and a wait for sign-in stays as it is.
    queue->prepareForLaunch();
    EXPECT_EQ(uploadOf(root, QStringLiteral("uploading")).state, State::waiting);
    EXPECT_FALSE(uploadOf(root, QStringLiteral("uploading")).waitingFor);
    const UploadInfo again = uploadOf(root, QStringLiteral("failed"));
    EXPECT_EQ(again.state, State::waiting);
    EXPECT_FALSE(again.failure);
    EXPECT_EQ(again.lastError, QStringLiteral("earlier")) << "the sentence stays until the next try";
    EXPECT_EQ(uploadOf(root, QStringLiteral("failedNoReason")).state, State::failed);
    EXPECT_EQ(uploadOf(root, QStringLiteral("waiting")).waitingFor, Wait::signIn);

    // Retry: a failed recording waits and runs; an uploaded or unknown one does nothing.
    drive(queue->retry(QStringLiteral("failedNoReason")));
    EXPECT_EQ(uploadOf(root, QStringLiteral("failedNoReason")).state, State::uploaded);
    EXPECT_EQ(logTexts(log).first(), QStringLiteral("failedNoReason retry asked"));
    // Remembered so that the three retries below can be shown to start no pass.
    const int passes = queue->passes();
    drive(queue->retry(QStringLiteral("failedNoReason")));
    drive(queue->retry(QStringLiteral("nobody")));
    // As a path this would name the folder above the recordings, so it has to be treated as an
    // unknown id.
    drive(queue->retry(QStringLiteral("..")));
    EXPECT_EQ(queue->passes(), passes);

    // Prune: -1 keeps everything; 7 days deletes only what was uploaded 7
    // or more days ago; an upload without a date is never deleted.
    const QDateTime now = clock.now();
    const auto uploadedAt = [&](std::optional<QDateTime> at) {
        return state(State::uploaded, [at](UploadInfo &i) { i.uploadedAt = at; });
    };
    // Exactly seven days old, which counts as old enough; the next one is a second younger and
    // must stay.
    save(QStringLiteral("week"), 10, uploadedAt(now.addDays(-7)));
    save(QStringLiteral("almost"), 11, uploadedAt(now.addDays(-7).addSecs(1)));
    save(QStringLiteral("undated"), 12, uploadedAt(std::nullopt));
    queue->prune(-1);
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/week")));
    published.clear();
    queue->prune(7);
    // One call of prune() publishes one list.
    EXPECT_EQ(published.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/week")));
    for (const char *kept : {"almost", "undated", "waiting", "failed"})
        EXPECT_TRUE(QFileInfo::exists(root + QLatin1Char('/') + QLatin1String(kept))) << kept;
    // Zero days takes each upload that has a date, including the one the retry above has just
    // finished.
    queue->prune(0);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/almost")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/failedNoReason")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/undated")));
}

TEST(UploadLog, StampsTheCallInUtcAndRotatesPastTheLimit)
{
    // The time is given at five hours ahead of UTC, so 15:11:12 is written as 10:11:12.
    EXPECT_EQ(UploadLog::stamp(QDateTime(QDate(2026, 3, 4), QTime(15, 11, 12, 345), QTimeZone(5 * 3600))),
              QStringLiteral("2026-03-04 10:11:12.345"));

    QTemporaryDir dir;
    const QString logs = dir.path() + QStringLiteral("/nested/logs");
    QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    // Each reading moves the time by 1 ms. The stamps .007, .008 and .009 below therefore also
    // show that a line reads the clock exactly once.
    UploadLog log(logs, [&] { return now = now.addMSecs(1); });
    log.write(QStringLiteral("first"));
    // The line break is written as a backslash and an n, which keeps one entry on one line of the
    // file.
    log.write(QStringLiteral("two\nlines"));
    log.write(QString());
    // Writes out what the log still holds, so the file can be read right away; each check of a
    // file below needs this first.
    log.flush();
    QFile file(logs + QStringLiteral("/uploads.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "2026-01-02 03:04:05.007 first\n2026-01-02 03:04:05.008 two\\nlines\n"
                              "2026-01-02 03:04:05.009 \n");
    file.close();

    // Exactly at the limit the file is kept; once past it, the next line
    // starts a new file and the old one replaces uploads.1.log.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Fills the file to exactly the limit, the last size at which a line is still added to it.
    file.write(QByteArray(UploadLog::limitBytes, 'x'));
    file.close();
    QFile older(logs + QStringLiteral("/uploads.1.log"));
    // An old file already in place, to show that rotation replaces it; the size check below would
    // not come out right if "stale" were still there.
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("stale\n");
    older.close();
    log.write(QStringLiteral("a"));
    log.flush();
    // The added line has 26 bytes: 23 for the stamp, a space, the letter and the line break.
    EXPECT_EQ(QFileInfo(file.fileName()).size(), UploadLog::limitBytes + 26);
    log.write(QStringLiteral("b"));
    log.flush();
    EXPECT_EQ(QFileInfo(older.fileName()).size(), UploadLog::limitBytes + 26);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The new file holds just the line that came after the limit was passed. Its stamp is the
    // fifth reading of the clock: .006 plus 5 ms.
    EXPECT_EQ(file.readAll(), "2026-01-02 03:04:05.011 b\n");
}

TEST(UploadAudioDuration, ReadsTheJoinedFileThroughTheDecoder)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/recording.m4a");
    {
        // Writer and files live in this inner scope, so they are gone before the file is read
        // back.
        Platform::FfmpegAudioFiles files;
        auto writer = files.create(path, Platform::AudioFiles::Spec{});
        // The 1500 ms expected below correspond to 72'000 samples in each channel at 48'000 a
        // second.
        std::vector<float> left(72'000, 0.1f), right(72'000, -0.1f);
        const float *planes[] = {left.data(), right.data()};
        ASSERT_TRUE(writer->write(planes, 72'000));
    }
    const std::optional<qint64> ms = runTask(UploadQueue::audioDuration(path));
    ASSERT_TRUE(ms);
    // Allows 30 ms either way, so the length need not come back exact to the sample.
    EXPECT_NEAR(double(*ms), 1500.0, 30.0);
    // A missing file and one that holds no audio both give an empty result and not an exception,
    // which lets the queue fall back to the start and end times.
    EXPECT_EQ(runTask(UploadQueue::audioDuration(dir.path() + QStringLiteral("/none.m4a"))), std::nullopt);
    QFile junk(dir.path() + QStringLiteral("/junk.m4a"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not audio at all");
    junk.close();
    EXPECT_EQ(runTask(UploadQueue::audioDuration(junk.fileName())), std::nullopt);
}

TEST_F(UploadQueueTest, ATamperedFolderNeverReachesOutsideTheRecordings)
{
    // A file outside the recordings, a metadata name climbing to it, a
    // link in the folder pointing at it, and a linked folder "uploaded" long
    // ago whose target holds files of its own.
    const QString outside = dir.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    QFile secret(outside + QStringLiteral("/secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("private words");
    secret.close();
    save(QStringLiteral("climbs"), 0,
         [](RecordingMeta &m) { m.finalFile = QStringLiteral("../../outside/secret.txt"); });
    // Saved without an audio file, so that the link made next can take the name the queue looks
    // for.
    const QString linked = save(QStringLiteral("linked"), 1, {}, -1);
    ASSERT_TRUE(QFile::link(secret.fileName(), linked + QStringLiteral("/recording.m4a")));
    // The metadata is written to the outside folder, and a link named like the recording is put
    // among the recordings, so the scan meets a folder that really lies elsewhere.
    RecordingMeta old = savedMeta(QStringLiteral("elsewhere"), kStart);
    UploadInfo uploaded;
    uploaded.state = State::uploaded;
    uploaded.uploadedAt = clock.now().addDays(-30);
    old.upload = uploaded.toJson();
    ASSERT_TRUE(RecordingFiles::writeMeta(old, outside));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/elsewhere")));

    drive(queue->run());
    // A failure prints the last file the transport was given, which tells which of the recordings
    // got through.
    EXPECT_TRUE(transport->putUrls.isEmpty()) << transport->lastFile.toStdString();
    for (const char *id : {"climbs", "linked"}) {
        EXPECT_EQ(uploadOf(root, QLatin1String(id)).state, State::failed) << id;
        EXPECT_EQ(uploadOf(root, QLatin1String(id)).lastError,
                  QStringLiteral("The recording file is missing or empty."))
            << id;
    }
    // Thirty days is well past the limit of seven, so by its date alone the linked recording would
    // be deleted.
    queue->prune(7);
    EXPECT_TRUE(QFileInfo::exists(secret.fileName()));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/meta.json")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/elsewhere")).isSymLink()) << "the link itself is left alone too";
}

// A total of 0 or less gives 0 percent without a division, and a sent count below zero also gives
// 0, down to the lowest qint64. Fractions are cut off, so 1 of 3 is 33, and 900 of 100 stops at
// 100.
TEST(UploadItem, PercentStaysBetweenNoneAndAll)
{
    struct Case {
        qint64 sent, total, percent;
    };
    for (const Case &c :
         {Case{0, 0, 0}, Case{5, -1, 0}, Case{-753, 100, 0}, Case{std::numeric_limits<qint64>::min(), 1, 0},
          Case{1, 3, 33}, Case{100, 100, 100}, Case{900, 100, 100}})
        EXPECT_EQ(UploadItem::percentOf(c.sent, c.total), c.percent) << c.sent << " of " << c.total;
}
