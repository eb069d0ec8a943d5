// The notes store against the stand-in's notes service, on a fake clock.

#include "Features/Notes/NotesStore.h"

#include "Backend/Endpoints.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;
using Standin::NotesService;
using Testing::runTask;
using Testing::waitUntil;

namespace {

// The owner that SetUp ties to the bearer token "t", the one api() hands out. Notes put in the
// book under this name are what the store's requests see; the foreign-note test uses another owner
// to get one outside them.
const QString kScenarioOwner = QStringLiteral("usr_t");
// What an unauthorized answer reads as. The list and the visibility switch show it bare, writing
// again puts its own prefix in front.
const QString kTook = QStringLiteral("Your session has ended. Sign in again.");

// Keeps the order of the notes, so comparing with a QStringList checks position as well as
// membership.
QStringList ids(const QList<NoteSummary> &notes)
{
    QStringList out;
    for (const NoteSummary &n : notes)
        out << n.id;
    return out;
}

class NotesScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server was started by the initializer of port, before SetUp runs. Zero means it
        // isn't listening, and a fatal failure here keeps the test body from running.
        ASSERT_NE(port, 0);
        service = Standin::installNotes(server, book, Standin::bearerOwner("t", kScenarioOwner));
        // Service and store read the same clock, so one clock.advance() moves the poll timer,
        // readyAt() and the expiry of signed addresses together.
        service->setNow([this] { return clock.now(); });
    }

    // Builds a fresh client on the shared transport. The token lambda captures nothing, so its
    // coroutine has no captures that could be gone when it resumes. A test can also call this to
    // talk to the service past the store.
    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }

    /// A note made `age` before the clock's now, with a full answer.
    QJsonObject put(const QString &id, const QString &status, std::chrono::milliseconds age = 1h,
                    const QJsonObject &extra = {})
    {
        // createdAt is in milliseconds and a larger age is an older note: the default of 1h lies
        // 3'600'000 before the clock's now. The list comes newest first, so ages also set
        // positions.
        QJsonObject item{{"id", id},
                         {"title", "Note " + id},
                         {"status", status},
                         {"createdAt", clock.now().toMSecsSinceEpoch() - age.count()}};
        // Inserted last, so a key in extra replaces the default of the same name.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            item.insert(it.key(), it.value());
        // The detail is made from the merged item, so list record and detail start out agreeing.
        // Tests that need them to differ change one through book->update().
        book->put(kScenarioOwner, item, NotesService::detailFor(item));
        return item;
    }

    // A running total since the server started, matched on the path without its query and not on
    // longer paths. Neither store.reset() nor a failed answer lowers it, so later expectations in
    // a test include the earlier requests.
    qsizetype sent(const QByteArray &method, const QString &path) const { return server.requests(method, path).size(); }

    Standin::StandinServer server;
    // Up before the stores below, whose clients carry its address.
    const quint16 port = server.start();
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    // Null until SetUp installs it; it can't be used in a member initializer.
    std::shared_ptr<NotesService> service;
    NotesStore store{api(), &clock};
};

} // namespace

// The slow answer holds the first request open while the second call arrives. A QCoro task starts
// running when it is called, not when it is awaited, so the first refresh is under way before
// join() begins.
TEST_F(NotesScenario, ARefreshThatFindsOneUnderWayJoinsIt)
{
    put("a", "ready");
    service->fail(NotesService::Route::list, NotesService::Failure::slow);
    auto first = store.refresh();
    bool joinedSawTheList = false;
    // A named lambda: the coroutine reads its captures after it suspends.
    auto join = [&]() -> QCoro::Task<> {
        co_await store.refresh();
        // Read straight after the await, so it records what the joined caller finds on resuming:
        // the list in place and the loading flag already down.
        joinedSawTheList = store.count() == 1 && !store.loading();
    };
    auto joined = join();
    runTask(std::move(joined));
    EXPECT_TRUE(joinedSawTheList) << "the second caller resumes after the answer landed";
    runTask(std::move(first));
    // Two callers, one request.
    EXPECT_EQ(sent("GET", "/v1/notes"), 1);
}

// Sixty settled notes against a page of fifty: the store shows the first page and doesn't go after
// the rest.
TEST_F(NotesScenario, OnlyTheFirstFiftyAndNeverACursor)
{
    // Ages run from 1 to 60 minutes with ids n00 to n59, so the newest fifty are n00 (1 minute) to
    // n49 (50 minutes). The two-digit padding keeps the ids in the same order as the ages.
    for (int i = 0; i < 60; ++i)
        put(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), "ready", std::chrono::minutes(i + 1));
    runTask(store.refresh());
    ASSERT_EQ(store.count(), 50);
    EXPECT_EQ(store.notes().front().id, QStringLiteral("n00"));
    EXPECT_EQ(store.notes().back().id, QStringLiteral("n49"));
    const auto requests = server.requests("GET", "/v1/notes");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query.toString(), QStringLiteral("limit=50&includeFailed=true"));
    // Every note is ready, so there is nothing to wait for.
    EXPECT_FALSE(store.polling());

    // The service itself pages with the cursor it hands out.
    const NotesList next = runTask(api().send(Endpoints::notes(50, QStringLiteral("after-50"), true)));
    // 60 notes less the 50 of the first page. A page without a cursor is the last one.
    EXPECT_EQ(next.items.size(), 10);
    EXPECT_FALSE(next.nextCursor);
}

// Which notes stay off the list: a dictation without a meeting platform, and a failure whose
// reason means nothing was heard. A dictation that names a platform stays, and so does a note that
// failed for another reason. Only the heard-nothing ones are deleted.
TEST_F(NotesScenario, DictationAndHeardNothingNotesStayOutAndAreDeletedOnce)
{
    put("meeting", "ready", 1h, {{"meetingPlatform", "zoom"}});
    put("dictated", "ready", 2h, {{"source", "dictation"}});
    put("dictated-zoom", "ready", 3h, {{"source", "dictation"}, {"meetingPlatform", "zoom"}});
    put("silent", "failed", 4h, {{"failureReason", "no_speech"}});
    put("broken", "failed", 5h, {{"failureReason", "gpu_timeout"}});

    // The first deletion is slow and the second fails: the note is asked
    // for once while one is out, and again after a failure.
    service->fail(NotesService::Route::remove, NotesService::Failure::slow);
    // Watches from before the first refresh: that one fills the set, the next finds it unchanged
    // and must not signal again.
    QSignalSpy unheard(&store, &NotesStore::unheardChanged);
    runTask(store.refresh());
    EXPECT_EQ(ids(store.notes()), (QStringList{"meeting", "dictated-zoom", "broken"}));
    EXPECT_EQ(store.unheard(), QSet<QString>{"silent"});
    EXPECT_FALSE(store.polling()) << "a failure outside the silent reasons is settled";
    // The deletion goes out on its own after the refresh has finished, so it has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return sent("DELETE", "/v1/notes/silent") == 1; }));
    runTask(store.refresh());
    EXPECT_EQ(sent("DELETE", "/v1/notes/silent"), 1) << "one deletion under way";
    EXPECT_EQ(unheard.count(), 1);
    // A longer wait than elsewhere, since this removal is the one made slow.
    ASSERT_TRUE(waitUntil([&] { return !book->find("silent"); }, 10s));

    // A second reason that counts as heard nothing.
    put("silent2", "failed", 6h, {{"failureReason", "transcript_empty"}});
    service->fail(NotesService::Route::remove, NotesService::Failure::serverBare);
    runTask(store.refresh());
    // The request being recorded shows that the service got it, not that the store has taken the
    // answer; the events processed next give the failure a chance to arrive before the following
    // refresh.
    ASSERT_TRUE(waitUntil([&] { return server.requests().last().method == "DELETE"; }));
    QCoreApplication::processEvents();
    runTask(store.refresh());
    ASSERT_TRUE(waitUntil([&] { return !book->find("silent2"); }));
    EXPECT_EQ(sent("DELETE", "/v1/notes/silent2"), 2) << "asked again after the failure";
}

// Runs on a timeline: refresh at 0 s, a failed poll at 5 s, one at 10 s that still finds "b"
// transcribing, and one at 15 s that finds it ready, because readyAt is 12 s. Four list requests
// in all.
TEST_F(NotesScenario, ThePollRunsThroughFailuresAndStopsWhenAllIsSettled)
{
    put("a", "ready");
    put("b", "transcribing");
    service->readyAt("b", clock.now().addSecs(12));
    runTask(store.refresh());
    ASSERT_TRUE(store.polling());
    // Attached after the first refresh, so it counts error changes made by polls alone.
    QSignalSpy errors(&store, &NotesStore::errorChanged);

    // A failing poll changes nothing on screen and polls again.
    service->fail(NotesService::Route::list, NotesService::Failure::serverMessage);
    clock.advance(5s);
    // Both conditions are needed: the count goes up when the request reaches the server, while
    // loading() drops once the store has handled the answer. With the count alone the checks below
    // could run too early.
    ASSERT_TRUE(waitUntil([&] { return sent("GET", "/v1/notes") == 2 && !store.loading(); }));
    EXPECT_TRUE(store.error().isEmpty());
    EXPECT_EQ(store.count(), 2);
    EXPECT_TRUE(store.polling());

    // Nine seconds in, four since the last poll. Events are processed so that a poll coming too
    // early would show up in the count.
    clock.advance(4s);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent("GET", "/v1/notes"), 2) << "not before five seconds";
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return sent("GET", "/v1/notes") == 3 && !store.loading(); }));
    EXPECT_TRUE(store.polling()) << "still transcribing at ten seconds";

    // Fifteen seconds in, past the twelve at which "b" is ready. With both notes settled the poll
    // ends.
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return sent("GET", "/v1/notes") == 4 && !store.loading(); }));
    EXPECT_EQ(store.notes().at(1).status, QStringLiteral("ready"));
    EXPECT_FALSE(store.polling());
    // Room for six more polls at five seconds each; the total has to stay at four.
    clock.advance(30s);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent("GET", "/v1/notes"), 4);
    EXPECT_EQ(errors.count(), 0);
}

// One failing refresh per row and the sentence it leaves. Before a first successful load each
// failure is shown. After one, a server error or a broken connection stays quiet and the old list
// remains, while an ended session is still reported, as the user has to act on it.
TEST_F(NotesScenario, TheListsSentences)
{
    const struct {
        NotesService::Failure failure;
        // Whether a refresh succeeds before the failing one.
        bool afterLoad;
        QString expected;
    } rows[] = {
        {NotesService::Failure::unauthorized, true, kTook},
        {NotesService::Failure::unauthorized, false, kTook},
        {NotesService::Failure::serverMessage, false, QString::fromLatin1(NotesService::serverSentence)},
        {NotesService::Failure::serverBare, false, QStringLiteral("Velto had a problem. Try again.")},
        {NotesService::Failure::notFound, false,
         QStringLiteral("This needs a newer Velto server. Try again after the next update.")},
        {NotesService::Failure::isoCreatedAt, false, QStringLiteral("Velto sent something this version can't read.")},
        {NotesService::Failure::cutBody, false, QStringLiteral("Can't reach Velto. Check your connection.")},
        {NotesService::Failure::serverMessage, true, QString()},
        {NotesService::Failure::cutBody, true, QString()},
    };
    put("a", "ready");
    for (const auto &row : rows) {
        // The rows share one store, so each starts without the list, loaded flag and error of the
        // row before.
        store.reset();
        if (row.afterLoad)
            runTask(store.refresh());
        // A set failure is spent on one answer. That is why the plain refresh at the start of the
        // next row works again.
        service->fail(NotesService::Route::list, row.failure);
        runTask(store.refresh());
        EXPECT_EQ(store.error(), row.expected) << int(row.failure) << " after load " << row.afterLoad;
        EXPECT_EQ(store.count(), row.afterLoad ? 1 : 0) << "the list is kept";
        EXPECT_EQ(store.loaded(), row.afterLoad);
    }
}

// Calendar days decide the section, not hours elapsed. With now at 00:01 a note from 23:59, two
// minutes back, is already yesterday's. Less than one day back is "Today", one to six days "This
// week", seven or more "Earlier".
TEST(NotesStoreBuckets, CountCalendarDays)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 1), zone);
    const auto at = [&](QDate day, QTime time) {
        NoteSummary n;
        // Date and time together give each sample its own id.
        n.id = day.toString(Qt::ISODate) + time.toString();
        n.createdAt = QDateTime(day, time, zone).toMSecsSinceEpoch();
        return n;
    };
    EXPECT_TRUE(NotesStore::buckets({}, now, zone).isEmpty());
    const NoteSummary justNow = at(QDate(2026, 3, 10), QTime(0, 0));
    // A date ahead of now, as from a clock that runs fast, counts as today.
    const NoteSummary future = at(QDate(2026, 3, 14), QTime(9, 0));
    const NoteSummary lateYesterday = at(QDate(2026, 3, 9), QTime(23, 59));
    const NoteSummary sixAgo = at(QDate(2026, 3, 4), QTime(0, 0));
    // Elapsed time hardly tells this from sixAgo: 6 days and 2 minutes against 6 days and 1
    // minute. By the calendar it is the 3rd against the 4th, seven days back instead of six, and
    // so in another section.
    const NoteSummary sevenAgo = at(QDate(2026, 3, 3), QTime(23, 59));
    // Given out of order on purpose: inside a section the notes keep the order of the input, which
    // is why justNow comes before future.
    const auto sections = NotesStore::buckets({sevenAgo, justNow, lateYesterday, future, sixAgo}, now, zone);
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].label, QStringLiteral("Today"));
    EXPECT_EQ(ids(sections[0].notes), (QStringList{justNow.id, future.id}));
    EXPECT_EQ(sections[1].label, QStringLiteral("This week"));
    EXPECT_EQ(ids(sections[1].notes), (QStringList{lateYesterday.id, sixAgo.id}));
    EXPECT_EQ(sections[2].label, QStringLiteral("Earlier"));
    EXPECT_EQ(ids(sections[2].notes), QStringList{sevenAgo.id});
    // A section without notes is left out, not returned empty.
    EXPECT_EQ(NotesStore::buckets({justNow}, now, zone).size(), 1);
}

// Sections are decided without converting every note's time; around a
// change of clock offset (one at midnight too) each note still lands by its
// calendar day in the zone.
TEST(NotesStoreBuckets, CalendarDaysAcrossOffsetChanges)
{
    // The zone is given by name as well, because buckets() takes it apart from now.
    struct Row {
        const char *zone;
        QDateTime now;
    };
    const QTimeZone berlin("Europe/Berlin"), saoPaulo("America/Sao_Paulo"), havana("America/Havana");
    // Each now lies shortly after a change of offset, so the days stepped through below include
    // one of 23 or 25 hours. Dividing a time difference by 24 hours would put notes near midnight
    // in the wrong section there.
    const Row rows[] = {
        {"Europe/Berlin", QDateTime(QDate(2026, 3, 30), QTime(0, 30), berlin)},
        {"Europe/Berlin", QDateTime(QDate(2026, 10, 26), QTime(12, 0), berlin)},
        {"America/Sao_Paulo", QDateTime(QDate(2018, 11, 6), QTime(1, 0), saoPaulo)},  // midnight skipped on the 4th
        {"America/Sao_Paulo", QDateTime(QDate(2019, 2, 18), QTime(23, 0), saoPaulo)}, // midnight twice on the 16th
        {"America/Havana", QDateTime(QDate(2024, 11, 4), QTime(0, 10), havana)},
    };
    for (const Row &row : rows) {
        const QTimeZone zone(row.zone);
        // Stops on a system without data for the zone, where the comparison would mean nothing.
        ASSERT_TRUE(zone.isValid()) << row.zone;
        QList<NoteSummary> notes;
        const qint64 now = row.now.toMSecsSinceEpoch();
        // From ten days back to two days ahead in steps of seven minutes, 2469 notes per row. The
        // step is well under an hour, so at least eight notes fall into any hour that is repeated,
        // and all three sections get some.
        for (qint64 at = now - 10 * 86'400'000LL; at < now + 2 * 86'400'000LL; at += 7 * 60'000) {
            NoteSummary n;
            n.id = QString::number(at);
            n.createdAt = at;
            notes << n;
        }
        // The reference answer, found the slow way by converting each note's time to a date in the
        // zone.
        QHash<QString, QString> expected;
        const QDate today = row.now.toTimeZone(zone).date();
        for (const NoteSummary &n : notes) {
            // Positive for past days, zero for today and negative for the future, so days < 1
            // takes today and anything ahead: 6 gives "This week", 7 gives "Earlier".
            const qint64 days = QDateTime::fromMSecsSinceEpoch(n.createdAt, zone).date().daysTo(today);
            expected.insert(n.id, days < 1 ? "Today" : days <= 6 ? "This week" : "Earlier");
        }
        QHash<QString, QString> got;
        for (const NotesStore::Section &section : NotesStore::buckets(notes, row.now, zone))
            for (const NoteSummary &n : section.notes)
                got.insert(n.id, section.label);
        // Comparing the whole maps also catches a note that landed in no section.
        EXPECT_EQ(got, expected) << row.zone << " " << row.now.toString(Qt::ISODate).toStdString();
    }
}

// When loadDetail() asks the service: once for a settled note, again if forced, each time for a
// note still being processed, and not at all when a load of the same note is already out.
TEST_F(NotesScenario, DetailLoadsPlainForcedJoinedAndCancelled)
{
    put("ready", "ready", 1h, {{"openItemsCount", 2}});
    put("busy", "transcribing");
    runTask(store.refresh());
    // Both spies start after the refresh, so they see the effects of detail loads alone.
    QSignalSpy details(&store, &NotesStore::detailsChanged);
    QSignalSpy notes(&store, &NotesStore::notesChanged);

    runTask(store.loadDetail("ready"));
    runTask(store.loadDetail("ready"));
    EXPECT_EQ(sent("GET", "/v1/notes/ready"), 1) << "a settled detail is not asked again";
    runTask(store.loadDetail("ready", true));
    EXPECT_EQ(sent("GET", "/v1/notes/ready"), 2);
    // Three calls so far but two answers, since the second call was skipped.
    EXPECT_EQ(details.count(), 2) << "every write of a detail notifies";
    EXPECT_EQ(notes.count(), 0) << "the same record again notifies nobody";
    EXPECT_EQ(store.speakers().value("ready"), QList<NoteSpeaker>{});
    EXPECT_TRUE(store.attendees().contains("ready"));

    runTask(store.loadDetail("busy"));
    runTask(store.loadDetail("busy"));
    EXPECT_EQ(sent("GET", "/v1/notes/busy"), 2) << "a detail in flight is asked again";

    // A second load, even forced, joins the first and sees its result.
    service->fail(NotesService::Route::detail, NotesService::Failure::slow);
    auto first = store.loadDetail("busy", true);
    // The flag goes up before the call first suspends, so it can be read without running the event
    // loop.
    EXPECT_TRUE(store.isDetailLoading("busy"));
    bool joinedSawIt = false;
    auto join = [&]() -> QCoro::Task<> {
        co_await store.loadDetail("busy", true);
        joinedSawIt = !store.isDetailLoading("busy") && store.details().contains("busy");
    };
    auto joined = join();
    runTask(std::move(joined));
    runTask(std::move(first));
    EXPECT_TRUE(joinedSawIt);
    // The two plain loads above and the one shared by both forced callers.
    EXPECT_EQ(sent("GET", "/v1/notes/busy"), 3);

    // A load cut short by a sign-out records nothing.
    service->fail(NotesService::Route::detail, NotesService::Failure::slow);
    auto cut = store.loadDetail("ready", true);
    // Wait until the request is really out. A reset before that would not test an answer cut off
    // on its way.
    ASSERT_TRUE(waitUntil([&] { return sent("GET", "/v1/notes/ready") == 3; }));
    store.reset();
    // The task still has to be run to its end, and it ends by throwing. Callers of loadDetail()
    // have to expect Cancelled after a reset; it is not recorded as a load error.
    EXPECT_THROW(runTask(std::move(cut)), Cancelled);
    EXPECT_TRUE(store.details().isEmpty());
    EXPECT_TRUE(store.detailErrors().isEmpty());
    EXPECT_FALSE(store.isDetailLoading("ready"));
}

// The store learns of a change from the detail alone, with no list refresh between. The detail's
// status and open items go into the list record, and a detail saying that nothing was heard moves
// the note out of the list.
TEST_F(NotesScenario, ADetailUpdatesItsListRecordAndDropsAHeardNothingNote)
{
    put("a", "transcribing");
    put("b", "transcribing");
    runTask(store.refresh());
    // The service finished them meanwhile: one with items, one silent.
    book->update(kScenarioOwner, "a", [](Standin::NotesBook::Entry &e) {
        // toObject() returns a copy, so the changed object has to be assigned back to e.detail
        // below or the edit is lost.
        QJsonObject note = e.detail["note"].toObject();
        note["status"] = "ready";
        // One item done and one without a status. An absent status counts as open, which gives the
        // count of 1 expected below.
        note["actionItems"] = QJsonArray{QJsonObject{{"text", "x"}, {"status", "done"}}, QJsonObject{{"text", "y"}}};
        e.detail["note"] = note;
        // List item and detail are stored separately in the book; both are set so that the
        // service's two answers agree.
        e.item["status"] = "ready";
    });
    book->update(kScenarioOwner, "b", [](Standin::NotesBook::Entry &e) {
        QJsonObject note = e.detail["note"].toObject();
        note["status"] = "failed";
        note["failureReason"] = "no_speech";
        e.detail["note"] = note;
        e.item["status"] = "failed";
        e.item["failureReason"] = "no_speech";
    });
    runTask(store.loadDetail("a"));
    ASSERT_EQ(store.summary("a")->status, QStringLiteral("ready"));
    EXPECT_EQ(store.summary("a")->openItemsCount, 1);
    // Loading is enough to take "b" off the list, drop its detail and start its deletion, just as
    // a list refresh would.
    runTask(store.loadDetail("b"));
    EXPECT_EQ(ids(store.notes()), QStringList{"a"});
    EXPECT_TRUE(store.unheard().contains("b"));
    EXPECT_FALSE(store.details().contains("b"));
    ASSERT_TRUE(waitUntil([&] { return sent("DELETE", "/v1/notes/b") == 1; }));
}

// A note that isn't in the user's own list can be looked up by id and have its detail loaded, but
// it stays out of the list, the search and deletion.
TEST_F(NotesScenario, ForeignNotesAreKeptApartAndNeverSearched)
{
    put("mine", "ready");
    runTask(store.refresh());
    book->put(QStringLiteral("usr_other"), QJsonObject{{"id", "theirs"}, {"status", "ready"}, {"createdAt", 1}});
    NoteSummary theirs;
    theirs.id = QStringLiteral("theirs");
    // Contains the word searched for below, so being foreign is the one reason it isn't found.
    theirs.title = QStringLiteral("Note mine too");
    theirs.status = QStringLiteral("ready");
    store.remember(theirs);
    EXPECT_EQ(store.summary("theirs"), theirs);
    EXPECT_EQ(ids(store.search("note")), QStringList{"mine"});

    // Put a foreign note the service has into the book, load it: only the
    // per-note maps change.
    book->put(kScenarioOwner, QJsonObject{{"id", "shared"}, {"status", "ready"}, {"createdAt", 1}},
              NotesService::detailFor(QJsonObject{{"id", "shared"}, {"status", "ready"}, {"createdAt", 1}}));
    QSignalSpy notes(&store, &NotesStore::notesChanged);
    runTask(store.loadDetail("shared"));
    EXPECT_TRUE(store.details().contains("shared"));
    EXPECT_EQ(notes.count(), 0);
    // Refused before anything is sent; the return value tells the caller that nothing was deleted.
    EXPECT_FALSE(runTask(store.remove("theirs")));
    EXPECT_EQ(sent("DELETE", "/v1/notes/theirs"), 0);

    // Gone on the service: dropped, so it can't keep a poll alive.
    runTask(store.loadDetail("gone", true));
    // The failed load leaves an error to show but no detail behind.
    EXPECT_TRUE(store.detailErrors().contains("gone"));
    EXPECT_FALSE(store.details().contains("gone"));
}

// A tick shows before the service answers and is undone if it fails. Undoing has to bring back the
// exact earlier value, including a status that wasn't there.
TEST_F(NotesScenario, TickingAnItemIsOptimisticAndPutsBackAnAbsentStatus)
{
    QJsonObject item = put("a", "ready", 1h, {{"openItemsCount", 2}});
    runTask(store.refresh());
    runTask(store.loadDetail("a"));
    ASSERT_EQ(store.summary("a")->openItemsCount, 2);

    // Strip the second item's status so the failure has an absent one to restore.
    book->update(kScenarioOwner, "a", [](Standin::NotesBook::Entry &e) {
        QJsonObject note = e.detail["note"].toObject();
        note["actionItems"] = QJsonArray{QJsonObject{{"text", "x"}, {"status", "open"}}, QJsonObject{{"text", "y"}}};
        e.detail["note"] = note;
    });
    // Forced, because the note is ready and a plain load would keep the detail from before the
    // edit. The open count is still 2: one item open, one without a status.
    runTask(store.loadDetail("a", true));

    runTask(store.setTask("a", 0, true));
    EXPECT_EQ(store.detail("a")->actionItemList().at(0).status, QStringLiteral("done"));
    EXPECT_EQ(store.summary("a")->openItemsCount, 1);
    EXPECT_TRUE(store.pendingTasks().isEmpty());
    const auto sentTask = server.requests("PATCH", "/v1/tasks/a/0");
    ASSERT_EQ(sentTask.size(), 1);
    EXPECT_EQ(sentTask[0].body, QByteArray(R"({"status":"done"})"));

    service->fail(NotesService::Route::task, NotesService::Failure::serverBare);
    QSignalSpy counts(&store, &NotesStore::notesChanged);
    // The call runs up to its request before returning, so the checks before runTask() see the
    // state in between: the count down from 1 to 0, and the task pending under its key of note id,
    // slash and index.
    auto failing = store.setTask("a", 1, true);
    EXPECT_EQ(store.summary("a")->openItemsCount, 0) << "at once";
    EXPECT_TRUE(store.pendingTasks().contains("a/1"));
    runTask(std::move(failing));
    EXPECT_FALSE(store.detail("a")->actionItemList().at(1).status.has_value()) << "absent again";
    EXPECT_EQ(store.summary("a")->openItemsCount, 1);
    // One signal for the tick and one for putting it back.
    EXPECT_EQ(counts.count(), 2);
    EXPECT_EQ(store.taskErrors().value("a/1"), QStringLiteral("Velto had a problem. Try again."));
    EXPECT_TRUE(store.pendingTasks().isEmpty());
    store.clearTaskError("a", 1);
    EXPECT_TRUE(store.taskErrors().isEmpty());

    // Out of range or not loaded: nothing is sent.
    const qsizetype before = server.requests().size();
    // With two items the valid indexes are 0 and 1, so 2 is just past the end.
    runTask(store.setTask("a", 2, true));
    runTask(store.setTask("a", -1, true));
    runTask(store.setTask("unloaded", 0, true));
    EXPECT_EQ(server.requests().size(), before);
}

// A title may be absent, and the list record and the detail each hold their own. A failed rename
// has to restore both separately.
TEST_F(NotesScenario, RenameTrimsAndRollsBackAnAbsentTitle)
{
    put("a", "ready");
    book->update(kScenarioOwner, "a", [](Standin::NotesBook::Entry &e) { e.item.remove("title"); });
    runTask(store.refresh());
    runTask(store.loadDetail("a"));
    // Nothing is left after trimming, so the title stays and no request is made.
    runTask(store.rename("a", QStringLiteral(" \n ")));
    EXPECT_EQ(sent("PATCH", "/v1/notes/a"), 0);

    runTask(store.rename("a", QStringLiteral("  Weekly sync\n")));
    EXPECT_EQ(store.summary("a")->title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(book->find("a")->item["title"].toString(), QStringLiteral("Weekly sync"));

    // Makes the two copies differ: after the refresh the list record has no title while the detail
    // still has "Weekly sync". Restoring both from a single saved value would fail one of the
    // checks below.
    book->update(kScenarioOwner, "a", [](Standin::NotesBook::Entry &e) { e.item.remove("title"); });
    runTask(store.refresh());
    ASSERT_FALSE(store.summary("a")->title);
    service->fail(NotesService::Route::rename, NotesService::Failure::serverMessage);
    runTask(store.rename("a", QStringLiteral("Other")));
    EXPECT_FALSE(store.summary("a")->title) << "absent again";
    EXPECT_EQ(store.detail("a")->title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(store.lastError(),
              QStringLiteral("Could not rename: ") + QString::fromLatin1(NotesService::serverSentence));
}

// Asking for a note to be written again turns it back into one in progress, which starts the poll.
// A refusal because the service is already writing is taken as success without an error.
TEST_F(NotesScenario, WritingAgainFollowsTheNoteAndTakes409AsUnderWay)
{
    put("a", "ready");
    put("b", "ready");
    runTask(store.refresh());
    runTask(store.loadDetail("a"));
    runTask(store.loadDetail("b"));
    // Makes sure that the polling seen below comes from resummarize().
    ASSERT_FALSE(store.polling());

    runTask(store.resummarize("a"));
    EXPECT_EQ(store.summary("a")->status, QStringLiteral("extracting"));
    EXPECT_EQ(store.detail("a")->status, QStringLiteral("extracting"));
    EXPECT_TRUE(store.polling());
    // The mark for a request under way is cleared once the answer is in; the note's status shows
    // the progress from there on.
    EXPECT_TRUE(store.resummarizing().isEmpty());

    // 409: the service is writing it already. No sentence; the detail
    // follows, the list record waits for the poll.
    book->update(kScenarioOwner, "b", [](Standin::NotesBook::Entry &e) { e.item["status"] = "relating"; });
    runTask(store.resummarize("b"));
    EXPECT_EQ(server.requests("POST", "/v1/notes/b/resummarize").size(), 1);
    EXPECT_FALSE(store.lastError());
    EXPECT_EQ(store.detail("b")->status, QStringLiteral("extracting"));
    // Unlike after a plain success, the list record keeps its old status here.
    EXPECT_EQ(store.summary("b")->status, QStringLiteral("ready"));

    service->fail(NotesService::Route::resummarize, NotesService::Failure::unauthorized);
    runTask(store.resummarize("b"));
    EXPECT_EQ(store.lastError(), QStringLiteral("Could not try again: ") + kTook);
    EXPECT_TRUE(store.resummarizing().isEmpty());
}

// The value in the service's answer wins over the one asked for, and a failure brings back the
// value from before the call.
TEST_F(NotesScenario, VisibilityFollowsTheAnswer)
{
    put("a", "ready");
    runTask(store.refresh());
    runTask(store.loadDetail("a"));
    // Pins the note to private, so asking for true is answered with false. The notice then has to
    // describe the answer, not the request.
    service->lockVisibility("a", false);
    runTask(store.setWorkspaceVisible("a", true));
    EXPECT_EQ(store.notice(), QStringLiteral("Note is now private to you"));
    EXPECT_EQ(store.detail("a")->workspaceVisible, false);

    // A sentence from the service is shown as it is, without a prefix. The general text for this
    // action is used when the service gives none.
    const struct {
        NotesService::Failure failure;
        QString expected;
    } rows[] = {{NotesService::Failure::serverBare, QStringLiteral("Couldn't change who can see this note")},
                {NotesService::Failure::serverMessage, QString::fromLatin1(NotesService::serverSentence)},
                {NotesService::Failure::unauthorized, kTook}};
    for (const auto &row : rows) {
        service->fail(NotesService::Route::context, row.failure);
        runTask(store.setWorkspaceVisible("a", true));
        EXPECT_EQ(store.detail("a")->workspaceVisible, false) << "put back";
        EXPECT_EQ(store.lastError(), row.expected);
    }
}

// A signed address is reused while more than sixty seconds remain and fetched again from then on,
// so the player isn't handed one about to run out.
TEST_F(NotesScenario, TheRecordingAddressIsCachedWhileItHasMoreThanAMinute)
{
    put("a", "ready");
    QSignalSpy cache(&store, &NotesStore::audioURLsChanged);
    const std::optional<QUrl> first = runTask(store.audioURL("a"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->host(), QStringLiteral("127.0.0.1"));
    // The service signs for fifteen minutes.
    clock.advance(15min - 61s);
    // 61 seconds left, so the cached address is used and the request count stays at 1.
    EXPECT_EQ(runTask(store.audioURL("a")), first);
    EXPECT_EQ(sent("GET", "/v1/notes/a/audio"), 1);
    clock.advance(1s);
    const std::optional<QUrl> second = runTask(store.audioURL("a"));
    EXPECT_EQ(sent("GET", "/v1/notes/a/audio"), 2) << "exactly a minute left is fetched again";
    EXPECT_NE(second, first);
    // One signal per stored address; the call served from the cache gives none.
    EXPECT_EQ(cache.count(), 2);

    // Only https, or http to this computer, goes to the player.
    const qint64 later = clock.now().toMSecsSinceEpoch() + 3'600'000;
    // A local file named by the service, and plain http to another host. Both are refused though
    // the answers are well formed and have an hour left.
    for (const char *url : {"file:///home/user/.ssh/id_rsa", "http://example.com/a.m4a"}) {
        server.once("GET", "/v1/notes/c/audio", Standin::Reply::json(QJsonObject{{"url", url}, {"expiresAt", later}}));
        EXPECT_FALSE(runTask(store.audioURL("c"))) << url;
        // Clears what the refused address left behind before the next one is tried.
        store.reset();
    }
    server.once("GET", "/v1/notes/c/audio",
                Standin::Reply::json(
                    QJsonObject{{"url", "https://cdn.example.com/a.m4a?sig=1"}, {"expiresAt", later}}));
    // Accepted with its query intact; the signature is part of it.
    EXPECT_EQ(runTask(store.audioURL("c")), QUrl("https://cdn.example.com/a.m4a?sig=1"));

    service->fail(NotesService::Route::audio, NotesService::Failure::notFound);
    EXPECT_FALSE(runTask(store.audioURL("b")));
    EXPECT_EQ(store.lastError(), QStringLiteral("Could not fetch the recording: This needs a newer Velto server. "
                                                "Try again after the next update."));
}

// A recording still kept on this computer plays from its file whatever the
// service says; one that isn't kept here still says why it can't play.
TEST_F(NotesScenario, TheCopyOnThisComputerPlaysWithOrWithoutTheService)
{
    put("b", "ready");
    // The test makes no file at this path, so what is checked is the address built from it.
    const QString kept = QStringLiteral("/home/user/.local/share/Velto/Recordings/r1/recording.m4a");
    // The callback holds kept by reference, so it can be called only while this test body runs. An
    // empty answer sends the store on to the service.
    store.setLocalAudio([&](const QString &id) -> std::optional<QString> {
        if (id == QStringLiteral("b"))
            return kept;
        return std::nullopt;
    });
    const qsizetype asked = server.requests("GET", "/v1/notes/b/audio").size();
    EXPECT_EQ(runTask(store.audioURL("b")), QUrl::fromLocalFile(kept)) << "the service answering";
    service->fail(NotesService::Route::audio, NotesService::Failure::serverBare);
    EXPECT_EQ(runTask(store.audioURL("b")), QUrl::fromLocalFile(kept)) << "the service failing";
    EXPECT_EQ(server.requests("GET", "/v1/notes/b/audio").size(), asked) << "the service is not asked";
    EXPECT_FALSE(store.lastError());
    // "c" has no local copy, so the service is asked. The failure set above is still waiting,
    // since no request for "b" used it up.
    EXPECT_FALSE(runTask(store.audioURL("c")));
    EXPECT_TRUE(store.lastError());
}

// The middle one of three is deleted, so a note put back at the front or the end would show.
TEST_F(NotesScenario, DeleteRemovesAtOnceAndRestoresThePositionOnFailure)
{
    put("a", "ready", 1h);
    put("b", "ready", 2h);
    put("c", "ready", 3h);
    runTask(store.refresh());
    runTask(store.loadDetail("b"));
    // Fills the address cache, so that the end of the test can tell whether the deletion emptied
    // it.
    runTask(store.audioURL("b"));

    service->fail(NotesService::Route::remove, NotesService::Failure::serverBare);
    // Started but not yet run to its end: the note and its detail are gone before the service has
    // answered.
    auto failing = store.remove("b");
    EXPECT_EQ(ids(store.notes()), (QStringList{"a", "c"})) << "gone at once";
    EXPECT_FALSE(store.details().contains("b"));
    EXPECT_FALSE(runTask(std::move(failing)));
    EXPECT_EQ(ids(store.notes()), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(store.details().contains("b"));
    EXPECT_EQ(store.lastError(), QStringLiteral("Could not delete: Velto had a problem. Try again."));

    // The failure was spent on the first attempt, so this one goes through.
    EXPECT_TRUE(runTask(store.remove("b")));
    EXPECT_EQ(ids(store.notes()), (QStringList{"a", "c"}));
    EXPECT_FALSE(book->find("b"));
    runTask(store.audioURL("b"));
    // One request from before the deletion and one now. A cached address would have left it at 1.
    EXPECT_EQ(sent("GET", "/v1/notes/b/audio"), 2) << "its cached address went with it";
}

// An id comes from outside and may hold characters that mean something in a URL. They have to be
// escaped, or the request would reach another path.
TEST_F(NotesScenario, IdsGoIntoPathsAsOneSegmentAndDotsAreNeverSent)
{
    put("a/b?c#d%e", "ready");
    runTask(store.refresh());
    runTask(store.loadDetail("a/b?c#d%e"));
    ASSERT_TRUE(store.details().contains("a/b?c#d%e")) << store.detailErrors().value("a/b?c#d%e").toStdString();
    const auto last = server.requests().last();
    // Compared undecoded: the slash becomes %2F, the question mark %3F, the hash %23 and the
    // percent sign %25, which keeps the id one segment.
    EXPECT_EQ(last.rawPath, QStringLiteral("/v1/notes/a%2Fb%3Fc%23d%25e"));
    runTask(store.rename("a/b?c#d%e", "New"));
    EXPECT_EQ(book->find("a/b?c#d%e")->item["title"].toString(), QStringLiteral("New"));

    const qsizetype before = server.requests().size();
    // Escaping doesn't help with these. Dots are unreserved in URLs and a segment of one or two of
    // them is resolved away, so "/v1/notes/.." would mean "/v1/". Each call has to stop before
    // sending, and a load still records an error.
    for (const QString &id : {QStringLiteral("."), QStringLiteral("..")}) {
        runTask(store.loadDetail(id, true));
        EXPECT_TRUE(store.detailErrors().contains(id));
        runTask(store.rename(id, "x"));
        EXPECT_FALSE(runTask(store.audioURL(id)));
        runTask(store.resummarize(id));
        runTask(store.setWorkspaceVisible(id, true));
    }
    EXPECT_EQ(server.requests().size(), before);
}

// What a sign-out relies on: nothing of one user may be left for the next. The steps before the
// reset fill each map and leave an error, so the empty checks have something to prove.
TEST_F(NotesScenario, ResetStopsThePollAndEmptiesEveryMap)
{
    // Still in progress, which keeps the poll running up to the reset.
    put("a", "transcribing");
    put("b", "ready");
    runTask(store.refresh());
    runTask(store.loadDetail("a"));
    runTask(store.loadDetail("b"));
    runTask(store.audioURL("b"));
    NoteSummary other;
    other.id = "x";
    other.status = "ready";
    store.remember(other);
    service->fail(NotesService::Route::rename, NotesService::Failure::serverBare);
    runTask(store.rename("b", "y"));
    ASSERT_TRUE(store.polling());

    store.reset();
    EXPECT_FALSE(store.polling());
    EXPECT_TRUE(store.notes().isEmpty());
    EXPECT_TRUE(store.details().isEmpty());
    EXPECT_TRUE(store.speakers().isEmpty());
    EXPECT_TRUE(store.attendees().isEmpty());
    EXPECT_TRUE(store.foreign().isEmpty());
    EXPECT_FALSE(store.lastError());
    EXPECT_FALSE(store.loaded());
    // Twelve poll intervals; the count stays at the one refresh from the start.
    clock.advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent("GET", "/v1/notes"), 1) << "no poll after a reset";
    runTask(store.audioURL("b"));
    // The cached address still had most of its fifteen minutes, so a second request shows that the
    // reset dropped it.
    EXPECT_EQ(sent("GET", "/v1/notes/b/audio"), 2) << "the last user's address is gone";
}

// Plays the service's demo data through from the first load until whatever can finish has
// finished.
TEST_F(NotesScenario, TheDemoAccountLoadsAndPollsToTheEnd)
{
    service->seedDemo(kScenarioOwner, clock.now());
    runTask(store.refresh());
    ASSERT_TRUE(store.loaded()) << store.error().toStdString();
    EXPECT_LE(store.count(), 50);
    // The demo data holds at least one note in which nothing was heard.
    EXPECT_FALSE(store.unheard().isEmpty());
    for (const NoteSummary &n : store.notes())
        EXPECT_NE(n.platform(), NotePlatform::dictation);
    EXPECT_TRUE(store.polling());
    // Processing notes are ready within four minutes.
    for (int i = 0; i < 60 && store.polling(); ++i) {
        // Taken before the clock moves, so the wait below is for the poll of this round.
        const qsizetype before = sent("GET", "/v1/notes");
        clock.advance(5s);
        ASSERT_TRUE(waitUntil([&] { return sent("GET", "/v1/notes") > before && !store.loading(); }));
    }
    // Only the odd spelling the service never settles keeps it polling.
    for (const NoteSummary &n : store.notes()) {
        // A status the app has no settled meaning for counts as in flight, so such a note keeps
        // the poll going.
        if (inFlight(n.noteStatus())) {
            EXPECT_EQ(n.status, QStringLiteral("archived")) << n.id.toStdString();
        }
    }
    EXPECT_TRUE(store.polling());
}
