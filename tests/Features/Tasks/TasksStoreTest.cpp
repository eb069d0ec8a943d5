// The tasks store through the real client against the stand-in's tasks
// service over loopback: loads and merges, optimistic changes and their
// undo, the per-note request chains, deletes and their renumbering, adds,
// the meeting list, and sign-out.

#include "Backend/Backend.h"
#include "Features/Tasks/TasksStore.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "TasksService.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimeZone>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using Standin::TasksService;

namespace {

// Milliseconds an answer is held back in the tests that act while a request is in flight.
// Deadlines are built from it (3 times is 4500 ms, 4 times is 6000 ms), so raising it stretches
// those waits too, and 3 times must stay well under the 15 s that settle() allows.
constexpr int kHoldMs = 1500;
const QString kAda = QStringLiteral("usr_ada");
const QString kGrace = QStringLiteral("usr_grace");

// Sets just text and status. Priority, due date and assignee stay absent, which is why the tests
// can expect an undo to bring them back to none.
QJsonObject item(const char *text, const char *status = "open")
{
    return {{"text", QString::fromUtf8(text)}, {"status", QLatin1String(status)}};
}

// Runs a real store and client against an in-process server. The store is declared after the
// server, transport, clock and token it works with, so it is destroyed before them; keep that
// order when adding members.
class TasksStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A port of 0 means the server could not listen. A fatal failure in SetUp keeps the test
        // body from running, so no test goes on without a server.
        ASSERT_NE(server.start(), 0);
        // Two accounts, each with its own token.
        notes = Standin::installNotes(server, book, [](const Standin::RecordedRequest &r) -> std::optional<QString> {
            // The account is worked out from the header of the request at hand, so changing the
            // fixture's token is enough to switch accounts on the same server and store.
            if (r.header("Authorization") == "Bearer ada")
                return kAda;
            if (r.header("Authorization") == "Bearer grace")
                return kGrace;
            // A missing token or an unknown one such as "expired" belongs to no account; the tests
            // of failed loads count on such a request being refused.
            return std::nullopt;
        });
        service = notes->tasks();
        const QDateTime day(QDate(2025, 3, 4), QTime(9, 0), QTimeZone::utc());
        // This note is a day newer than "ops", and the service's order puts its four tasks first.
        // Many expectations spell out the resulting ids wk/0 to wk/3, ops/0 and ops/1.
        service->putNote(kAda, "wk", QStringLiteral("Weekly"), "ready", day,
                         {item("A"), item("B"), item("C"), item("D")});
        service->putNote(kAda, "ops", QStringLiteral("Ops"), "ready", day.addDays(-1), {item("E"), item("F")});
        // This note and the failed one below have no items and are not ready, so neither may turn
        // up among the tasks or in the meeting list.
        service->putNote(kAda, "proc", QStringLiteral("Still writing"), "transcribing", day.addDays(-2), {});
        service->putNote(kAda, "gone", QStringLiteral("Failed"), "failed", day.addDays(-3), {});
        service->putNote(kGrace, "gr", QStringLiteral("Grace's"), "ready", day, {item("G")});
        // Connected before the store exists, so even its first request is recorded.
        connect();
        store = std::make_unique<TasksStore>(api(), &clock);
    }

    // The token of the moment; a plain lambda around a coroutine that takes
    // it by value (a capturing lambda coroutine loses its captures).
    static QCoro::Task<std::optional<QString>> ready(std::optional<QString> value) { co_return value; }
    APIClient api()
    {
        // The token is read when the client asks for it, not when the client is built. A test can
        // therefore assign the member and have an existing store send the new value from then on.
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, [this] { return ready(token); });
    }

    // Receipt times of the requests, to tell what waited for what.
    void connect()
    {
        elapsed.start();
        QObject::connect(&server, &Standin::StandinServer::requestReceived, &server,
                         [this](const Standin::RecordedRequest &r) {
                             // The two lists grow in step: entry i of one belongs to entry i of
                             // the other, and receivedAt_ relies on that.
                             received << QString::fromLatin1(r.method) + u' ' + r.rawPath;
                             receivedAt << elapsed.elapsed();
                         });
    }

    // Gives the time of the first matching request in milliseconds since connect(), or -1 if none
    // came. As -1 compares as earlier than any real time, make sure a request has arrived before
    // comparing its time.
    qint64 receivedAt_(const QString &request) const
    {
        const qsizetype i = received.indexOf(request);
        return i < 0 ? -1 : receivedAt.at(i);
    }

    void load() { runTask(store->load()); }
    // Runs until no change is outstanding, and gives false after 15 s. Changes still queued behind
    // another one count as well; a list on its way does not, so a held reload does not block this.
    bool settle()
    {
        return waitUntil([&] { return store->outstanding() == 0; }, std::chrono::seconds(15));
    }

    // Looks the task up by the id it has now. A delete renumbers the tasks after it, so the same
    // id can name another task before and after, and the copy returned does not follow later
    // changes.
    TaskItem task(const QString &id) const
    {
        for (const TaskItem &t : store->tasks())
            if (t.id() == id)
                return t;
        // The ASSERT macros need a function returning void, so this records a failure and hands
        // back an empty item; the test goes on and is still marked failed.
        ADD_FAILURE() << "no task " << id.toStdString();
        return {};
    }

    /// "id text" of each task shown, in order.
    QStringList shown() const
    {
        QStringList out;
        for (const TaskItem &t : store->tasks())
            out << t.id() + u' ' + t.text.value_or(QString());
        return out;
    }

    /// The texts of a note's items on the stand-in, in order.
    QStringList onService(const QString &note)
    {
        // Goes through identities, which stay with an item when a delete shifts the indexes, so
        // the texts come out in the service's present order.
        QStringList out;
        for (const QString &id : service->identities(note))
            out << service->find(id)->item.value("text").toString();
        return out;
    }

    // The index is the item's place on the service at the moment of the call, which can differ
    // from the shown one while a delete is pending. The item must exist, since the result of find
    // is used unchecked.
    QJsonObject onServiceAt(const QString &note, int index)
    {
        return service->find(service->identityAt(note, index))->item;
    }

    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> notes;
    std::shared_ptr<TasksService> service;
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    // A fixed start time lets a completion stamp be compared exactly with the clock's own reading.
    Platform::Sim::FakeClock clock{QDateTime(QDate(2025, 3, 5), QTime(14, 3, 7), QTimeZone::utc())};
    // What the next request is sent with: "ada" or "grace" for an account, another text for a
    // refused one, nullopt for no token.
    std::optional<QString> token = QStringLiteral("ada");
    std::unique_ptr<TasksStore> store;
    QElapsedTimer elapsed;
    QStringList received;
    QList<qint64> receivedAt;
};

} // namespace

// ---- merge, as a table ----

TEST(TasksMerge, LocalOrderKeptNotesUntouchedNewTasksLast)
{
    // Builds an item from the fields that the merge table compares. Without a text argument the
    // text is set but empty, which renders as nothing after the last colon.
    const auto t = [](const char *note, int index, const char *status, const char *text = "") {
        TaskItem i;
        i.noteId = note;
        i.index = index;
        i.status = status;
        i.text = QString::fromLatin1(text);
        return i;
    };
    // Flattens a list to "note/index:status:text" parts joined by spaces, so one string comparison
    // checks order, status and whose version of the text won.
    const auto render = [](const QList<TaskItem> &items) {
        QStringList out;
        for (const TaskItem &i : items)
            out << i.id() + u':' + i.status + u':' + i.text.value_or(QString());
        return out.join(u' ');
    };
    struct Case {
        const char *name;
        QList<TaskItem> server;
        QList<TaskItem> local;
        // Ids of the notes with requests under way, whose tasks the merge must take from the local
        // list alone.
        QSet<QString> keeping;
        QString expected;
    };
    // In the third case a/0 went from open to done, so it loses its place; x/0 is gone from the
    // service; b/0 and a/1 keep their local order. The rest follows in the service's order: a/0,
    // then the new c/0. In the fourth, "b" is being kept, so b/1 stays though the service lacks
    // it, b/2 is ignored and b/0 stays open, while a/0 takes the service's text.
    const QList<Case> cases{
        {"a fresh start shows the service's order",
         {t("a", 0, "open"), t("b", 0, "done")},
         {},
         {},
         "a/0:open: b/0:done:"},
        {"local order while the status agrees; the service's version of each",
         {t("a", 0, "open", "new text"), t("a", 1, "open"), t("b", 0, "open")},
         {t("b", 0, "open"), t("a", 1, "open"), t("a", 0, "open", "old text")},
         {},
         "b/0:open: a/1:open: a/0:open:new text"},
        {"a status the service changed moves to the end in its order; new tasks last; dropped ones go",
         {t("a", 0, "done"), t("a", 1, "open"), t("c", 0, "open"), t("b", 0, "open")},
         {t("a", 0, "open"), t("x", 0, "open"), t("b", 0, "open"), t("a", 1, "open")},
         {},
         "b/0:open: a/1:open: a/0:done: c/0:open:"},
        {"a note with requests under way stays exactly as shown",
         {t("a", 0, "open", "server"), t("b", 0, "done"), t("b", 2, "open")},
         {t("b", 1, "in_review", "local only"), t("a", 0, "open", "local"), t("b", 0, "open")},
         {"b"},
         "b/1:in_review:local only a/0:open:server b/0:open:"},
        {"a later duplicate id replaces the earlier one",
         {t("a", 0, "open", "first"), t("a", 0, "open", "second")},
         {t("a", 0, "open")},
         {},
         "a/0:open:second"},
        {"nothing from the service empties the list", {}, {t("a", 0, "open")}, {}, ""},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the case name says which one it
    // was.
    for (const Case &c : cases)
        EXPECT_EQ(render(TasksStore::merge(c.server, c.local, c.keeping)), c.expected) << c.name;
}

// ---- loads ----

TEST_F(TasksStoreTest, LoadShowsTheServiceOrderAndAReloadKeepsTheUsersOrder)
{
    // Counts assignments of the list, to tell a reload that changed something from one that did
    // not.
    QSignalSpy items(store.get(), &TasksStore::itemsChanged);
    load();
    EXPECT_TRUE(store->loaded());
    EXPECT_FALSE(store->failed());
    EXPECT_EQ(shown(), (QStringList{"wk/0 A", "wk/1 B", "wk/2 C", "wk/3 D", "ops/0 E", "ops/1 F"}));
    EXPECT_EQ(task("wk/0").noteTitle, "Weekly");
    EXPECT_EQ(task("wk/0").noteCreatedAt, "2025-03-04T09:00:00.000Z");

    // Within its lane: local only, nothing is sent.
    const qsizetype before = server.requests().size();
    // A false result means that no request was needed, not that the move was refused. F goes in
    // front of A, giving F A B C D E; then C, with no place given, goes to the end: F A B D E C.
    EXPECT_FALSE(store->move(task("ops/1"), "open", QStringLiteral("wk/0")));
    EXPECT_FALSE(store->move(task("wk/2"), "open"));
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(shown(), (QStringList{"ops/1 F", "wk/0 A", "wk/1 B", "wk/3 D", "ops/0 E", "wk/2 C"}));

    // An unchanged reload assigns nothing; one with news keeps the order of
    // what the user placed, the news last.
    items.clear();
    load();
    EXPECT_EQ(items.count(), 0);
    // Replaces the whole note: E is now done, F is as before and H is new. E loses its place
    // because its status differs from the one shown, so it lands behind C, followed by H.
    service->putNote(kAda, "ops", QStringLiteral("Ops"), "ready",
                     QDateTime(QDate(2025, 3, 3), QTime(9, 0), QTimeZone::utc()),
                     {item("E", "done"), item("F"), item("H")});
    load();
    EXPECT_EQ(shown(), (QStringList{"ops/1 F", "wk/0 A", "wk/1 B", "wk/3 D", "wk/2 C", "ops/0 E", "ops/2 H"}));
    // The whole merge is announced with one signal, not one per task moved.
    EXPECT_EQ(items.count(), 1);
}

TEST_F(TasksStoreTest, OnlyTheFirstLoadReportsAFailureAndRetryStartsOver)
{
    // Spoils one list answer, so the retry further down gets a good one.
    service->malformNextList();
    load();
    EXPECT_TRUE(store->loaded());
    EXPECT_TRUE(store->failed()) << "one malformed item fails the whole list";
    EXPECT_TRUE(store->tasks().isEmpty());
    EXPECT_FALSE(store->lastError()) << "a failed load is no failed change";

    QList<bool> loadedSeen;
    // Records loaded() at each signal, since the loading state is over by the time the retry
    // returns. first() below needs at least one signal to have come.
    QObject::connect(store.get(), &TasksStore::changed, [&] { loadedSeen << store->loaded(); });
    runTask(store->retry());
    EXPECT_EQ(loadedSeen.first(), false) << "the loading state shows again";
    EXPECT_TRUE(store->loaded());
    EXPECT_FALSE(store->failed());
    EXPECT_EQ(store->tasks().size(), 6);

    // Later failures keep the list quietly: signed out elsewhere, a bad list.
    token = QStringLiteral("expired");
    // Refused for its token. The malformed list is armed after this load, so that the two loads
    // fail for two different reasons.
    load();
    service->malformNextList();
    token = QStringLiteral("ada");
    load();
    EXPECT_EQ(store->tasks().size(), 6);
    EXPECT_FALSE(store->failed());
    EXPECT_FALSE(store->lastError());

    // A new store is needed because the first one has loaded by now and would keep quiet about
    // this failure.
    TasksStore other(api(), &clock);
    token = std::nullopt;
    runTask(other.load());
    EXPECT_TRUE(other.failed()) << "401 without a token";
}

TEST_F(TasksStoreTest, LoadNotesOnceKeepsReadyNotesOnly)
{
    runTask(store->loadNotes());
    // The second call must send nothing, which the single recorded request below proves.
    runTask(store->loadNotes());
    const auto sent = server.requests("GET", "/v1/notes");
    ASSERT_EQ(sent.size(), 1);
    // The query leaves out failed notes, not unfinished ones; "proc" is still transcribing and
    // must be missing from the meetings all the same.
    EXPECT_EQ(sent[0].query.toString(), "limit=100&includeFailed=false");
    QStringList ids;
    for (const NoteSummary &n : store->meetings())
        ids << n.id;
    EXPECT_EQ(ids, (QStringList{"wk", "ops"}));
    EXPECT_TRUE(store->notesLoaded());

    // Another new store, because the first has its notes and would not ask again. After the
    // failure it counts as loaded with an empty list.
    TasksStore failing(api(), &clock);
    notes->fail(Standin::NotesService::Route::list, Standin::NotesService::Failure::serverMessage);
    runTask(failing.loadNotes());
    EXPECT_TRUE(failing.notesLoaded());
    EXPECT_TRUE(failing.meetings().isEmpty());
    EXPECT_FALSE(failing.lastError()) << "not reported";
}

// ---- adds ----

TEST_F(TasksStoreTest, CreateAddsOnTheServiceThenReloadsWithTheNewTaskLast)
{
    load();
    // Puts E in front first, so the reload that follows the add has a user's order to keep.
    // Without this the service's order would pass as well.
    ASSERT_FALSE(store->move(task("ops/0"), "open", QStringLiteral("wk/0")));
    // The empty priority counts as none and must be missing from the body, which is compared byte
    // for byte below. The note holds indexes 0 to 3, so the new task becomes wk/4.
    ASSERT_TRUE(runTask(store->create(
        NewTaskBody{"wk", "Book a room", QStringLiteral("Bo"), QStringLiteral("2025-03-07"), QStringLiteral("")})));
    const auto posted = server.requests("POST", "/v1/tasks");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].body, R"({"noteId":"wk","text":"Book a room","assignee":"Bo","dueDate":"2025-03-07"})");
    EXPECT_EQ(shown(), (QStringList{"ops/0 E", "wk/0 A", "wk/1 B", "wk/2 C", "wk/3 D", "ops/1 F", "wk/4 Book a room"}));
    EXPECT_EQ(task("wk/4").assignee, "Bo");
    EXPECT_EQ(task("wk/4").dueDate, "2025-03-07");
    EXPECT_FALSE(task("wk/4").priority);

    // The service's own sentence when it has one; else the fallback.
    EXPECT_FALSE(runTask(store->create(NewTaskBody{"nope", "x", {}, {}, {}})));
    EXPECT_EQ(store->lastError(), "Note not found");
    // Answers one request with a code in place of a sentence, so the store must fall back on its
    // own words.
    server.once("POST", "/v1/tasks", Standin::Reply::json(QJsonObject{{"detail", "bad_note"}}, 422));
    EXPECT_FALSE(runTask(store->create(NewTaskBody{"wk", "x", {}, {}, {}})));
    EXPECT_EQ(store->lastError(), "Could not add that task.");
    EXPECT_EQ(store->tasks().size(), 7);
}

// ---- changes and their undo ----

TEST_F(TasksStoreTest, ChangesShowAtOnceAndSendOnlyTheirField)
{
    load();
    // Status and completion stamp change on the spot; the checks that follow run before the
    // request has been answered.
    ASSERT_TRUE(store->move(task("wk/1"), "done"));
    EXPECT_EQ(task("wk/1").status, "done");
    EXPECT_EQ(task("wk/1").completedAt, clock.now().toUTC().toString(Qt::ISODate)) << "stamped at once from the clock";
    EXPECT_TRUE(task("wk/1").completedAt->endsWith(u'Z'));
    EXPECT_EQ(shown().last(), "wk/1 B") << "no place given: the end of the list";
    ASSERT_TRUE(store->setPriority(task("wk/0"), QStringLiteral("high")));
    ASSERT_TRUE(store->setDueDate(task("ops/0"), QStringLiteral("2025-03-09")));
    EXPECT_FALSE(store->setPriority(task("wk/0"), QStringLiteral("high"))) << "unchanged: nothing to send";
    EXPECT_FALSE(store->setDueDate(task("wk/2"), QString())) << "empty is none";
    EXPECT_EQ(task("wk/0").priority, "high");
    ASSERT_TRUE(settle());
    ASSERT_TRUE(store->move(task("wk/1"), "in_progress", QStringLiteral("wk/3")));
    // Clearing is a change of its own: the body must carry dueDate as null, since leaving the
    // field out would not tell the service to remove it.
    ASSERT_TRUE(store->setDueDate(task("ops/0"), std::nullopt));
    EXPECT_FALSE(task("wk/1").completedAt) << "cleared away from done";
    ASSERT_TRUE(settle());

    // Each note's in the order made.
    QMap<QString, QStringList> bodies;
    // Sorted by note because the order between notes is not fixed. The path starts with a slash,
    // so its section 0 is empty: in /v1/tasks/wk/1, section 3 is "wk" and section 4 is "1".
    for (const auto &r : server.requests())
        if (r.method == "PATCH")
            bodies[r.rawPath.section(u'/', 3, 3)] << r.rawPath.section(u'/', 4) + u' ' + QString::fromUtf8(r.body);
    EXPECT_EQ(bodies.value("wk"),
              (QStringList{R"(1 {"status":"done"})", R"(0 {"priority":"high"})", R"(1 {"status":"in_progress"})"}));
    EXPECT_EQ(bodies.value("ops"), (QStringList{R"(0 {"dueDate":"2025-03-09"})", R"(0 {"dueDate":null})"}));
    EXPECT_EQ(onServiceAt("wk", 1).value("status"), "in_progress");
    EXPECT_EQ(onServiceAt("wk", 0).value("priority"), "high");
    // The null removed the field on the service, whose items spell it due_date where requests say
    // dueDate.
    EXPECT_FALSE(onServiceAt("ops", 0).contains("due_date"));
    EXPECT_FALSE(store->lastError());
    // B went to the end when done (A C D E F B), then in front of D (A C B D E F), so places 2 and
    // 3 hold B and D.
    EXPECT_EQ(shown().mid(2, 2), (QStringList{"wk/1 B", "wk/3 D"}));
}

TEST_F(TasksStoreTest, AFailedChangeIsUndoneWithItsSentence)
{
    struct Case {
        TasksService::Failure failure;
        QString sentence;
    };
    // The three kinds of answer: a sentence to show as it is, a code replaced by the store's own
    // text, and a cut connection reported as unreachable.
    const QList<Case> cases{
        {TasksService::Failure::sentence, QString::fromLatin1(TasksService::failureSentence)},
        {TasksService::Failure::code, "Could not update that task."},
        {TasksService::Failure::cut, "Can't reach Velto. Check your connection."},
    };
    load();
    // Counts the PATCH requests to "wk" over the whole test, not per case: the cases fail numbers
    // 1 to 3, 4 to 6 and 7 to 9. Another change to this note must be counted here too.
    int nth = 0;
    for (const Case &c : cases) {
        // Otherwise a sentence left by the case before could satisfy the check.
        store->clearError();
        // One of each kind of change per failure: status, priority, due day.
        service->fail("PATCH", "wk", ++nth, c.failure);
        service->fail("PATCH", "wk", ++nth, c.failure);
        service->fail("PATCH", "wk", ++nth, c.failure);
        ASSERT_TRUE(store->move(task("wk/0"), "done", QStringLiteral("wk/1")));
        ASSERT_TRUE(store->setPriority(task("wk/2"), QStringLiteral("low")));
        ASSERT_TRUE(store->setDueDate(task("wk/3"), QStringLiteral("2025-03-09")));
        ASSERT_TRUE(settle());
        EXPECT_EQ(store->lastError(), c.sentence);
        // The undo restores the status and takes the completion stamp away again, but leaves the
        // task's place alone.
        EXPECT_EQ(task("wk/0").status, "open");
        EXPECT_FALSE(task("wk/0").completedAt);
        EXPECT_FALSE(task("wk/2").priority);
        EXPECT_FALSE(task("wk/3").dueDate);
        EXPECT_EQ(shown().first(), "wk/0 A") << "the place it was moved to stays";
        EXPECT_EQ(onService("wk"), (QStringList{"A", "B", "C", "D"}));
        EXPECT_EQ(onServiceAt("wk", 0).value("status"), "open");
    }
}

TEST_F(TasksStoreTest, AnUndoOnlyTouchesATaskThatStillShowsTheFailedChange)
{
    load();
    // The first of two changes of each task fails while the second waits.
    service->fail("PATCH", "wk", 1, TasksService::Failure::sentence);
    // Keeps the first change unanswered for 300 ms, long enough for the second to be made and
    // queued behind it.
    service->hold("PATCH", "wk", 1, 300);
    service->fail("PATCH", "ops", 1, TasksService::Failure::sentence);
    service->hold("PATCH", "ops", 1, 300);
    ASSERT_TRUE(store->setPriority(task("wk/0"), QStringLiteral("low")));
    ASSERT_TRUE(store->setPriority(task("wk/0"), QStringLiteral("high")));
    ASSERT_TRUE(store->move(task("ops/0"), "done"));
    ASSERT_TRUE(store->move(task("ops/0"), "in_review"));
    ASSERT_TRUE(settle());
    // The failed change set "low" but the task shows "high", so there is nothing to undo.
    // Restoring the old value regardless would show no priority while the service holds "high".
    EXPECT_EQ(task("wk/0").priority, "high") << "the later change stands";
    EXPECT_EQ(task("ops/0").status, "in_review") << "moved on since: left where the user put it";
    EXPECT_EQ(onServiceAt("wk", 0).value("priority"), "high");
    EXPECT_EQ(onServiceAt("ops", 0).value("status"), "in_review");
    EXPECT_EQ(store->lastError(), QString::fromLatin1(TasksService::failureSentence));
}

// ---- one note's requests in order, notes side by side ----

TEST_F(TasksStoreTest, OneNotesRequestsGoOneAtATimeWhileNotesRunSideBySide)
{
    load();
    // Held for 4500 ms. The two "wk" requests must then arrive at least 4500 * 9 / 10 = 4050 ms
    // apart, a slack of 10 % that covers timers firing early.
    service->hold("PATCH", "wk", 1, 3 * kHoldMs);
    ASSERT_TRUE(store->setPriority(task("wk/0"), QStringLiteral("high")));
    ASSERT_TRUE(store->move(task("wk/1"), "done"));
    ASSERT_TRUE(store->setDueDate(task("ops/1"), QStringLiteral("2025-04-01")));
    // Counts the change queued behind the held one too, though it has not been sent.
    EXPECT_EQ(store->outstanding(), 3);
    EXPECT_TRUE(store->hasOutstanding("wk"));

    // The other note finishes while the first request of "wk" is held, and
    // the second of "wk" has not gone out.
    ASSERT_TRUE(waitUntil([&] { return !store->hasOutstanding("ops"); }, std::chrono::milliseconds(3 * kHoldMs)));
    EXPECT_TRUE(store->hasOutstanding("wk"));
    EXPECT_EQ(server.requests("PATCH", "/v1/tasks/wk/1").size(), 0);
    ASSERT_TRUE(settle());
    // (The stand-in's timers may fire up to 5 % early.)
    EXPECT_GE(receivedAt_("PATCH /v1/tasks/wk/1") - receivedAt_("PATCH /v1/tasks/wk/0"), 3 * kHoldMs * 9 / 10)
        << "sent only once the one before it was answered";
    EXPECT_LT(receivedAt_("PATCH /v1/tasks/ops/1"), receivedAt_("PATCH /v1/tasks/wk/1"));
    EXPECT_FALSE(store->hasOutstanding("wk"));
}

// ---- deletes ----

TEST_F(TasksStoreTest, ADeleteRenumbersTheNoteAndLaterRequestsReachTheirOwnItem)
{
    load();
    // Taken before the delete, because D's index drops from 3 to 2 while its identity stays the
    // same.
    const QString d = service->identityAt("wk", 3);
    // Holding the delete makes sure the priority change is asked for while the delete is still
    // unanswered.
    service->hold("DELETE", "wk", 1, 300);
    ASSERT_TRUE(store->remove(task("wk/1")));
    EXPECT_EQ(shown(), (QStringList{"wk/0 A", "wk/1 C", "wk/2 D", "ops/0 E", "ops/1 F"}));
    ASSERT_TRUE(store->setPriority(task("wk/2"), QStringLiteral("high"))) << "D, once index 3";
    ASSERT_TRUE(settle());
    const QList<TasksService::Reached> reached = service->reached();
    ASSERT_EQ(reached.size(), 2);
    EXPECT_EQ(reached[0].method, "DELETE");
    EXPECT_EQ(reached[0].identity, "wk#1");
    EXPECT_EQ(reached[1].index, 2);
    EXPECT_EQ(reached[1].identity, d);
    EXPECT_EQ(service->find(d)->item.value("priority"), "high");
    EXPECT_EQ(onService("wk"), (QStringList{"A", "C", "D"}));
    load();
    EXPECT_EQ(shown(), (QStringList{"wk/0 A", "wk/1 C", "wk/2 D", "ops/0 E", "ops/1 F"}));
}

TEST_F(TasksStoreTest, AFailedDeleteIsPutBackAndTheNextDeleteStillReachesItsOwnItem)
{
    // A0 B1 C2 D3: B's delete fails after D's was asked for. D's delete must
    // reach D (index 3 on the service), not C.
    load();
    // Shown indexes and the service's drift apart here. With B hidden, D is shown at 2 but is
    // still 3 on the service once B's delete fails. The index to send therefore has to be worked
    // out when the request goes out, not when the user acts.
    const QString c = service->identityAt("wk", 2), dId = service->identityAt("wk", 3);
    service->hold("DELETE", "wk", 1, 300);
    service->fail("DELETE", "wk", 1, TasksService::Failure::code);
    ASSERT_TRUE(store->remove(task("wk/1")));
    ASSERT_TRUE(store->remove(task("wk/2"))) << "D, shown at index 2";
    ASSERT_TRUE(store->setDueDate(task("wk/1"), QStringLiteral("2025-03-20"))) << "C, shown at index 1";
    EXPECT_EQ(shown(), (QStringList{"wk/0 A", "wk/1 C", "ops/0 E", "ops/1 F"}));
    ASSERT_TRUE(settle());

    EXPECT_EQ(store->lastError(), "Could not delete that task.");
    EXPECT_EQ(shown(), (QStringList{"wk/0 A", "wk/1 B", "wk/2 C", "ops/0 E", "ops/1 F"}))
        << "B back where it stood, C one index up";
    // The failed delete is in the log as well, as entry 0, so D's delete is entry 1 and C's due
    // day entry 2.
    const QList<TasksService::Reached> reached = service->reached();
    ASSERT_EQ(reached.size(), 3);
    EXPECT_EQ(reached[1].method, "DELETE");
    EXPECT_EQ(reached[1].identity, dId);
    EXPECT_EQ(reached[2].identity, c);
    EXPECT_EQ(onService("wk"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(service->find(c)->item.value("due_date"), "2025-03-20");
    // The change was made on wk/1; when B came back, C became wk/2 and took its due day along.
    EXPECT_EQ(task("wk/2").dueDate, "2025-03-20");
    load();
    EXPECT_EQ(shown(), (QStringList{"wk/0 A", "wk/1 B", "wk/2 C", "ops/0 E", "ops/1 F"}));
}

TEST_F(TasksStoreTest, AFailedChangeBeforeADeleteUndoesTheRightTaskOrNone)
{
    load();
    // D's priority fails after B (lower) is deleted: D is at index 2 by then.
    service->hold("PATCH", "wk", 1, 300);
    service->fail("PATCH", "wk", 1, TasksService::Failure::sentence);
    // Sent as index 3. By the time it fails the list is A C D, so an undo going by the old index
    // would find no task, and D would keep a priority the service refused.
    ASSERT_TRUE(store->setPriority(task("wk/3"), QStringLiteral("high")));
    ASSERT_TRUE(store->remove(task("wk/1")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown(), (QStringList{"wk/0 A", "wk/1 C", "wk/2 D", "ops/0 E", "ops/1 F"}));
    EXPECT_FALSE(task("wk/2").priority) << "D's old priority is back";
    EXPECT_FALSE(task("wk/1").priority) << "C untouched";

    // A change and then a delete of the same task: both go, in order; the
    // failed change undoes nothing, the task is gone.
    service->fail("PATCH", "ops", 1, TasksService::Failure::sentence);
    ASSERT_TRUE(store->setPriority(task("ops/1"), QStringLiteral("low")));
    ASSERT_TRUE(store->remove(task("ops/1")));
    ASSERT_TRUE(settle());
    const QList<TasksService::Reached> reached = service->reached();
    // Two requests from the "wk" part and two from the "ops" part, so the last pair is at 2 and 3.
    ASSERT_EQ(reached.size(), 4);
    EXPECT_EQ(reached[2].method + ' ' + reached[2].identity.toLatin1(), "PATCH ops#1");
    EXPECT_EQ(reached[3].method + ' ' + reached[3].identity.toLatin1(), "DELETE ops#1");
    EXPECT_EQ(shown(), (QStringList{"wk/0 A", "wk/1 C", "wk/2 D", "ops/0 E"}));
}

// ---- reloads while changes are on their way ----

TEST_F(TasksStoreTest, AReloadLeavesANoteWithRequestsUnderWayAsShown)
{
    load();
    service->hold("DELETE", "wk", 1, kHoldMs);
    ASSERT_TRUE(store->remove(task("wk/0")));
    // Renumbered by the delete, B is wk/0. With no place given it goes to the end, behind F, and
    // its request waits behind the held delete.
    ASSERT_TRUE(store->move(task("wk/0"), "done")) << "B, now first";
    // The service changes both notes meanwhile; only the quiet one follows.
    service->putNote(kAda, "ops", QStringLiteral("Ops"), "ready",
                     QDateTime(QDate(2025, 3, 3), QTime(9, 0), QTimeZone::utc()), {item("E"), item("F"), item("New")});
    // The service has not heard of B's new status yet, so taking its version of "wk" now would
    // undo what the user sees.
    load();
    EXPECT_TRUE(store->hasOutstanding("wk"));
    EXPECT_EQ(shown(), (QStringList{"wk/1 C", "wk/2 D", "ops/0 E", "ops/1 F", "wk/0 B", "ops/2 New"}));
    EXPECT_EQ(task("wk/0").status, "done");
    ASSERT_TRUE(settle());
    load();
    EXPECT_EQ(shown(), (QStringList{"wk/1 C", "wk/2 D", "ops/0 E", "ops/1 F", "wk/0 B", "ops/2 New"}));
}

TEST_F(TasksStoreTest, AListThatLeftBeforeAChangeEndedLeavesThatNoteAsShown)
{
    load();
    // The list is read on the service first and answered late; the change
    // goes out and ends meanwhile.
    service->holdNextList(kHoldMs);
    // Started but not awaited. The task is kept so that the test can act while the answer is held
    // and finish the load later.
    auto reload = store->load();
    // One list request came from the first load, so the second is the held one. Waiting for it
    // makes sure the list left before the changes.
    ASSERT_TRUE(waitUntil([&] { return server.requests("GET", "/v1/tasks").size() == 2; }));
    ASSERT_TRUE(store->setPriority(task("wk/2"), QStringLiteral("medium")));
    ASSERT_TRUE(store->move(task("ops/0"), "in_progress"));
    ASSERT_TRUE(settle());
    // Nothing is outstanding any more when the old answer arrives, so checking for requests at
    // that moment is not enough; the store must also know that this note changed while the list
    // was on its way.
    EXPECT_FALSE(store->hasOutstanding("wk"));
    runTask(std::move(reload));
    EXPECT_EQ(task("wk/2").priority, "medium") << "the older answer does not undo it";
    EXPECT_EQ(task("ops/0").status, "in_progress");
    load();
    EXPECT_EQ(task("wk/2").priority, "medium");
    EXPECT_EQ(task("ops/0").status, "in_progress");
}

TEST_F(TasksStoreTest, ATaskAddedWhileItsNoteIsBusyShowsAfterTheNextReload)
{
    load();
    service->hold("PATCH", "wk", 1, kHoldMs);
    ASSERT_TRUE(store->setPriority(task("wk/0"), QStringLiteral("high")));
    // The add succeeds, but the reload that follows finds "wk" busy and leaves it as shown. The
    // list stays at 6 tasks until a later load.
    ASSERT_TRUE(runTask(store->create(NewTaskBody{"wk", "Later", {}, {}, {}})));
    EXPECT_EQ(store->tasks().size(), 6);
    ASSERT_TRUE(settle());
    load();
    EXPECT_EQ(shown().last(), "wk/4 Later");
}

// ---- sign-out ----

TEST_F(TasksStoreTest, ResetCancelsEverythingUnderWayAndTheNextAccountSeesNoneOfIt)
{
    load();
    runTask(store->loadNotes());
    // A delete held and failing, a change queued behind it, a list on its way.
    service->hold("DELETE", "wk", 1, kHoldMs);
    service->fail("DELETE", "wk", 1, TasksService::Failure::sentence);
    ASSERT_TRUE(store->remove(task("wk/0")));
    ASSERT_TRUE(store->setPriority(task("wk/0"), QStringLiteral("high")));
    service->holdNextList(kHoldMs);
    auto stale = store->load();
    // Both held requests must have reached the server before the reset, or the count of two
    // abandoned connections below could not be met.
    ASSERT_TRUE(waitUntil([&] {
        return server.requests("DELETE", "/v1/tasks/wk/0").size() == 1
               && server.requests("GET", "/v1/tasks").size() == 2;
    }));

    // Created just before the reset, so it catches any error reported by work that should have
    // been cancelled.
    QSignalSpy errors(store.get(), &TasksStore::lastErrorChanged);
    store->reset();
    EXPECT_TRUE(store->tasks().isEmpty());
    EXPECT_TRUE(store->meetings().isEmpty());
    EXPECT_FALSE(store->loaded());
    EXPECT_FALSE(store->notesLoaded());
    EXPECT_EQ(store->outstanding(), 0);

    // The same store goes on with another account, so anything left over from the first would show
    // up here.
    token = QStringLiteral("grace");
    load();
    EXPECT_EQ(shown(), QStringList{"gr/0 G"});
    // The cancelled load must still come to an end, and without putting the old account's tasks
    // into the new list.
    runTask(std::move(stale));
    // The held answers find their connections gone.
    ASSERT_TRUE(waitUntil([&] { return server.abandonedConnections() == 2; }, std::chrono::milliseconds(4 * kHoldMs)));
    // Delivers events still pending, so that a late undo or error would show before the checks
    // that nothing changed.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), QStringList{"gr/0 G"}) << "no undo of the old account's delete";
    EXPECT_EQ(errors.count(), 0);
    EXPECT_FALSE(store->lastError());
    for (const auto &r : server.requests())
        EXPECT_NE(r.method, "PATCH") << "queued before sign-out: never sent";
    EXPECT_EQ(onService("wk"), (QStringList{"A", "B", "C", "D"}));
    // Notes are fetched once per account: the reset must clear that mark too, or the second
    // account would be left with an empty meeting list.
    runTask(store->loadNotes());
    ASSERT_EQ(store->meetings().size(), 1);
    EXPECT_EQ(store->meetings().first().id, "gr");
}

TEST_F(TasksStoreTest, TheSeededTasksReadWhole)
{
    // What the stand-in serves when run by hand must pass the strict reading.
    service->seedDemo(kAda, "Ada Lovelace", "ada@example.com", clock.now());
    load();
    // One item that cannot be read fails the whole list, so this covers every seeded task at once.
    ASSERT_FALSE(store->failed());
    QSet<QString> statuses, priorities;
    for (const TaskItem &t : store->tasks()) {
        statuses.insert(t.status);
        priorities.insert(t.priority.value_or("none"));
    }
    // The sets must match exactly, so a status or priority added to the seeded data needs adding
    // here as well.
    EXPECT_EQ(statuses, (QSet<QString>{"open", "in_progress", "in_review", "done", "blocked"}));
    EXPECT_EQ(priorities, (QSet<QString>{"high", "medium", "low", "urgent", "none"}));
    runTask(store->loadNotes());
    for (const NoteSummary &n : store->meetings())
        EXPECT_NE(n.id, "tasks_processing") << "not ready: never offered";
}
