/*
 * Drives the Ask store through whole conversations against a local server: streaming answers,
 * stopping and replacing them, the conversation list, renaming and deleting, proposed actions,
 * task ticks, reset, and a service that restarts without its data. Conversations are kept under
 * the key "page" or under "note:" with the note's id, and different keys can stream at the same
 * time. Tests typically script a failure or delay first, call the store, check what changed at
 * once, then wait for the reply and check the settled state. chunkMs sets the pace of an answer's
 * pieces and is raised where a test has to act in the middle of one.
 */
#include "AskStoreFixture.h"

#include "Features/Ask/AskViews.h"
#include "Features/Notes/NotesStore.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using Standin::ChatService;
using Standin::Reply;
using State = AskTurn::State;

namespace {
const QString kPage = QStringLiteral("page");

// Finds a seeded conversation by its title, so that tests need not know its id. A miss records a
// failure but returns an empty summary, so the test runs on with an empty id instead of stopping
// here.
ChatThreadSummary titled(const AskStore &store, const char *title)
{
    for (const ChatThreadSummary &t : store.threads())
        if (t.title == QString::fromUtf8(title))
            return t;
    ADD_FAILURE() << "no conversation " << title;
    return {};
}

QString bernoulli()
{
    return QStringLiteral("What did we say about the Bernoulli table?");
}
} // namespace

TEST_F(AskStoreTest, AnAnswerStreamsIntoItsTurnAndTheListReloads)
{
    AskStore store(api());
    QSignalSpy changes(&store, &AskStore::conversationsChanged);
    // Blank text is dropped before it touches anything: no conversation is made and no signal goes
    // out.
    store.send(QStringLiteral("   \n "));
    EXPECT_TRUE(store.conversations().isEmpty());
    EXPECT_EQ(changes.count(), 0);

    // The spaces and the line break around the question have to be trimmed; the turn is compared
    // with the bare question below.
    store.send(QStringLiteral("  ") + bernoulli() + QStringLiteral("\n"));
    ASSERT_EQ(store.page().turns.size(), 1);
    // The turn is there as soon as send() returns, with a state to show while the service has yet
    // to answer.
    EXPECT_EQ(store.page().turns[0].state, State::reading(QStringLiteral("Reading")));
    EXPECT_TRUE(store.pageAsking());
    ASSERT_TRUE(answered(store, kPage, 0));

    // A copy, so that the first answer and its thread id stay as they are here while the second
    // question changes the store.
    const AskConversation page = store.page();
    const AskTurn &turn = page.turns[0];
    EXPECT_EQ(turn.question, bernoulli());
    EXPECT_EQ(turn.state, State::done());
    EXPECT_TRUE(turn.answeredAt.has_value());
    EXPECT_TRUE(turn.text.contains(QStringLiteral("**Bernoulli numbers review**"))) << turn.text.toStdString();
    EXPECT_TRUE(turn.text.contains(QStringLiteral("[1]")));
    ASSERT_FALSE(turn.sources.isEmpty());
    EXPECT_EQ(turn.sources[0].noteId, QStringLiteral("note_ada_1"));
    // Matches the [1] looked for in the text: sources are numbered from 1, while the list holding
    // them is indexed from 0.
    EXPECT_EQ(turn.sources[0].index, 1);
    ASSERT_EQ(turn.steps.size(), 1);
    EXPECT_TRUE(turn.steps[0].done);
    ASSERT_TRUE(page.threadID.has_value());
    EXPECT_GT(changes.count(), 5); // one per event: views follow the answer

    // The list came back with the new conversation in it.
    EXPECT_EQ(store.threadsState().kind, AskThreadsState::Kind::loaded);
    ASSERT_EQ(store.threads().size(), 1);
    EXPECT_EQ(store.threads()[0].id, *page.threadID);

    // The first question sent only the question and the zone; the next
    // one continues the conversation.
    store.send(QStringLiteral("And the cards?"));
    // The first answer already caused one list load, so only a further one ends this wait.
    ASSERT_TRUE(answered(store, kPage, 1));
    const auto sent = bodies("POST", QStringLiteral("/v1/chat"));
    ASSERT_EQ(sent.size(), 2);
    // QJsonObject gives its keys sorted, so this compares which keys were sent and not their
    // order.
    EXPECT_EQ(sent[0].keys(), (QStringList{"message", "tz"}));
    EXPECT_EQ(sent[0].value("tz").toString(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    EXPECT_EQ(sent[1].value("threadId").toString(), *page.threadID);
    // A follow-up on the page carries the thread but no note, since the page is not tied to one.
    EXPECT_FALSE(sent[1].contains("noteId"));
    EXPECT_EQ(server.requests("POST", QStringLiteral("/v1/chat"))[0].header("Accept"), QByteArray("text/event-stream"));
}

TEST_F(AskStoreTest, EachWayAnAnswerFailsShowsItsSentence)
{
    struct Case {
        const char *name;
        ChatService::AnswerFailure failure;
        QString sentence;
        // Whether text that arrived before the failure stays in the turn. It does when the stream
        // breaks off half way; a request refused outright has none to keep.
        bool keepsText;
    };
    const Case cases[] = {
        {"chat_error half way", ChatService::AnswerFailure::chatError,
         QString::fromUtf8(ChatService::chatErrorSentence), true},
        {"cut connection", ChatService::AnswerFailure::cut, QStringLiteral("Can't reach Velto. Check your connection."),
         true},
        {"401", ChatService::AnswerFailure::unauthorized, QStringLiteral("Your session has ended. Sign in again."),
         false},
        {"404 without body", ChatService::AnswerFailure::notDeployed,
         QStringLiteral("Ask needs a newer Velto server. Try again after the next update."), false},
        {"500 with a message", ChatService::AnswerFailure::serverMessage,
         QString::fromUtf8(ChatService::serverSentence), false},
    };
    // The server outlives the stores made in the loop and its request log keeps growing. Passing
    // the count reached so far makes answered() wait for a load of this row, instead of being
    // satisfied by an earlier one.
    int loads = 0;
    for (const Case &c : cases) {
        AskStore store(api());
        chat->failNextAnswer(c.failure);
        store.start(bernoulli(), QStringLiteral("note:note_ada_1"), QStringLiteral("note_ada_1"), {});
        ASSERT_TRUE(answered(store, QStringLiteral("note:note_ada_1"), loads)) << c.name;
        loads = listLoads();
        // AskScope::note gives the same key, note:note_ada_1, that was spelled out for start()
        // above. If the two drifted apart, the lookup would miss the conversation.
        const AskTurn turn = store.conversation(AskScope::note(QStringLiteral("note_ada_1"))).turns.last();
        EXPECT_EQ(turn.state, State::failed(c.sentence)) << c.name;
        EXPECT_EQ(!turn.text.isEmpty(), c.keepsText) << c.name;
    }
}

TEST_F(AskStoreTest, StoppingKeepsTheTextAndAppliesNothingMore)
{
    // Slows the answer down, which leaves time to stop it after its first piece and before its
    // last.
    chat->chunkMs = 25;
    AskStore store(api());
    store.send(bernoulli());
    ASSERT_TRUE(waitUntil([&] { return store.page().turns[0].state == State::writing(); }));
    store.stop(kPage);
    // Taken right after stop() to show that the state changes at once, without waiting for the
    // request to end. It also serves as the reference for the text after the task has unwound.
    const AskTurn stopped = store.page().turns[0];
    EXPECT_EQ(stopped.state, State::stopped());
    EXPECT_FALSE(stopped.text.isEmpty());
    EXPECT_FALSE(store.streaming(kPage));
    // The task unwinds and reloads the list; nothing arrived in between.
    ASSERT_TRUE(waitUntil([&] { return listLoads() == 1; }));
    EXPECT_EQ(store.page().turns[0].text, stopped.text);
    EXPECT_EQ(store.page().turns[0].state, State::stopped());
}

TEST_F(AskStoreTest, ANewQuestionKeepsItsOwnTurnWhileTheOldAnswerUnwinds)
{
    chat->chunkMs = 25;
    AskStore store(api());
    const QString key = QStringLiteral("note:note_ada_2");
    store.start(bernoulli(), key, QStringLiteral("note_ada_2"), {});
    ASSERT_TRUE(waitUntil([&] { return store.conversation(key).turns[0].state == State::writing(); }));
    // Only the first answer had to be slow enough to catch half way; the second is awaited to its
    // end.
    chat->chunkMs = 2;
    store.start(QStringLiteral("And then?"), key, QStringLiteral("note_ada_2"), {});
    // Starting under a busy key stops the running answer at once, and the key counts as streaming
    // again for the new question. The old task is still unwinding at this point. When it ends it
    // must touch neither the new turn nor the streaming mark, or the second answer would be cut
    // short by the end of the first.
    EXPECT_EQ(store.conversation(key).turns[0].state, State::stopped());
    EXPECT_TRUE(store.streaming(key));
    ASSERT_TRUE(answered(store, key, 0));
    const AskConversation c = store.conversation(key);
    ASSERT_EQ(c.turns.size(), 2);
    EXPECT_EQ(c.turns[0].state, State::stopped());
    EXPECT_EQ(c.turns[1].state, State::done());
    EXPECT_FALSE(c.turns[1].text.isEmpty());
}

TEST_F(AskStoreTest, ThePageAndTwoNotesStreamAtOnce)
{
    // Pieces slow enough that no answer ends before the last one begins,
    // however busy the machine.
    chat->chunkMs = 60;
    AskStore store(api());
    const QStringList keys{kPage, QStringLiteral("note:note_ada_1"), QStringLiteral("note:note_ada_2")};
    store.send(bernoulli());
    store.start(QStringLiteral("Summary?"), keys[1], QStringLiteral("note_ada_1"), {});
    store.start(QStringLiteral("Summary?"), keys[2], QStringLiteral("note_ada_2"), {});
    // All three have to be writing at the same moment. Waiting for one after the other would also
    // pass if the answers ran in turn.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(keys.begin(), keys.end(), [&](const QString &k) {
            return store.streaming(k) && store.conversation(k).turns[0].state == State::writing();
        });
    }));
    ASSERT_TRUE(waitUntil(
        [&] { return std::none_of(keys.begin(), keys.end(), [&](const QString &k) { return store.isAsking(k); }); }));
    for (const QString &k : keys)
        EXPECT_EQ(store.conversation(k).turns.last().state, State::done()) << k.toStdString();
    // Looks for the content of this note in its own answer, so that pieces landing under another
    // key would show.
    EXPECT_TRUE(store.conversation(keys[2]).turns[0].text.contains(QStringLiteral("Punched cards")));
    const auto sent = bodies("POST", QStringLiteral("/v1/chat"));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].value("noteId").toString(), QStringLiteral("note_ada_1"));
}

TEST_F(AskStoreTest, TheListFollowsItsStateTable)
{
    AskStore store(api());
    QSignalSpy state(&store, &AskStore::threadsStateChanged);
    chat->fail(ChatService::Route::list, 500, QStringLiteral("Lists are resting."));
    runTask(store.loadThreads());
    // With no list held yet there is nothing to fall back on, so the failure becomes the state, in
    // the service's own words.
    EXPECT_EQ(store.threadsState(), AskThreadsState::failed(QStringLiteral("Lists are resting.")));
    EXPECT_EQ(state.count(), 2); // loading, failed

    chat->seedDemo(QDateTime::currentDateTimeUtc());
    runTask(store.loadThreads());
    EXPECT_EQ(store.threadsState().kind, AskThreadsState::Kind::loaded);
    // A copy, kept to show that the failed loads below leave the entries as they were.
    const auto listed = store.threads();
    EXPECT_EQ(listed.size(), 6);

    // A held list stays through a failed refresh, not through a missing
    // endpoint.
    chat->fail(ChatService::Route::list, 503);
    runTask(store.loadThreads());
    EXPECT_EQ(store.threadsState().kind, AskThreadsState::Kind::loaded);
    EXPECT_EQ(store.threads(), listed);
    chat->fail(ChatService::Route::list, 404);
    runTask(store.loadThreads());
    EXPECT_EQ(store.threadsState(),
              AskThreadsState::failed(QStringLiteral("Conversations need a newer Velto server.")));
    // Only the state says failed here; the entries themselves are still held.
    EXPECT_EQ(store.threads(), listed);
}

TEST_F(AskStoreTest, OfOverlappingListLoadsOnlyTheNewestApplies)
{
    AskStore store(api());
    Reply old = Reply::json(QJsonObject{
        {"items", QJsonArray{QJsonObject{{"id", "old"}, {"title", "Old"}, {"createdAt", 1}, {"updatedAt", 1}}}}});
    old.delayMs = 300;
    // Queued replies are handed out in order: the first GET gets the old list after 300 ms, the
    // second gets the new one at once. The replies therefore arrive in the reverse order of the
    // requests.
    server.once("GET", QStringLiteral("/v1/chat/threads"), old);
    server.once(
        "GET", QStringLiteral("/v1/chat/threads"),
        Reply::json(QJsonObject{
            {"items", QJsonArray{QJsonObject{{"id", "new"}, {"title", "New"}, {"createdAt", 2}, {"updatedAt", 2}}}}}));
    bool first = false;
    // Starts the first load without waiting for it. The store and the flag are passed as arguments
    // rather than captured, because the lambda is a temporary that is gone after this statement,
    // while a coroutine's parameters live on in its own frame.
    spawn([](AskStore *s, bool *done) -> QCoro::Task<> {
        co_await s->loadThreads();
        *done = true;
    }(&store, &first));
    // The first request has to take the slow reply before the second one is sent, or the two
    // replies would be swapped.
    ASSERT_TRUE(waitUntil([&] { return listLoads() == 1; }));
    runTask(store.loadThreads());
    // Waits out the older load as well, since its late result is the one that could overwrite the
    // new list. The coroutine also writes to this flag, which therefore has to outlive it.
    ASSERT_TRUE(waitUntil([&] { return first; }));
    ASSERT_EQ(store.threads().size(), 1);
    EXPECT_EQ(store.threads()[0].id, QStringLiteral("new"));
}

TEST_F(AskStoreTest, OpeningASavedConversationFillsThePage)
{
    chat->seedDemo(QDateTime::currentDateTimeUtc());
    AskStore store(api());
    runTask(store.loadThreads());
    const ChatThreadSummary tasks = titled(store, "Which tasks are still open?");

    store.openThread(tasks.id);
    EXPECT_TRUE(store.page().loading);
    // The title comes from the list entry, so it shows while the messages are still being fetched.
    EXPECT_EQ(store.page().title, tasks.title);
    ASSERT_TRUE(waitUntil([&] { return !store.page().turns.isEmpty(); }));
    EXPECT_FALSE(store.page().loading);
    EXPECT_EQ(store.page().turns[0].state, State::done());
    EXPECT_FALSE(store.page().turns[0].tasks.isEmpty());
    store.openThread(tasks.id); // already shown: nothing is sent
    EXPECT_EQ(server.requests("GET", QStringLiteral("/v1/chat/threads/") + tasks.id).size(), 1);

    // Superseded: A then B before A answers shows B only.
    const ChatThreadSummary a = titled(store, "Who came to the review?");
    const ChatThreadSummary b = titled(store, "Summarise the week");
    Reply slow = Reply::json(QJsonObject{{"id", a.id}, {"messages", QJsonArray{}}});
    slow.delayMs = 200;
    // Only the reply for A is held back. B gets the service's normal answer and so arrives first.
    server.once("GET", QStringLiteral("/v1/chat/threads/") + a.id, slow);
    store.openThread(a.id);
    store.openThread(b.id);
    ASSERT_TRUE(waitUntil([&] { return !store.page().loading; }));
    EXPECT_EQ(store.page().threadID, b.id);
    EXPECT_EQ(store.page().files.size(), 1); // the agenda kept with it
    // A's late answer finds B shown and is dropped.
    ASSERT_TRUE(waitUntil([&] { return server.abandonedConnections() >= 1; }));
    EXPECT_EQ(store.page().threadID, b.id);
    ASSERT_FALSE(store.page().turns.isEmpty());

    // Other errors stay on the page; opening again retries.
    chat->fail(ChatService::Route::open, 500, QStringLiteral("Threads are resting."));
    store.openThread(a.id);
    ASSERT_TRUE(waitUntil([&] { return !store.page().loading; }));
    EXPECT_EQ(store.page().loadError, QStringLiteral("Threads are resting."));
    EXPECT_EQ(store.page().title, a.title);
    // An open conversation is not fetched again, as seen above, but one that failed to load is.
    // The scripted failure covered a single request, so this one succeeds and clears the error.
    store.openThread(a.id);
    ASSERT_TRUE(waitUntil([&] { return !store.page().loading; }));
    EXPECT_FALSE(store.page().loadError.has_value());

    // Deleted elsewhere: gone from the list, a fresh chat and the notice.
    const ChatThreadSummary gone = titled(store, "A conversation deleted on the web");
    // Created only now, so that it counts the request for focus made by the fresh chat and none
    // from the steps before.
    QSignalSpy focus(&store, &AskStore::composerFocusRequestChanged);
    store.openThread(gone.id);
    ASSERT_TRUE(waitUntil([&] { return store.notice().has_value(); }));
    EXPECT_EQ(store.notice(), QStringLiteral("That conversation was deleted."));
    EXPECT_TRUE(store.page().turns.isEmpty());
    EXPECT_FALSE(store.page().threadID.has_value());
    EXPECT_EQ(focus.count(), 1);
    EXPECT_TRUE(
        std::none_of(store.threads().begin(), store.threads().end(), [&](const auto &t) { return t.id == gone.id; }));
}

TEST_F(AskStoreTest, RenameCutsAt200AndARefusalPutsTheOldTitleBack)
{
    chat->seedDemo(QDateTime::currentDateTimeUtc());
    AskStore store(api());
    runTask(store.loadThreads());
    // A copy from before the renames, since first.title has to go on holding the original title.
    const ChatThreadSummary first = store.threads()[0];
    store.openThread(first.id);
    ASSERT_TRUE(waitUntil([&] { return !store.page().loading; }));

    const QString path = QStringLiteral("/v1/chat/threads/") + first.id;
    // A blank title and the title it already has must not reach the service. The third call names
    // an id that is not in the list.
    store.rename(first.id, QStringLiteral(" \n"));
    store.rename(first.id, first.title);
    store.rename(QStringLiteral("nobody"), QStringLiteral("X"));
    EXPECT_TRUE(server.requests("PATCH", path).isEmpty());

    // The letter is one UTF-16 unit but two bytes in UTF-8, so the 200 kept here are 400 bytes
    // when sent: the cut counts characters, not bytes.
    const QString long250 = QString(250, u'é');
    store.rename(first.id, long250);
    // List and page show the cut title before the service has replied, and the request carries the
    // same 200 characters.
    EXPECT_EQ(store.threads()[0].title, long250.left(200));
    EXPECT_EQ(store.page().title, long250.left(200));
    ASSERT_TRUE(waitUntil([&] { return server.requests("PATCH", path).size() == 1; }));
    EXPECT_EQ(bodies("PATCH", path)[0].value("title").toString(), long250.left(200));

    chat->fail(ChatService::Route::rename, 500, QStringLiteral("No."));
    store.rename(first.id, QStringLiteral("Better"));
    EXPECT_EQ(store.page().title, QStringLiteral("Better"));
    ASSERT_TRUE(waitUntil([&] { return store.notice().has_value(); }));
    EXPECT_EQ(store.notice(), QStringLiteral("Could not rename it. Try again."));
    // What comes back is the title from just before the refused rename, the 200 letters, and not
    // the one first loaded.
    EXPECT_EQ(store.threads()[0].title, long250.left(200));
    EXPECT_EQ(store.page().title, long250.left(200));
}

TEST_F(AskStoreTest, DeleteEmptiesWhatShowedItAndARefusalPutsBackOnlyThatEntry)
{
    chat->seedDemo(QDateTime::currentDateTimeUtc());
    AskStore store(api());
    runTask(store.loadThreads());
    // A copy of the whole list as it was, to compare sizes, ids and places after the refusal.
    const QList<ChatThreadSummary> before = store.threads();
    // The second entry is chosen because its return to index 1 can be told apart from being added
    // at the front or the end.
    store.openThread(before[1].id);
    ASSERT_TRUE(waitUntil([&] { return !store.page().loading; }));

    chat->fail(ChatService::Route::remove, 500, QStringLiteral("No."));
    store.deleteThread(before[1].id);
    EXPECT_TRUE(store.page().turns.isEmpty());
    EXPECT_EQ(store.threads().size(), before.size() - 1);
    // Changes another entry while the delete is still under way. Putting back a saved copy of the
    // whole list after the refusal would lose this title.
    store.rename(before[0].id, QStringLiteral("Renamed meanwhile"));
    ASSERT_TRUE(waitUntil([&] { return store.notice() == QStringLiteral("Could not delete it. Try again."); }));
    ASSERT_EQ(store.threads().size(), before.size());
    EXPECT_EQ(store.threads()[1].id, before[1].id);
    EXPECT_EQ(store.threads()[0].title, QStringLiteral("Renamed meanwhile"));
    EXPECT_TRUE(store.page().turns.isEmpty()); // the page stays a fresh chat

    // A note column showing the conversation while it answers.
    chat->chunkMs = 25;
    const QString key = QStringLiteral("note:note_ada_1");
    store.start(bernoulli(), key, QStringLiteral("note_ada_1"), {});
    // The thread id arrives while the answer is still being written, so the conversation can be
    // deleted in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return store.conversation(key).threadID.has_value(); }));
    // Copied out first, because the delete removes the conversation it is read from.
    const QString thread = *store.conversation(key).threadID;
    store.deleteThread(thread);
    EXPECT_FALSE(store.streaming(key));
    EXPECT_FALSE(store.conversations().contains(key));
    ASSERT_TRUE(
        waitUntil([&] { return server.requests("DELETE", QStringLiteral("/v1/chat/threads/") + thread).size() == 1; }));
    // Checked again after the DELETE arrived: the answer that was cut off must not bring its
    // conversation back as it unwinds.
    EXPECT_FALSE(store.conversations().contains(key));
}

TEST_F(AskStoreTest, ActionsRunOnceAndLateResultsAreDropped)
{
    AskStore store(api());
    store.send(QStringLiteral("Send an email and update the doc about the Bernoulli table"));
    ASSERT_TRUE(answered(store, kPage, 0));
    // A copy from before anything is confirmed, so its actions keep the status they arrived with;
    // the live status is read through store.page().
    const AskTurn turn = store.page().turns[0];
    ASSERT_EQ(turn.actions.size(), 2);
    EXPECT_EQ(turn.links.size(), 2);
    const AskAction mail = turn.actions[0];
    // strings() gives a list whether the payload holds cc as a single string or as an array.
    EXPECT_EQ(mail.payload.member(QStringLiteral("cc")).strings(), QStringList{QStringLiteral("grace@example.com")});

    store.confirm(mail, turn.id, kPage);
    // The status changes before the reply, which is what lets the next call see that the action is
    // already running.
    EXPECT_EQ(store.page().turns[0].actions[0].status, AskAction::Status::running);
    store.confirm(store.page().turns[0].actions[0], turn.id, kPage); // running: nothing more is sent
    ASSERT_TRUE(waitUntil([&] { return store.page().turns[0].actions[0].status == AskAction::Status::done; }));
    EXPECT_EQ(store.page().turns[0].actions[0].message, QStringLiteral("E-mail sent."));
    EXPECT_TRUE(store.page().turns[0].actions[0].link.has_value());
    // Two confirms, one request: an action with effects elsewhere, such as a sent e-mail, must not
    // run twice.
    EXPECT_EQ(server.requests("POST", QStringLiteral("/v1/chat/actions")).size(), 1);
    EXPECT_EQ(bodies("POST", QStringLiteral("/v1/chat/actions"))[0].value("kind").toString(),
              QStringLiteral("gmail_send"));

    // A refusal shows the service's words on the action.
    chat->fail(ChatService::Route::action, 422, QStringLiteral("The document is locked."));
    store.confirm(turn.actions[1], turn.id, kPage);
    ASSERT_TRUE(waitUntil([&] { return store.page().turns[0].actions[1].status == AskAction::Status::failed; }));
    EXPECT_EQ(store.page().turns[0].actions[1].message, QStringLiteral("The document is locked."));
    store.confirm(store.page().turns[0].actions[1], turn.id, kPage); // failed: not run again
    EXPECT_EQ(server.requests("POST", QStringLiteral("/v1/chat/actions")).size(), 2);

    // Dismissed while it runs: gone at once, and the result changes nothing.
    AskAction again = mail;
    again.id = QStringLiteral("x");
    // Removes the failed action, which leaves the mail action alone at index 0.
    store.dismiss(store.page().turns[0].actions[1], turn.id, kPage);
    EXPECT_EQ(store.page().turns[0].actions.size(), 1);
    Reply slow = Reply::json(QJsonObject{{"status", "sent"}});
    slow.delayMs = 100;
    server.once("POST", QStringLiteral("/v1/chat/actions"), slow);
    AskAction first = store.page().turns[0].actions[0];
    // The mail action is already done. confirm() goes by the status of the action it is handed, so
    // marking this copy as pending gets a third request sent.
    first.status = AskAction::Status::pending;
    // A late result after a new chat finds nothing to change.
    store.confirm(first, turn.id, kPage);
    store.newChat();
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", QStringLiteral("/v1/chat/actions")).size() == 3; }));
    EXPECT_TRUE(store.conversations().isEmpty());
}

TEST_F(AskStoreTest, TicksGoThroughTheNotesStoreOrDirectlyAndRevertWhenUnsaved)
{
    // Declared before the Ask store, which is given a pointer to it, so that it is destroyed after
    // that store.
    NotesStore notes(api());
    AskStore store(api());
    store.setNotes(&notes);
    store.send(QStringLiteral("Which tasks are open from the Bernoulli review?"));
    ASSERT_TRUE(answered(store, kPage, 0));
    const AskTurn turn = store.page().turns[0];
    ASSERT_GE(turn.tasks.size(), 2);
    const AskTask first = turn.tasks[0];
    const QString firstPath = QStringLiteral("/v1/tasks/%1/%2").arg(first.noteId).arg(first.actionItemIndex);

    // Not loaded in the notes store: sent directly.
    store.toggle(first, turn.id, kPage);
    // The tick shows before the service has answered; the next case covers taking it back.
    EXPECT_EQ(store.page().turns[0].tasks[0].status, QStringLiteral("done"));
    ASSERT_TRUE(waitUntil([&] { return server.requests("PATCH", firstPath).size() == 1; }));
    EXPECT_EQ(bodies("PATCH", firstPath)[0].value("status").toString(), QStringLiteral("done"));

    // A failed save reverts to what the tick undid, not to "no status".
    AskTask bare = turn.tasks[1];
    // Only this copy loses its status. The task in the store keeps the one it came with, and
    // toggling the copy still ticks it.
    bare.status.reset();
    notesService->fail(Standin::NotesService::Route::task, Standin::NotesService::Failure::serverMessage);
    store.toggle(bare, turn.id, kPage);
    EXPECT_EQ(store.page().turns[0].tasks[1].status, QStringLiteral("done"));
    ASSERT_TRUE(waitUntil([&] { return store.page().turns[0].tasks[1].status == QStringLiteral("open"); }));

    // Loaded: the notes store ticks its own page too.
    runTask(notes.loadDetail(first.noteId));
    ASSERT_TRUE(notes.details().contains(first.noteId));
    // Read afresh, because first still has the status from before the first tick. Toggling this
    // one takes done back to open.
    const AskTask now = store.page().turns[0].tasks[0];
    store.toggle(now, turn.id, kPage); // done -> open
    EXPECT_EQ(store.page().turns[0].tasks[0].status, QStringLiteral("open"));
    // The direct tick was the first request on this path, so a count of 2 means the tick through
    // the notes store was sent too, and sent once.
    ASSERT_TRUE(waitUntil([&] { return server.requests("PATCH", firstPath).size() == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        return notes.details().value(first.noteId).actionItemList().at(first.actionItemIndex).status
               == QStringLiteral("open");
    }));

    // Loaded, but the note holds no such item: the notes store would do
    // nothing, so the tick is sent here rather than left unsaved.
    AskTask stray = first;
    stray.actionItemIndex = 40;
    AskConversation c = store.page();
    c.turns[0].tasks << stray;
    // Places the stray task straight into the store, as no answer would bring one. This relies on
    // conversations() returning a reference to the store's own table; a change to the copy c alone
    // would not reach it.
    const_cast<QHash<QString, AskConversation> &>(store.conversations()).insert(kPage, c);
    store.toggle(stray, turn.id, kPage);
    const QString strayPath = QStringLiteral("/v1/tasks/%1/40").arg(first.noteId);
    ASSERT_TRUE(waitUntil([&] { return server.requests("PATCH", strayPath).size() == 1; }));
    // The service has no such item: the tick goes back.
    ASSERT_TRUE(waitUntil([&] { return store.page().turns[0].tasks.last().status == QStringLiteral("open"); }));
}

TEST_F(AskStoreTest, ResetCancelsEveryAnswerAndForgetsEverything)
{
    // Slow enough that both answers are still being written when reset() is called.
    chat->chunkMs = 100;
    AskStore store(api());
    store.send(bernoulli());
    store.start(bernoulli(), QStringLiteral("note:note_ada_1"), QStringLiteral("note_ada_1"), {});
    // Both answers under way, so the reset cuts both.
    ASSERT_TRUE(waitUntil([&] {
        return store.page().turns[0].state == State::writing()
               && store.conversation(QStringLiteral("note:note_ada_1")).turns[0].state == State::writing();
    }));
    store.setNotice(QStringLiteral("x"));
    store.reset();
    EXPECT_TRUE(store.conversations().isEmpty());
    EXPECT_FALSE(store.streaming(kPage));
    EXPECT_FALSE(store.notice().has_value());
    // Two abandoned connections mean that both requests were really cut, and not just ignored by
    // the store while they ran on.
    ASSERT_TRUE(waitUntil([&] { return server.abandonedConnections() >= 2; }));
    // Looked at a second time, now that the connections are gone, so that a cancelled answer
    // putting its conversation back would be noticed.
    EXPECT_TRUE(store.conversations().isEmpty());
    EXPECT_EQ(listLoads(), 0); // cancelled answers load nothing after a reset
}

namespace {

/// A stand-in process as the service runs it: notes and chat on a port. A
/// restart is a new one on the same port, which has none of the saved
/// conversations of the one before (as after a crash, or a deletion on the
/// web).
struct ChatProcess {
    // Port 0 leaves the choice of a free port to the system, as for the first process. The
    // restarted one is given that same port, so the address the store already holds still reaches
    // it.
    explicit ChatProcess(quint16 port = 0)
    {
        // An ASSERT cannot be used here, because it returns from the function it stands in and a
        // constructor does not allow that.
        EXPECT_NE(server.start(port), 0);
        const auto details = Standin::seededNoteDetails();
        const QJsonObject note = details.value(QStringLiteral("note_ada_1")).value(QStringLiteral("note")).toObject();
        book->put(QStringLiteral("usr_ada"),
                  QJsonObject{{"id", "note_ada_1"},
                              {"title", note.value("title")},
                              {"status", "ready"},
                              {"createdAt", note.value("createdAt")},
                              {"durationMs", note.value("durationMs")}},
                  details.value(QStringLiteral("note_ada_1")));
        const auto owner = Standin::bearerOwner("t", QStringLiteral("usr_ada"));
        notes = Standin::installNotes(server, book, owner);
        chat = Standin::installChat(server, book, owner);
        chat->chunkMs = 2;
    }
    Standin::StandinServer server;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> notes;
    std::shared_ptr<Standin::ChatService> chat;
};

} // namespace

TEST(AskStoreRestart, AQuestionInAConversationTheServiceLostStartsANewOneAndSaysSo)
{
    // Declared before the store, whose client holds its address, so it is still there while the
    // store is torn down. It also serves both processes in turn.
    Platform::QtHttpTransport transport;
    // Held by pointer so that it can be destroyed in the middle of the test, which frees the port
    // for its successor.
    auto first = std::make_unique<ChatProcess>();
    const quint16 port = first->server.port();
    AskStore store(APIClient(Backend::BaseUrls::at(first->server.baseUrl()), &transport,
                             []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }));
    const QString note = QStringLiteral("note:note_ada_1");
    // Waits for a number of turns and for the last of them to end, without regard to the list
    // load. The size is compared before last() is called, which an empty list would not allow.
    auto settled = [&](const QString &key, int turns) {
        return waitUntil([&] {
            const AskConversation c = store.conversation(key);
            return !store.streaming(key) && c.turns.size() == turns && !c.turns.last().inProgress();
        });
    };

    // A conversation on the page and one in a note's column, each answered.
    store.send(bernoulli());
    ASSERT_TRUE(settled(kPage, 1));
    store.start(bernoulli(), note, QStringLiteral("note_ada_1"), {});
    ASSERT_TRUE(settled(note, 1));
    const std::optional<QString> gone = store.page().threadID;
    // Without a thread id the next question would open a new conversation anyway, and the test
    // would show nothing about a lost one.
    ASSERT_TRUE(gone.has_value());
    ASSERT_TRUE(store.conversation(note).threadID.has_value());

    // The service restarts and has neither conversation any more.
    first.reset();
    // Can only be made after the first process is gone, since two servers cannot listen on one
    // port.
    ChatProcess restarted(port);
    ASSERT_EQ(restarted.server.port(), port);

    // The page goes first and the note second; the list of requests checked at the end depends on
    // this order.
    for (const QString &key : {kPage, note}) {
        if (key == kPage)
            store.send(QStringLiteral("And the cards?"));
        else
            store.start(QStringLiteral("And the cards?"), note, QStringLiteral("note_ada_1"), {});
        // Two turns and not three: the question goes out twice, but the second attempt stays in
        // the turn of the first.
        ASSERT_TRUE(settled(key, 2)) << key.toStdString();
        const AskConversation c = store.conversation(key);
        // Answered, in a new conversation: no "Conversation not found" with a
        // retry that could never work.
        EXPECT_EQ(c.turns.last().question, QStringLiteral("And the cards?"));
        EXPECT_EQ(c.turns.last().state, State::done()) << c.turns.last().state.text.toStdString();
        EXPECT_FALSE(c.turns.last().text.isEmpty());
        ASSERT_TRUE(c.threadID.has_value());
        // A conversation the restarted service holds (its ids start again,
        // so it may carry the lost one's id).
        const QJsonArray held = restarted.chat->threads(QStringLiteral("usr_ada"));
        EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&](const QJsonValue &t) {
            return t.toObject().value("id").toString() == *c.threadID;
        }));
        EXPECT_EQ(c.turns.first().question, bernoulli()) << "what was said before stays in sight";
        // ... and the page says the new conversation begins with the question.
        EXPECT_FALSE(c.turns.first().startsAnew);
        EXPECT_TRUE(c.turns.last().startsAnew);
        // turnLook turns the flag into the sentence the view shows, and gives an empty text for a
        // turn without it.
        EXPECT_EQ(AskViews::turnLook(c.turns.last(), true, true, QString()).value("startsAnew").toString(),
                  AskTexts::startedAnew());
        EXPECT_EQ(AskViews::turnLook(c.turns.first(), false, true, QString()).value("startsAnew").toString(),
                  QString());
    }
    EXPECT_EQ(store.notice(),
              QStringLiteral("That conversation is no longer on the service, so your question started a new one."));

    // Each question was asked once where it had been, then once afresh; the
    // note's new conversation is about the note again.
    QList<QJsonObject> sent;
    // This log belongs to the restarted server, so it holds nothing from the two questions asked
    // before the restart.
    for (const auto &r : restarted.server.requests("POST", QStringLiteral("/v1/chat")))
        sent << QJsonDocument::fromJson(r.body).object();
    ASSERT_EQ(sent.size(), 4);
    // Requests 0 and 1 belong to the page, 2 and 3 to the note. The first of each pair names the
    // lost thread; the second leaves it out so that the service opens a new one.
    EXPECT_TRUE(sent[0].contains("threadId"));
    EXPECT_FALSE(sent[1].contains("threadId"));
    EXPECT_TRUE(sent[2].contains("threadId"));
    EXPECT_FALSE(sent[3].contains("threadId"));
    EXPECT_EQ(sent[3].value("noteId").toString(), QStringLiteral("note_ada_1"));
    // The restarted service began with no conversations, so the two it holds are the ones opened
    // by the second attempts.
    EXPECT_EQ(restarted.chat->threads(QStringLiteral("usr_ada")).size(), 2);
    // Needs a wait because settled() does not look at the list, whose reload may still be under
    // way after the last answer.
    ASSERT_TRUE(waitUntil([&] { return store.threads().size() == 2; })) << "the list is the service's";
}
