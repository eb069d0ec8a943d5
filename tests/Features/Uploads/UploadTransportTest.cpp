// The PUT, the note calls and the whole road of a saved recording, against
// the stand-in and its upload listener on loopback.

#include "Auth.h"
#include "Backend/Backend.h"
#include "Features/Capture/CallSource.h"
#include "Features/Uploads/LiveUploadTransport.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Uploads/UploadGate.h"
#include "NotesBook.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Network/NetworkPath.h"
#include "Seed.h"
#include "StandinServer.h"
#include "UploadService.h"
#include "UploadTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Velto::Platform::FilePut;
using Velto::Standin::UploadService;
using Kind = PutOutcome::Kind;

namespace {
// Limits short enough to let a stall be tested in seconds. The stall test's lower bounds of 1000
// and 2000 ms come from stall and afterSend, so change them together.
FilePut::Limits shortLimits()
{
    FilePut::Limits limits;
    limits.stall = 1s;
    limits.afterSend = 2s;
    limits.transferTimeout = 20s;
    limits.checkEvery = 100ms;
    return limits;
}

// The process's resident memory in bytes, or 0 when no VmRSS line is found. The kernel gives the
// value in kB: "VmRSS: 12345 kB" is cut to "12345 kB", then to 12345, and becomes 12,641,280.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}
} // namespace

class UploadTransportTest : public ::testing::Test {
protected:
    QString file(qint64 bytes, const QString &name = QStringLiteral("audio.m4a"))
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.resize(bytes); // sparse: a large file costs no disk or memory to make
        return path;
    }

    /// A new note's upload address.
    QUrl address()
    {
        return QUrl(runTask(transport.createNote(CreateNoteBody{std::nullopt, 1000, std::nullopt})).upload.url);
    }

    QTemporaryDir dir;
    Standin::StandinServer server;
    // Signed in as the client below is.
    Standin::Seeded seeded = [this] {
        Standin::Seeded made = Standin::seed(server);
        // Must be the same token that the client's token callback returns below.
        made.accounts->admit(QStringLiteral("standin_tests"));
        return made;
    }();
    // Up before the client below, which carries its address.
    const quint16 port = server.start();
    Platform::QtHttpTransport http;
    APIClient api{Backend::BaseUrls::at(server.baseUrl()), &http,
                  []() -> QCoro::Task<std::optional<QString>> { co_return QString::fromUtf8("standin_tests"); }};
    LiveUploadTransport transport{api, shortLimits()};
};

TEST_F(UploadTransportTest, AnswersBecomeOutcomesAndTheBodyIsOnePlainPut)
{
    const QString audio = file(300'000);
    // The statuses sit on both edges of the success range: 299 still counts as done, while 300 is
    // reported as a status.
    for (int status : {200, 204, 299, 300, 403, 404, 500}) {
        const QUrl url = address();
        // Queued before the put it is meant for, since the listener takes its scripts in turn.
        seeded.uploads->queuePut(UploadService::PutScript::answer(status));
        // Starting below zero lets a first report of 0 bytes pass; repeated values are also
        // accepted, but a falling one is not.
        qint64 lastSent = -1;
        qint64 reports = 0;
        bool cumulative = true;
        const PutOutcome outcome = runTask(transport.put(audio, url, [&](qint64 sent, qint64 expected) {
            cumulative = cumulative && sent >= lastSent && expected == 300'000;
            lastSent = sent;
            ++reports;
        }));
        const bool ok = status >= 200 && status <= 299;
        EXPECT_EQ(outcome, ok ? PutOutcome::done() : PutOutcome::withStatus(status)) << status;
        EXPECT_TRUE(cumulative);
        EXPECT_GT(reports, 0);
        EXPECT_EQ(lastSent, 300'000);
        const UploadService::Put put = seeded.uploads->puts().last();
        EXPECT_EQ(put.received, 300'000);
        EXPECT_TRUE(put.complete);
        EXPECT_EQ(put.headers.value("content-type"), "audio/mp4");
        // A declared length without transfer-encoding means the body was not sent in chunks. The
        // missing authorization header shows that the client's token is not passed to the upload
        // address.
        EXPECT_EQ(put.headers.value("content-length"), "300000");
        EXPECT_FALSE(put.headers.contains("authorization"));
        EXPECT_FALSE(put.headers.contains("transfer-encoding"));
    }
    // An address takes one upload: the same one again is refused.
    const QUrl url = address();
    // No script is queued here, so these two puts meet the listener's own rule. The empty progress
    // callback is allowed.
    EXPECT_EQ(runTask(transport.put(audio, url, {})), PutOutcome::done());
    EXPECT_EQ(runTask(transport.put(audio, url, {})), PutOutcome::withStatus(403));
}

TEST_F(UploadTransportTest, StallsCutsAndCancellation)
{
    // The listener stops reading: progress stops and the watchdog aborts.
    const QString large = file(32 * 1024 * 1024, QStringLiteral("large.m4a"));
    // The file is 128 times the 256 KiB the listener reads, so bytes are still waiting to be sent
    // when it stops and the one-second stall limit applies.
    seeded.uploads->queuePut(UploadService::PutScript::stallAfter(256 * 1024));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runTask(transport.put(large, address(), {}), 20s), PutOutcome::stalled());
    EXPECT_GE(timer.elapsed(), 1000);

    // Every byte is in but no answer comes: the longer limit applies.
    const QString small = file(64 * 1024, QStringLiteral("small.m4a"));
    seeded.uploads->queuePut(UploadService::PutScript::silentAfterBody());
    timer.restart();
    EXPECT_EQ(runTask(transport.put(small, address(), {}), 20s), PutOutcome::stalled());
    // The two-second bound tells the wait for an answer apart from the one-second stall limit.
    EXPECT_GE(timer.elapsed(), 2000);

    // A cut connection is a failure with the transfer's own words (Qt
    // sends the body again on a fresh connection a few times first).
    for (int i = 0; i < 8; ++i)
        seeded.uploads->queuePut(UploadService::PutScript::cutAfter(100 * 1024));
    // Eight cuts are queued to cover the resends; if they ran out, a resend would meet a listener
    // with no script and could succeed. The leftovers are cleared afterwards so that they do not
    // hit the next put.
    const PutOutcome cut = runTask(transport.put(large, address(), {}), 20s);
    seeded.uploads->clearPutScripts();
    EXPECT_EQ(cut.kind, Kind::failed);
    EXPECT_FALSE(cut.message.isEmpty());

    // The caller's cancellation aborts the transfer.
    FilePut put(shortLimits());
    CancelSource cancel;
    seeded.uploads->queuePut(UploadService::PutScript::stallAfter(128 * 1024));
    bool cancelled = false;
    const PutOutcome aborted = runTask(put.put(
                                           large, address(),
                                           [&](qint64 sent, qint64) {
                                               // Cancels from inside the progress callback, once
                                               // the first bytes are out, and the flag keeps it to
                                               // one call. The scripted stall stops the transfer
                                               // from finishing before the cancellation takes
                                               // effect.
                                               if (sent > 0 && !cancelled) {
                                                   cancelled = true;
                                                   cancel.cancel();
                                               }
                                           },
                                           cancel.token()),
                                       20s);
    EXPECT_EQ(aborted.kind, Kind::failed);

    // A file that cannot be read fails, and put never throws.
    EXPECT_EQ(runTask(transport.put(dir.path() + QStringLiteral("/none.m4a"), address(), {})).kind, Kind::failed);
}

TEST_F(UploadTransportTest, TheRecordingGoesOnlyOverHttpsOrToThisComputer)
{
    for (const char *ok : {"https://uploads.example.com/a?sig=1", "http://127.0.0.1:9/a", "http://localhost/a",
                           "http://[::1]:8/a", "http://127.0.0.2/a"})
        EXPECT_TRUE(FilePut::allowed(QUrl(QString::fromLatin1(ok)))) << ok;
    for (const char *refused : {"http://uploads.example.com/a", "http://127.0.0.1.example.com/a", "ftp://127.0.0.1/a",
                                "file:///tmp/a", "https:///nohost", "http://10.0.0.1/a"})
        EXPECT_FALSE(FilePut::allowed(QUrl(QString::fromLatin1(refused)))) << refused;
    // put applies the same rule itself and returns the refusal as a failed outcome.
    const PutOutcome outcome =
        runTask(transport.put(file(10), QUrl(QStringLiteral("http://uploads.example.com/a")), {}));
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_TRUE(seeded.uploads->puts().isEmpty());
}

TEST_F(UploadTransportTest, NoteCallsPutIdsIntoThePathAsOneSegment)
{
    const CreatedNote created =
        runTask(transport.createNote(CreateNoteBody{QStringLiteral("Standup"), 61'000, QStringLiteral("dual")}));
    // Compared as exact text, so the key order and the compact JSON form matter too.
    EXPECT_EQ(server.requests("POST", QStringLiteral("/v1/notes")).last().body,
              R"({"title":"Standup","durationMs":61000,"audioLayout":"dual"})");
    EXPECT_FALSE(runTask(transport.presign(created.note.id)).uploadUrl.isEmpty());
    const QList<NoteSummary> recent = runTask(transport.recentNotes());
    ASSERT_FALSE(recent.isEmpty());
    // The new note is expected first in the list, still uploading because no audio has been sent.
    EXPECT_EQ(recent[0].id, created.note.id);
    EXPECT_EQ(recent[0].status, QStringLiteral("uploading"));
    EXPECT_EQ(server.requests("GET", QStringLiteral("/v1/notes")).last().query.toString(),
              QStringLiteral("limit=20&includeFailed=true"));
    // Caught by hand because the status matters: 409 says the note is not in a state to be marked.
    // If nothing is thrown, ADD_FAILURE reports it.
    try {
        runTask(transport.markUploaded(created.note.id));
        ADD_FAILURE() << "no audio came";
    } catch (const APIError &e) {
        EXPECT_EQ(e.status(), 409);
    }

    // An id from the service or from disk never reaches another route.
    EXPECT_THROW(runTask(transport.presign(QStringLiteral("../../v1/users/me#"))), APIError);
    // Each slash becomes %2F and the # becomes %23, which keeps the id in one segment. A bare #
    // would start a fragment and cut off /presigned.
    EXPECT_EQ(server.requests().last().rawPath, QStringLiteral("/v1/notes/..%2F..%2Fv1%2Fusers%2Fme%23/presigned"));
    // Percent-encoding leaves dots alone, so ".." would remain a step up in the path; it is
    // refused instead of encoded.
    EXPECT_THROW(runTask(transport.markUploaded(QStringLiteral(".."))), std::invalid_argument);
}

TEST_F(UploadTransportTest, ASavedRecordingBecomesAReadyNoteDespiteA5xxALostNoteAndAStall)
{
    const QString root = dir.path() + QStringLiteral("/Recordings");
    RecordingMeta meta = savedMeta(QStringLiteral("2026-01-15T08-00-00-abcdef"), QDateTime::currentDateTimeUtc());
    meta.title = QStringLiteral("Design review");
    writeRecording(root, meta, 1024 * 1024);

    UploadCenter::Deps deps;
    deps.logsDir = dir.path() + QStringLiteral("/logs");
    CallSource::Index index;
    deps.queue.callSources = &index;
    // Retries follow within milliseconds, well inside the 30-second wait below.
    deps.queue.retryDelays = {50ms, 100ms};
    QStringList announced;
    struct : UploadDone {
        QStringList *ids = nullptr;
        void uploaded(const QString &id) override { *ids << id; }
    } done;
    done.ids = &announced;
    deps.done = &done;
    // The index, the announced list and done are reached through pointers, so they are declared
    // before the center and outlive it.
    UploadCenter center(root, std::make_shared<LiveUploadTransport>(api, shortLimits()), std::move(deps));

    // The three faults play out in turn. The first PUT gets 503; the retry asks for a fresh
    // address and finds the note gone, so a second note is made. Its first PUT stalls after 4096
    // bytes and its second succeeds.
    seeded.uploads->queuePut(UploadService::PutScript::answer(503));
    seeded.uploads->loseNoteAtNextPresign();
    seeded.uploads->queuePut(UploadService::PutScript::stallAfter(4096));
    center.gate().setSignedIn(true);
    runTask(center.launch(7));
    // The announcement marks the end of the upload, so the checks below wait for it and not just
    // for launch to return.
    ASSERT_TRUE(waitUntil([&] { return !announced.isEmpty(); }, 30s));

    const QStringList created = seeded.uploads->created();
    // An assertion that stops the test, because created[1] is read below.
    ASSERT_EQ(created.size(), 2) << "the lost note was replaced";
    EXPECT_EQ(announced, QStringList{created[1]});
    const UploadInfo info = uploadOf(root, meta.id);
    EXPECT_EQ(info.state, UploadInfo::State::uploaded);
    EXPECT_EQ(info.noteId, created[1]);
    // Counts PUTs across both notes: one for the lost note and two for its replacement. The
    // attempt number in the log starts again at 1 with the new note.
    EXPECT_EQ(info.attempts, 3);
    EXPECT_EQ(seeded.uploads->audioBytes(created[1]), 1024 * 1024);
    EXPECT_EQ(center.menuLine(), std::nullopt);

    const QString owner = Standin::demoUser().value(QStringLiteral("id")).toString();
    EXPECT_FALSE(seeded.notes->find(owner, created[0]));
    // The note may turn ready some time after the upload is announced, so its status is polled.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto entry = seeded.notes->find(owner, created[1]);
            return entry && entry->item.value(QStringLiteral("status")).toString() == QStringLiteral("ready");
        },
        10s));

    // Later passes neither send it again nor announce it again.
    const qsizetype puts = seeded.uploads->puts().size();
    center.kick();
    // Waits for a second pass to have started and ended; comparing the counts earlier could miss a
    // repeated upload.
    ASSERT_TRUE(waitUntil([&] { return center.queue().passes() >= 2 && !center.queue().running(); }));
    EXPECT_EQ(seeded.uploads->puts().size(), puts);
    EXPECT_EQ(announced.size(), 1);

    const QStringList lines = logTexts(*center.log());
    const QString id = meta.id + QLatin1Char(' ');
    // The whole log is compared in order, so an extra or reworded line fails the test. The stall
    // message is fixed text: it says 30 seconds although the limit here is one second. The size
    // 1048576 is the 1024 * 1024 bytes written above.
    EXPECT_EQ(lines,
              (QStringList{id + QStringLiteral("note ") + created[0] + QStringLiteral(" created (60000 ms, mono)"),
                           id + QStringLiteral("PUT attempt 1 of 3, 1048576 bytes"),
                           id + QStringLiteral("PUT attempt 1 failed: The server answered 503."),
                           id + QStringLiteral("note ") + created[0]
                               + QStringLiteral(" is gone on the server; making a new one"),
                           id + QStringLiteral("note ") + created[1] + QStringLiteral(" created (60000 ms, mono)"),
                           id + QStringLiteral("PUT attempt 1 of 3, 1048576 bytes"),
                           id + QStringLiteral("PUT attempt 1 failed: ")
                               + QStringLiteral("The upload stalled: nothing was sent for 30 seconds."),
                           id + QStringLiteral("PUT attempt 2 of 3, 1048576 bytes"), id + QStringLiteral("PUT done"),
                           id + QStringLiteral("uploaded as note ") + created[1]}));
}

TEST_F(UploadTransportTest, A200MegabyteFileGoesUpWithoutGrowingTheProcess)
{
    constexpr qint64 size = 200LL * 1024 * 1024;
    const QString audio = file(size, QStringLiteral("long.m4a"));
    const QUrl url = address();
    // Measured after the file and note exist, so that making them does not count as growth.
    const qint64 before = residentBytes();
    qint64 peak = before;
    // Memory is sampled at each progress report, which catches a rise during the transfer that is
    // gone by the end.
    const PutOutcome outcome =
        runTask(transport.put(audio, url, [&](qint64, qint64) { peak = std::max(peak, residentBytes()); }), 120s);
    peak = std::max(peak, residentBytes());
    EXPECT_EQ(outcome, PutOutcome::done());
    EXPECT_EQ(seeded.uploads->puts().last().received, size);
    const qint64 growth = peak - before;
    RecordProperty("rss_growth_bytes", std::to_string(growth));
    std::printf("200 MB upload: resident set grew by %.2f MB\n", double(growth) / (1024.0 * 1024.0));
    // The bound is a twentieth of the file's size, so holding the whole body in memory would
    // exceed it.
    EXPECT_LT(growth, 10 * 1024 * 1024);
}

TEST(SystemNetworkPath, ReportsThePathOnceAtStart)
{
    // Without NetworkManager (as on most build machines) the path counts as
    // usable; with it, whatever it says. Either way one report comes.
    Platform::SystemNetworkPath path;
    // Attached before start so that no report is missed.
    QSignalSpy reports(&path, &Platform::NetworkPath::pathChanged);
    path.start();
    // The second start must not cause a second report.
    path.start();
    // The spy's wait needs a signal that arrives after it is called, so the report has to come
    // through the event loop and not from inside start.
    ASSERT_TRUE(reports.wait(5000));
    // Delivers a queued duplicate, if there is one, before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.count(), 1);
}
