/*
 * These tests drive a real NotesStore against an in-process HTTP server and check what it keeps,
 * what it signals and what its searches return. The fixture owns the server and the transport, and
 * each fixture test scripts replies, builds a store and runs the store's tasks to completion.
 * Replies have to be registered before the task that fetches them starts. The last test needs no
 * server, because it only checks how a ShapesStore holds its pointer to a NotesStore.
 */
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/NoteSearch.h"
#include "Features/Notes/ShapesStore.h"

#include "Platform/Http/QtHttpTransport.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::runTask;

namespace {
// Builds one list item. Entries in extra are inserted last, so a key that repeats id, status or
// createdAt replaces the default.
QJsonObject note(const QString &id, const QString &status, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id}, {"status", status}, {"createdAt", qint64(1700000000000)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

class NotesStoreTest : public ::testing::Test {
protected:
    // The server has to be listening before api() reads its base URL, so a failed start ends the
    // test here.
    void SetUp() override { ASSERT_NE(server.start(), 0); }
    APIClient api()
    {
        // The client gets a pointer to the fixture's transport, which outlives any store local to
        // a test body. The token callback yields "t", which the server sees as "Bearer t".
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
};
} // namespace

TEST_F(NotesStoreTest, RefreshKeepsMeetingNotesAndSetsAsideTheSilentOnes)
{
    // One note per case: "a" names a meeting platform and stays, "d" is a dictation and appears
    // nowhere, "s" failed with no_speech and goes to unheard() only, and "b" stays although it is
    // unfinished and names no platform.
    server.on("GET", "/v1/notes",
              Reply::json(QJsonObject{{"items", QJsonArray{note("a", "ready", {{"meetingPlatform", "zoom"}}),
                                                           note("d", "ready", {{"source", "dictation"}}),
                                                           note("s", "failed", {{"failureReason", "no_speech"}}),
                                                           note("b", "transcribing")}}}));
    NotesStore store(api());
    QSignalSpy notes(&store, &NotesStore::notesChanged);
    QSignalSpy unheard(&store, &NotesStore::unheardChanged);

    runTask(store.refresh());

    QStringList ids;
    for (const auto &n : store.notes())
        ids << n.id;
    EXPECT_EQ(ids, (QStringList{"a", "b"}));
    EXPECT_EQ(store.unheard(), QSet<QString>{"s"});
    EXPECT_TRUE(store.loaded());
    EXPECT_TRUE(store.error().isEmpty());
    EXPECT_EQ(notes.count(), 1);
    EXPECT_EQ(unheard.count(), 1);
    const auto sent = server.requests("GET", "/v1/notes");
    ASSERT_EQ(sent.size(), 1);
    // The query is compared as one string, so the order of the parameters counts too.
    EXPECT_EQ(sent[0].query.toString(), QStringLiteral("limit=50&includeFailed=true"));
    EXPECT_EQ(sent[0].header("Authorization"), QByteArray("Bearer t"));

    // The same answer again changes nothing observable.
    runTask(store.refresh());
    // The spies count from their creation, so a total still at 1 means the second refresh emitted
    // nothing.
    EXPECT_EQ(notes.count(), 1);
    EXPECT_EQ(unheard.count(), 1);
}

TEST_F(NotesStoreTest, AFailureKeepsTheListAndShowsItsSentenceOnlyBeforeTheFirstLoad)
{
    NotesStore store(api());
    server.once("GET", "/v1/notes", Reply::json(QJsonObject{}, 500));
    runTask(store.refresh());
    EXPECT_EQ(store.error(), QStringLiteral("Velto had a problem. Try again."));
    EXPECT_FALSE(store.loaded());

    server.once("GET", "/v1/notes", Reply::json(QJsonObject{{"items", QJsonArray{note("a", "ready")}}}));
    runTask(store.refresh());
    EXPECT_TRUE(store.error().isEmpty());

    server.once("GET", "/v1/notes", Reply::json(QJsonObject{{"detail", "boom"}}, 500));
    runTask(store.refresh());
    EXPECT_TRUE(store.error().isEmpty()) << "a failing refresh does not disturb a shown list";
    EXPECT_EQ(store.notes().size(), 1);

    // Unlike the 500 above, a 401 sets its sentence even though a list is already loaded.
    server.once("GET", "/v1/notes", Reply::json(QJsonObject{}, 401));
    runTask(store.refresh());
    EXPECT_EQ(store.error(), QStringLiteral("Your session has ended. Sign in again."));
    EXPECT_FALSE(store.loading());
}

TEST_F(NotesStoreTest, ARefreshUnderWayIsNotDoubled)
{
    Reply slow = Reply::json(QJsonObject{{"items", QJsonArray{}}});
    // The delay keeps the first refresh in flight while the second one is called.
    slow.delayMs = 200;
    server.on("GET", "/v1/notes", slow);
    NotesStore store(api());
    // The task starts running when called, so loading() is already true before anything awaits it.
    auto first = store.refresh();
    EXPECT_TRUE(store.loading());
    runTask(store.refresh()); // returns at once
    runTask(std::move(first));
    EXPECT_EQ(server.requests("GET", "/v1/notes").size(), 1);
}

TEST_F(NotesStoreTest, AResetCancelsTheRefreshUnderWayAndForgetsEverything)
{
    NotesStore store(api());
    server.once("GET", "/v1/notes",
                Reply::json(QJsonObject{
                    {"items", QJsonArray{note("a", "ready"), note("s", "failed", {{"failureReason", "no_speech"}})}}}));
    runTask(store.refresh());
    ASSERT_EQ(store.count(), 1);
    ASSERT_EQ(store.unheard().size(), 1);

    Reply held = Reply::json(QJsonObject{{"items", QJsonArray{note("a", "ready")}}});
    held.delayMs = 300;
    server.once("GET", "/v1/notes", held);
    auto pending = store.refresh();
    // Two requests are the finished refresh plus the held one. Waiting for the second makes sure
    // reset() interrupts a request that has reached the server.
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return server.requests("GET", "/v1/notes").size() == 2; }));
    // Created after the first load, so the single signal counted below comes from reset() alone.
    QSignalSpy notes(&store, &NotesStore::notesChanged);
    store.reset();
    EXPECT_EQ(notes.count(), 1);
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(store.unheard().isEmpty());
    EXPECT_FALSE(store.loaded());
    EXPECT_FALSE(store.loading()) << "the next user's refresh is not held up";
    EXPECT_THROW(runTask(std::move(pending)), Cancelled);

    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return server.abandonedConnections() == 1; }));
    // Lets events still queued run first, so that a late write would show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.count(), 0) << "the cancelled answer wrote nothing";
    EXPECT_FALSE(store.loaded());

    // The new note is "b", so it cannot be mistaken for the held answer, which carried "a".
    server.once("GET", "/v1/notes", Reply::json(QJsonObject{{"items", QJsonArray{note("b", "ready")}}}));
    runTask(store.refresh());
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.notes().at(0).id, QStringLiteral("b"));
}

// The store keeps its texts lower-cased between searches: a note or detail
// that changes afterwards is searched by what it says now, with the same
// results as searching the texts afresh.
TEST_F(NotesStoreTest, SearchFollowsTextsThatChangeAfterASearch)
{
    auto detail = [](const QString &turn) {
        return Reply::json(QJsonObject{
            {"note",
             QJsonObject{{"id", "a"},
                         {"status", "ready"},
                         {"transcriptJson",
                          QJsonObject{{"utterances", QJsonArray{QJsonObject{{"text", turn}, {"start", 0}}}}}}}}});
    };
    auto list = [](const QString &abstract) {
        return Reply::json(QJsonObject{{"items", QJsonArray{note("a", "ready", {{"title", "Alpha"}}),
                                                            note("b", "ready", {{"abstract", abstract}})}}});
    };
    server.on("GET", "/v1/notes", list("The Zebra crossing"));
    server.on("GET", "/v1/notes/a", detail("the Walrus spoke"));
    NotesStore store(api());
    runTask(store.refresh());
    runTask(store.loadDetail("a"));
    auto ids = [](const QList<NoteSummary> &notes) {
        QStringList out;
        for (const auto &n : notes)
            out << n.id;
        return out;
    };
    // Runs the query through the store and through NoteSearch directly on the same notes and
    // details, and expects the same ids in the same order.
    auto sameAsAfresh = [&](const char *query) {
        const QString q = QString::fromUtf8(query);
        EXPECT_EQ(ids(store.search(q)), ids(NoteSearch::search(store.notes(), store.details(), q))) << query;
    };

    // "walrus" occurs only in the detail of "a" and "zebra" only in the abstract of "b", so the
    // two searches cover both sources and leave the store with texts prepared before the changes
    // below.
    EXPECT_EQ(ids(store.search("walrus")), QStringList{"a"});
    EXPECT_EQ(ids(store.search("zebra")), QStringList{"b"});

    // "İ" lower-cases to "i" plus a combining dot, two code units for one, so positions in the
    // lowered text can differ from those in the original.
    server.on("GET", "/v1/notes/a", detail(QString::fromUtf8("the NARWHAL spoke, İstanbul")));
    // Passing true fetches the detail again although one is already loaded.
    runTask(store.loadDetail("a", true));
    EXPECT_EQ(ids(store.search("walrus")), QStringList{});
    EXPECT_EQ(ids(store.search("narwhal")), QStringList{"a"});
    // The line comes back in its original case, not in the lowered form used for matching.
    EXPECT_EQ(store.matchLine(store.notes().at(0), "narwhal"), QString::fromUtf8("the NARWHAL spoke, İstanbul"));

    server.on("GET", "/v1/notes", list("An okapi"));
    runTask(store.refresh());
    EXPECT_EQ(ids(store.search("zebra")), QStringList{});
    EXPECT_EQ(ids(store.search("OKAPI")), QStringList{"b"});

    // The reply is empty and the listed "b" has no title, so the text found below can only come
    // from the argument to rename().
    server.on("PATCH", "/v1/notes/b", Reply::json(QJsonObject{}));
    runTask(store.rename("b", "Beta plan"));
    EXPECT_EQ(ids(store.search("beta")), QStringList{"b"});

    // Lower-casing that changes lengths, and a lone surrogate.
    for (const char *query : {"i̇stanbul", "İSTANBUL", "istanbul", "untitled", "spoke", " a "})
        sameAsAfresh(query);
    sameAsAfresh("\xed\xa0\x80"); // not valid UTF-8: decodes to a replacement character

    // A deleted note's detail no longer answers.
    server.on("DELETE", "/v1/notes/a", Reply::json(QJsonObject{}));
    // The server's list still contains "a", but no refresh follows, so the empty result comes from
    // the removal itself.
    ASSERT_TRUE(runTask(store.remove("a")));
    EXPECT_EQ(ids(store.search("narwhal")), QStringList{});
}

TEST(ShapesStore, KeepsAWeakLinkToTheNotes)
{
    ShapesStore shapes{APIClient()};
    {
        // The inner scope destroys the notes store while shapes still lives. Afterwards the link
        // has to read as null rather than dangle, and reset() has to work without it.
        NotesStore notes{APIClient()};
        shapes.setNotes(&notes);
        EXPECT_EQ(shapes.notes(), &notes);
    }
    EXPECT_EQ(shapes.notes(), nullptr);
    shapes.reset();
}
