// The history sync on scripted service calls and a fake monotonic clock.

#include "Backend/APIError.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/UserDefaults.h"
#include "RecordsTestSupport.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QUuid>

#include <deque>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

// Goes through the real encoder, so the bytes match what the app writes. The line feed is part of
// the result: chopped(1) on it gives a line whose writing has not finished. A ts of 0 or an empty
// key makes a line the sync skips.
QByteArray historyLine(const QString &kind, const QString &key, qint64 ts = 1000,
                       const QString &text = QStringLiteral("hi"))
{
    HistoryLine line{ts, kind, key};
    line.words = 1;
    line.text = text;
    return *DictationHistory::encode(line) + '\n';
}

/// The three service calls, answering at once unless told to wait or fail.
struct FakeService {
    // Shared with the fixture, so a delayed answer arrives only when a test advances the clock.
    Platform::Sim::FakeClock &clock;
    // Batches and edits share this list, which makes their relative order checkable. Registrations
    // are kept apart.
    QStringList calls;
    QList<SessionBatchBody> batches;
    QList<DeviceRegisterBody> registrations;
    // One entry is used up per call, from the front; a call that finds its queue empty succeeds.
    // Two entries therefore mean two failures and then success.
    std::deque<std::exception_ptr> batchFailures, editFailures, registerFailures;
    bool keepText = true;
    std::chrono::milliseconds batchDelay{0};

    // Records the request before any delay or failure, so the tests count attempts and not
    // successes.
    QCoro::Task<SessionBatchResponse> batch(SessionBatchBody body)
    {
        calls << QString::fromLatin1("batch %1").arg(body.items.size());
        batches << body;
        if (batchDelay.count() > 0) {
            auto nap = clock.sleep(batchDelay);
            co_await std::move(nap);
        }
        if (!batchFailures.empty()) {
            auto e = batchFailures.front();
            // Taken off before the throw, otherwise the same failure would meet the next call too.
            batchFailures.pop_front();
            std::rethrow_exception(e);
        }
        co_return SessionBatchResponse{body.items.size(), body.items.size(), keepText};
    }
    QCoro::Task<> edits(EditMarkersBody body)
    {
        calls << QString::fromLatin1("edits ") + body.clientKeys.join(u',');
        if (!editFailures.empty()) {
            auto e = editFailures.front();
            editFailures.pop_front();
            std::rethrow_exception(e);
        }
        co_return;
    }
    QCoro::Task<DeviceRegisterResponse> registerDevice(DeviceRegisterBody body)
    {
        registrations << body;
        if (!registerFailures.empty()) {
            auto e = registerFailures.front();
            registerFailures.pop_front();
            std::rethrow_exception(e);
        }
        DeviceRegisterResponse answer;
        answer.device = {QString::fromLatin1("dev"), body.installId};
        // Both flags are the opposite of what a new sync starts with, so a test can tell an
        // adopted answer from an untouched default.
        answer.keepText = false;
        answer.enabled = false;
        co_return answer;
    }
    // The lambdas hold this, so the service must outlive every sync built from it. The fixture
    // owns the service and the tests own their syncs as locals, which gives that order.
    DictationSync::Operations operations()
    {
        return {[this](SessionBatchBody b) { return batch(std::move(b)); },
                [this](EditMarkersBody b) { return edits(std::move(b)); },
                [this](DeviceRegisterBody b) { return registerDevice(std::move(b)); }};
    }
};

class DictationSyncTest : public ::testing::Test {
protected:
    // Each call builds a new sync over the same defaults and the same file, which is how the tests
    // play a relaunch of the app: only what was stored carries over.
    std::unique_ptr<DictationSync> makeSync()
    {
        DictationSync::Deps deps;
        deps.operations = service.operations();
        deps.defaults = &defaults;
        deps.historyPath = historyPath();
        // With the fake clock no timer runs by itself; debounce and ticker move only on
        // clock.advance().
        deps.sleep = [this](std::chrono::milliseconds d, CancelToken t) { return clock.sleep(d, t); };
        deps.log = [this](const QString &line) { log << line; };
        deps.device = DeviceFacts{DeviceFacts::machineName(QStringLiteral("ada.local")), QStringLiteral("Debian 12"),
                                  QStringLiteral("1.2.3")};
        return std::make_unique<DictationSync>(std::move(deps));
    }
    QString historyPath() const { return QDir(files.files.root()).filePath(QStringLiteral("history.jsonl")); }
    void write(const QByteArray &bytes) { files.write(historyPath(), bytes); }
    // For lines that arrive after a drain has read the file; write() would replace what is there.
    // The bytes reach the file when f closes at the end of the function.
    void append(const QByteArray &bytes)
    {
        QFile f(historyPath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    }
    qint64 size() const { return QFileInfo(historyPath()).size(); }

    Testing::RecordsFolder files;
    Platform::UserDefaults defaults;
    // Must stand before service, which is built with a reference to it.
    Platform::Sim::FakeClock clock;
    FakeService service{clock};
    QStringList log;
};

// A refusal by the server, as opposed to APIError::transport. The sync logs and counts the first
// kind and stays silent on the second.
std::exception_ptr refused(int status)
{
    return std::make_exception_ptr(APIError::server(status, QStringLiteral("bad item")));
}

} // namespace

// Covers what is stored and how bad stored values are read: the id is created once and reused, a
// negative offset becomes 0, and a value of the wrong type is ignored in favour of the default.
TEST_F(DictationSyncTest, FirstLaunchAndStoredState)
{
    {
        auto sync = makeSync();
        const QString id = sync->installId();
        EXPECT_FALSE(QUuid::fromString(id).isNull());
        EXPECT_EQ(id, id.toLower());
        EXPECT_EQ(defaults.stringValue(DictationSync::installIdKey), id);
        EXPECT_EQ(sync->offset(), 0);
        EXPECT_TRUE(sync->keepText());
        EXPECT_TRUE(sync->enabled());
        EXPECT_EQ(makeSync()->installId(), id) << "made once";
    }
    defaults.set(DictationSync::offsetKey, qint64(-40));
    defaults.set(DictationSync::keepTextKey, QStringLiteral("false")); // not a Bool: counts as absent
    auto sync = makeSync();
    EXPECT_EQ(sync->offset(), 0);
    EXPECT_TRUE(sync->keepText());
    defaults.set(DictationSync::offsetKey, qint64(12));
    defaults.set(DictationSync::keepTextKey, false);
    sync = makeSync();
    EXPECT_EQ(sync->offset(), 12);
    EXPECT_FALSE(sync->keepText());
}

// A missing file leaves the offset at 7. That differs from a file that exists but is empty, which
// sends the offset back to 0 in the table of the next test.
TEST_F(DictationSyncTest, NoHistoryFileSendsNothing)
{
    defaults.set(DictationSync::offsetKey, qint64(7));
    auto sync = makeSync();
    runTask(sync->drain());
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_EQ(sync->offset(), 7);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(DictationSyncTest, WindowsConsumeWholeLinesOnly)
{
    const QByteArray a = historyLine(QStringLiteral("inserted"), QStringLiteral("a"));
    const QByteArray partial = historyLine(QStringLiteral("failed"), QStringLiteral("p")).chopped(1);
    // A next of 0 stands for "the whole file", so most rows need not spell out its length. The row
    // with the empty file fits as well, because its size is 0.
    struct Case {
        const char *name;
        QByteArray file;
        qint64 from;
        QStringList keys;
        QStringList edits;
        qint64 next;
    };
    // None of these six lines can be uploaded: broken JSON, two unknown kinds, a zero time, and an
    // upload and an edit without a key. They must still be consumed, or the offset would stop in
    // front of them for good.
    const QByteArray skipped = QByteArray("not json\n") + historyLine(QStringLiteral("draft"), QStringLiteral("d"))
                               + historyLine(QStringLiteral("inserted"), QStringLiteral("t0"), 0)
                               + historyLine(QStringLiteral("inserted"), QString())
                               + historyLine(QStringLiteral("edited"), QString())
                               + historyLine(QStringLiteral("weird"), QStringLiteral("w"));
    const Case cases[] = {
        {"partial last line stays", a + partial, 0, {QStringLiteral("a")}, {}, a.size()},
        {"every syncable kind",
         a + historyLine(QStringLiteral("failed"), QStringLiteral("f"))
             + historyLine(QStringLiteral("cancelled"), QStringLiteral("c")),
         0,
         {QStringLiteral("a"), QStringLiteral("f"), QStringLiteral("c")},
         {},
         0},
        {"skipped lines are consumed", skipped, 0, {}, {}, skipped.size()},
        {"edits by key",
         a + historyLine(QStringLiteral("edited"), QStringLiteral("a")),
         0,
         {QStringLiteral("a")},
         {QStringLiteral("a")},
         0},
        {"file shorter than the offset reads from 0", a, a.size() + 50, {QStringLiteral("a")}, {}, a.size()},
        {"empty file after erase", QByteArray(), 90, {}, {}, 0},
    };
    for (const Case &c : cases) {
        write(c.file);
        // Called directly, without a sync, so a row tests only the reading: no service call is
        // made and no offset is stored.
        const auto window = DictationSync::readWindow(historyPath(), c.from, true);
        QStringList keys;
        for (const auto &item : window.items)
            keys << item.line.clientKey;
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(window.edits, c.edits) << c.name;
        EXPECT_EQ(window.next, c.next ? c.next : c.file.size()) << c.name;
        // more compares bytes, not lines. In the first row it is true although only an unfinished
        // line remains, so it does not promise that another pass will find something to send.
        EXPECT_EQ(window.more, window.next < c.file.size()) << c.name;
    }
}

// The offset must stop at the first byte of the unfinished line, not at the end of the file. After
// the first drain it is a.size(); once the line feed arrives, the second drain reads "b" whole
// from there.
TEST_F(DictationSyncTest, PartialLineUploadsOnceItsNewlineArrives)
{
    const QByteArray a = historyLine(QStringLiteral("inserted"), QStringLiteral("a"));
    const QByteArray b = historyLine(QStringLiteral("inserted"), QStringLiteral("b"));
    write(a + b.chopped(1));
    auto sync = makeSync();
    runTask(sync->drain());
    EXPECT_EQ(sync->offset(), a.size());
    append("\n");
    runTask(sync->drain());
    EXPECT_EQ(service.calls, (QStringList{QStringLiteral("batch 1"), QStringLiteral("batch 1")}));
    EXPECT_EQ(service.batches.last().items.first().line.clientKey, QStringLiteral("b"));
    EXPECT_EQ(sync->offset(), size());
    // The offset in memory and the one in the defaults have to agree, as a relaunch knows only the
    // latter.
    EXPECT_EQ(defaults.integerValue(DictationSync::offsetKey), size());
}

// A window holds at most 250 items. With 251 lines the first window ends in front of k250 and
// reports more, and the same drain goes on to a second batch with the one line left.
TEST_F(DictationSyncTest, TwoHundredFiftyOneItemsTakeTwoPasses)
{
    QByteArray file;
    qint64 before251 = 0;
    for (int i = 0; i < 251; ++i) {
        // Taken before line k250 is added, so it is the length of the first 250 lines and the
        // offset where the second window starts.
        if (i == 250)
            before251 = file.size();
        file += historyLine(QStringLiteral("inserted"), QStringLiteral("k%1").arg(i));
    }
    write(file);
    auto sync = makeSync();
    const auto first = DictationSync::readWindow(historyPath(), 0, true);
    EXPECT_EQ(first.items.size(), 250);
    EXPECT_EQ(first.next, before251);
    EXPECT_TRUE(first.more);
    runTask(sync->drain());
    EXPECT_EQ(service.calls, (QStringList{QStringLiteral("batch 250"), QStringLiteral("batch 1")}));
    EXPECT_EQ(service.batches[0].installId, sync->installId());
    EXPECT_EQ(sync->offset(), file.size());
}

// One offset covers the items and the edits of a window, so it may move only when both calls have
// succeeded. Here the batch is accepted and the edits fail, so the next drain sends both again: a
// service can receive the same item twice. Items go first so that an edit never names a dictation
// the service has not been sent yet.
TEST_F(DictationSyncTest, ItemsGoBeforeEditsAndAnEditsFailureKeepsTheOffset)
{
    write(historyLine(QStringLiteral("inserted"), QStringLiteral("a"))
          + historyLine(QStringLiteral("edited"), QStringLiteral("a")));
    auto sync = makeSync();
    service.editFailures.push_back(refused(500));
    runTask(sync->drain());
    EXPECT_EQ(service.calls, (QStringList{QStringLiteral("batch 1"), QStringLiteral("edits a")}));
    EXPECT_EQ(sync->offset(), 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("sync batch items=1 received=1 stored=1 keepText=true"),
                                QStringLiteral("sync edits failed: ")
                                    + QString::fromUtf8(APIError::server(500, QStringLiteral("bad item")).what())}));

    runTask(sync->drain());
    EXPECT_EQ(service.calls.mid(2), (QStringList{QStringLiteral("batch 1"), QStringLiteral("edits a")}))
        << "sent again";
    EXPECT_EQ(sync->offset(), size());
    EXPECT_EQ(log.last(), QStringLiteral("sync edits count=1"));
}

// Being offline is an ordinary state: the work simply waits for a later drain. A refusal by the
// server does leave a log line, as the test above shows.
TEST_F(DictationSyncTest, WithoutNetworkNothingIsLoggedOrMoved)
{
    write(historyLine(QStringLiteral("inserted"), QStringLiteral("a")));
    auto sync = makeSync();
    service.batchFailures.push_back(std::make_exception_ptr(APIError::transport(QStringLiteral("offline"))));
    service.registerFailures.push_back(std::make_exception_ptr(APIError::transport(QStringLiteral("offline"))));
    runTask(sync->drain());
    // A failed registration comes back as an empty optional, not as an exception.
    EXPECT_FALSE(runTask(sync->registerDevice({}, {})).has_value());
    EXPECT_EQ(sync->offset(), 0);
    EXPECT_TRUE(log.isEmpty());
}

// The 251 lines force two windows in one drain. The first is read while keepText is still true;
// its answer says false, and the second window must already be read without words.
TEST_F(DictationSyncTest, KeepTextFromTheBatchAnswerAndFromTheSettings)
{
    QByteArray file;
    for (int i = 0; i < 251; ++i)
        file += historyLine(QStringLiteral("inserted"), QStringLiteral("k%1").arg(i));
    write(file);
    auto sync = makeSync();
    service.keepText = false;
    runTask(sync->drain());
    ASSERT_EQ(service.batches.size(), 2);
    EXPECT_TRUE(service.batches[0].items[0].line.text.has_value());
    EXPECT_FALSE(service.batches[1].items[0].line.text.has_value()) << "later windows use the answer";
    // Stored as a real boolean. A string "false" would count as absent on the next launch and turn
    // the words back on.
    EXPECT_EQ(defaults.object(DictationSync::keepTextKey), Platform::DefaultsValue(false));

    // The settings' flag reaches a fresh sync before its first drain, so a
    // failed registration cannot upload the words.
    defaults.remove(DictationSync::keepTextKey);
    // Without a stored offset the fresh sync starts at 0 and has all 251 lines to send again.
    defaults.remove(DictationSync::offsetKey);
    service.batches.clear();
    auto fresh = makeSync();
    service.registerFailures.push_back(refused(500));
    // Comes before the drain on purpose: the first batch is read before any answer arrives, so the
    // adopted flag is the only thing that can strip its words.
    fresh->adoptKeepText(false);
    EXPECT_FALSE(runTask(fresh->registerDevice({}, {})));
    runTask(fresh->drain());
    ASSERT_FALSE(service.batches.isEmpty());
    EXPECT_FALSE(service.batches[0].items[0].line.text.has_value());
}

// A finished line that does not fit into one window could never be read whole, and everything
// behind it would wait forever. The sync steps over it, notes its length and goes on in the same
// drain with "after".
TEST_F(DictationSyncTest, AnOversizedLineIsPassedOverWithALogLine)
{
    const QByteArray huge = "{\"ts\":1,\"kind\":\"inserted\",\"text\":\"" + QByteArray(1'200'000, 'x') + "\"}\n";
    const QByteArray after = historyLine(QStringLiteral("inserted"), QStringLiteral("after"));
    write(huge + after);
    auto sync = makeSync();
    runTask(sync->drain());
    EXPECT_EQ(service.calls, QStringList{QStringLiteral("batch 1")});
    EXPECT_EQ(service.batches[0].items[0].line.clientKey, QStringLiteral("after"));
    EXPECT_EQ(sync->offset(), size());
    // The logged length includes the line feed, as huge does, and the note comes before the line
    // for the batch.
    EXPECT_EQ(log.first(),
              QStringLiteral("sync passed over a line of %1 bytes, longer than one upload window").arg(huge.size()));

    // Still being written (no line end yet): nothing is passed over.
    write(QByteArray(1'100'000, 'y'));
    // Moving the offset into an unfinished line would leave its tail to be read later as a line of
    // its own.
    const auto window = DictationSync::readWindow(historyPath(), 0, true);
    EXPECT_EQ(window.next, 0);
    EXPECT_EQ(window.passedOver, 0);
}

// A batch refused with the same status three drains in a row is given up, so that one bad item
// cannot block the queue forever. The count depends on the status: some never count, and a change
// of status starts over.
TEST_F(DictationSyncTest, ABatchRefusedThreeDrainsInARowIsPassedOver)
{
    write(historyLine(QStringLiteral("inserted"), QStringLiteral("a")));
    auto sync = makeSync();
    // 401 and 404 never count: signing in again or a newer server helps.
    for (int status : {401, 404}) {
        // Four refusals, one more than the limit, so a status that did count would have moved the
        // offset by then.
        for (int i = 0; i < 4; ++i)
            service.batchFailures.push_back(status == 401 ? std::make_exception_ptr(APIError::unauthorized())
                                                          : refused(404));
        for (int i = 0; i < 4; ++i)
            runTask(sync->drain());
        EXPECT_EQ(sync->offset(), 0) << status;
    }
    // Leaves only the lines of the three drains below, so they can be read by index.
    log.clear();
    service.batchFailures = {refused(422), refused(422), refused(422)};
    runTask(sync->drain());
    runTask(sync->drain());
    EXPECT_EQ(sync->offset(), 0);
    runTask(sync->drain());
    EXPECT_EQ(sync->offset(), size());
    // One line per drain. On the third the note about passing over takes the place of the usual
    // failure line.
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("sync batch failed: ")));
    EXPECT_EQ(log[2], QStringLiteral("sync batch refused (422) on 3 drains in a row, passing over 1 items"));

    // A different refusal in between starts the count again.
    append(historyLine(QStringLiteral("inserted"), QStringLiteral("b")));
    // The count goes 1 for the 422, 1 for the 400 and 1 again for the last 422. It never reaches
    // 3, so "b" stays in front of the offset.
    service.batchFailures = {refused(422), refused(400), refused(422)};
    for (int i = 0; i < 3; ++i)
        runTask(sync->drain());
    EXPECT_LT(sync->offset(), size());
}

// Two timers are at work. The short one starts again with each schedule() and fires 2 s after the
// last; the long one is set by the first schedule() and fires every 300 s, whatever the short one
// does.
TEST_F(DictationSyncTest, ABurstOfSchedulesDrainsOnceAfterTheLastAndTheTickerKeepsGoing)
{
    write(historyLine(QStringLiteral("inserted"), QStringLiteral("a")));
    auto sync = makeSync();
    int drains = 0;
    QObject::connect(sync.get(), &DictationSync::drained, [&] { ++drains; });
    // Schedules fall at 0, 1 and 2 s and the loop leaves the clock at 3 s. The drain is due at 2 +
    // 2 = 4 s, so 999 ms more is still too early and the next millisecond starts it.
    for (int i = 0; i < 3; ++i) {
        sync->schedule();
        clock.advance(1s);
    }
    EXPECT_EQ(drains, 0);
    clock.advance(999ms);
    EXPECT_EQ(drains, 0);
    clock.advance(1ms);
    EXPECT_EQ(drains, 1);
    EXPECT_EQ(service.calls, QStringList{QStringLiteral("batch 1")});

    append(historyLine(QStringLiteral("inserted"), QStringLiteral("b")));
    // The clock stands at 4 s; this takes it to 299.999 s, one millisecond before the ticker's
    // first turn.
    clock.advance(300s - 4s - 1ms);
    EXPECT_EQ(drains, 1);
    clock.advance(1ms);
    EXPECT_EQ(drains, 2) << "the ticker, 300 s after the first schedule";
    clock.advance(300s);
    // At 600 s nothing new is in the file: drained is still emitted, but the service gets no third
    // call.
    EXPECT_EQ(drains, 3);
    EXPECT_EQ(service.calls.size(), 2);
}

// A drain asked for while another runs does not start beside it, which would send the same window
// twice. It only sets up one more pass, however many callers ask.
TEST_F(DictationSyncTest, ScheduleDuringADrainRunsOneMorePass)
{
    write(historyLine(QStringLiteral("inserted"), QStringLiteral("a")));
    auto sync = makeSync();
    service.batchDelay = 5s;
    int drains = 0;
    QObject::connect(sync.get(), &DictationSync::drained, [&] { ++drains; });
    // Spawned and not awaited, so the drain is left hanging in the 5 s batch delay with its window
    // already read. The line for "b" comes too late for that window.
    spawn(sync->drain());
    EXPECT_TRUE(sync->isDraining());
    append(historyLine(QStringLiteral("inserted"), QStringLiteral("b")));
    spawn(sync->drain()); // asks for one more run
    spawn(sync->drain());
    clock.advance(5s);
    // A second step, because the second batch starts its own 5 s wait only after the first is
    // over.
    clock.advance(5s);
    // The extra pass belongs to the same run, so drained is emitted once for both batches.
    EXPECT_EQ(drains, 1);
    EXPECT_FALSE(sync->isDraining());
    EXPECT_EQ(service.calls, (QStringList{QStringLiteral("batch 1"), QStringLiteral("batch 1")}));
    EXPECT_EQ(sync->offset(), size());
}

// A rewrite changes what byte positions mean, so a pass that began before it must not store the
// end it computed on the old file.
TEST_F(DictationSyncTest, ARewriteDuringADrainKeepsItsOwnOffset)
{
    const QByteArray a = historyLine(QStringLiteral("inserted"), QStringLiteral("a"));
    const QByteArray b = historyLine(QStringLiteral("inserted"), QStringLiteral("b"));
    write(a + b);
    // "a" counts as uploaded already, so the drain below picks up only "b".
    defaults.set(DictationSync::offsetKey, qint64(a.size()));
    auto sync = makeSync();
    DictationHistory history(files.files);
    service.batchDelay = 5s;
    spawn(sync->drain());
    // Forget "a" while the batch of "b" is on its way.
    runTask(sync->rewrite(history, [](const HistoryLine &line) -> std::optional<HistoryLine> {
        if (line.clientKey == QLatin1String("a"))
            return std::nullopt;
        return line;
    }));
    // With "a" gone, "b" starts at byte 0. The offset falls by a.size(), from a.size() to 0.
    EXPECT_EQ(sync->offset(), 0) << "the offset moved with the file";
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }));
    // The pass had computed a.size() + b.size(), which lies past the end of the new file. Stored,
    // it could hide lines appended later. The price is that "b" is sent a second time.
    EXPECT_EQ(sync->offset(), 0) << "the pass that overlapped stores nothing";
    EXPECT_EQ(defaults.integerValue(DictationSync::offsetKey), 0);
    // Otherwise runTask would wait on a clock that nobody advances.
    service.batchDelay = 0ms;
    runTask(sync->drain());
    EXPECT_EQ(sync->offset(), size());
    EXPECT_EQ(service.batches.last().items[0].line.clientKey, QStringLiteral("b"));
}

// Checks both directions: the device facts and the caller's maps go out in the request, and the
// two flags of the answer replace the sync's defaults of true.
TEST_F(DictationSyncTest, RegistrationCarriesTheDeviceFacts)
{
    auto sync = makeSync();
    const auto answer = runTask(
        sync->registerDevice({{QStringLiteral("microphone"), true}}, {{QStringLiteral("key"), QStringLiteral("fn")}}));
    ASSERT_TRUE(answer);
    const DeviceRegisterBody &body = service.registrations.last();
    EXPECT_EQ(body.platform, QStringLiteral("mac"));
    EXPECT_EQ(body.name, QStringLiteral("ada"));
    EXPECT_EQ(body.osVersion, QStringLiteral("Debian 12"));
    EXPECT_EQ(body.appVersion, QStringLiteral("1.2.3"));
    EXPECT_EQ(body.installId, sync->installId());
    EXPECT_EQ(body.permissions.value(QStringLiteral("microphone")), true);
    EXPECT_EQ(body.settings.value(QStringLiteral("key")), QStringLiteral("fn"));
    EXPECT_FALSE(sync->enabled());
    EXPECT_FALSE(sync->keepText());
    EXPECT_EQ(log, QStringList{QStringLiteral("sync register ok enabled=false keepText=false")});

    service.registerFailures.push_back(refused(500));
    // The optional is empty after a refusal, and unlike the offline case a line is logged.
    EXPECT_FALSE(runTask(sync->registerDevice({}, {})));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("sync register failed: ")));
    // Only the exact ending ".local" is cut: "ada.local" becomes "ada", while "box.localdomain"
    // stays whole.
    EXPECT_EQ(DeviceFacts::machineName(QStringLiteral("box.localdomain")), QStringLiteral("box.localdomain"));
    EXPECT_FALSE(DeviceFacts::current().name.endsWith(QStringLiteral(".local")));
}
