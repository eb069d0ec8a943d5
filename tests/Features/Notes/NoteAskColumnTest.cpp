// A note's Ask column over the note page, the stand-in's notes and chat,
// and a player double: what it shows by the note's state, its header
// buttons, asking, stopping, focus, and citations that play this note or
// open another.

#include "NotesPageFixture.h"
#include "ChatService.h"
#include "NoteSeed.h"
#include "Features/Ask/AskViews.h"
#include "Features/Notes/NoteAskColumn.h"
#include "Features/Notes/NoteDetailPage.h"
#include "Support/Animations.h"
#include "Support/QmlLoadCheck.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>

namespace Velto::Testing {
namespace {

// Puts a real note page and the column model on top of the notes fixture, with a chat service that
// answers from its own notes book. The book serves the chat, while open() supplies what the app
// lists and loads, so both have to describe note_ada_1.
class NoteAskColumnTest : public NotesPageTest {
protected:
    void SetUp() override
    {
        // Has to run first: the server and host used below come from the base fixture.
        NotesPageTest::SetUp();
        const auto details = Standin::seededNoteDetails();
        note = details.value("note_ada_1").value("note").toObject();
        // Filed under usr_ada, the same user that the chat's bearer owner is given for the token
        // "t".
        book->put("usr_ada",
                  QJsonObject{{"id", "note_ada_1"},
                              {"title", note.value("title")},
                              {"status", "ready"},
                              {"createdAt", note.value("createdAt")}},
                  details.value("note_ada_1"));
        chat = Standin::installChat(server, book, Standin::bearerOwner("t", "usr_ada"));
        // Kept small so that the waits for an answer to finish stay short.
        chat->chunkMs = 5;
        notePage = std::make_unique<NoteDetailPage>();
        notePage->setHost(host.get());
        notePage->setWidth(1400);
        column.setPage(notePage.get());
    }
    // Shows note_ada_1 in the given status. The status goes into both the list record and the
    // detail so that the two agree. It may be called repeatedly in one test to take the same
    // column from state to state.
    void open(const QString &status)
    {
        // A copy, so each call starts from the seeded note and not from the previous status.
        QJsonObject n = note;
        n.insert("status", status);
        n.insert("audioKey", "a.m4a");
        load({QJsonObject{{"id", "note_ada_1"},
                          {"status", status},
                          {"title", n.value("title")},
                          {"createdAt", n.value("createdAt")},
                          {"durationMs", 600'000}}});
        detail("note_ada_1", n);
        notePage->setNoteId("note_ada_1");
        // Runs the load to its end, so callers can check the column as soon as open() returns.
        runTask(store->loadDetail("note_ada_1", true));
    }
    // The newest backend still alive, or null before anything has played. Waits that use it must
    // test for null first.
    FakeMediaBackend *backend() const
    {
        for (auto it = mediaLog->made.rbegin(); it != mediaLog->made.rend(); ++it)
            if (*it)
                return *it;
        return nullptr;
    }
    QJsonObject note;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::ChatService> chat;
    std::unique_ptr<NoteDetailPage> notePage;
    // Declared after the page it points at, and so destroyed before it.
    NoteAskColumnModel column;
};

TEST_F(NoteAskColumnTest, ContentFollowsTheNotesStateWithoutAnyAction)
{
    open("transcribing");
    EXPECT_EQ(column.content(), "processing");
    EXPECT_EQ(column.placeholder()["title"].toString(), "Still processing this meeting");
    open("failed");
    EXPECT_EQ(column.content(), "failed");
    open("ready");
    EXPECT_EQ(column.content(), "chat");
    EXPECT_EQ(column.noteKey(), "note:note_ada_1");
    EXPECT_TRUE(column.empty());
    EXPECT_FALSE(column.newShown());
    EXPECT_FALSE(column.openShown());
}

TEST_F(NoteAskColumnTest, APageGivenItsHostAfterTheColumnAsksThroughIt)
{
    // The window makes the note page and its column before handing the page
    // its host; the column takes the store from the host when it comes.
    NoteDetailPage late;
    NoteAskColumnModel lateColumn;
    lateColumn.setPage(&late);
    late.setHost(host.get());
    // Fills the store that the late page reaches through the same host; after this the page only
    // needs the note's id.
    open("ready");
    late.setNoteId("note_ada_1");
    ASSERT_EQ(lateColumn.content(), "chat");
    lateColumn.pick(AskViews::noteStarters()[1].prompt);
    EXPECT_TRUE(lateColumn.asking());
    ASSERT_TRUE(waitUntil([&] { return !lateColumn.asking(); }));
    // The turn has to land in the shared ask store, under the key made of "note:" and the note's
    // id.
    EXPECT_EQ(ask->conversation("note:note_ada_1").turns.size(), 1);
}

TEST_F(NoteAskColumnTest, AskStopAgainNewConversationAndOpenInTheAskPage)
{
    open("ready");
    // A blank draft is neither sent nor cleared.
    column.composer()->setText(" \n");
    column.send();
    EXPECT_EQ(column.composer()->text(), " \n");
    EXPECT_TRUE(column.empty());

    // A starter asks at once and leaves the draft alone.
    column.composer()->setText("draft");
    column.pick(AskViews::noteStarters()[1].prompt);
    EXPECT_EQ(column.composer()->text(), "draft");
    EXPECT_TRUE(column.asking());
    EXPECT_FALSE(column.newShown()); // neither button while it answers
    EXPECT_FALSE(column.openShown());
    ASSERT_TRUE(waitUntil([&] { return !column.asking(); }));
    // A copy of the conversation after one turn; its thread id is compared further down, when the
    // column's chat has already grown.
    const AskConversation c = ask->conversation("note:note_ada_1");
    ASSERT_EQ(c.turns.size(), 1);
    ASSERT_TRUE(c.threadID);
    EXPECT_TRUE(column.newShown());
    EXPECT_TRUE(column.openShown());
    // The first question carried the note.
    const auto posts = server.requests("POST", "/v1/chat");
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(posts.last().body).object().value("noteId").toString(), "note_ada_1");

    // Stop ends a running answer as stopped.
    column.composer()->setText("What did Grace say?");
    column.send();
    // Sending takes the draft out of the box at once, unlike a starter, which leaves it there.
    EXPECT_TRUE(column.composer()->text().isEmpty());
    // Called before any wait gives the answer time to arrive, so there is still something running
    // to stop.
    column.stop();
    ASSERT_TRUE(waitUntil([&] { return !column.asking(); }));
    EXPECT_EQ(ask->conversation("note:note_ada_1").turns.last().state.kind, AskTurn::State::Kind::stopped);

    // Open in Ask Velto hands only the thread id to the page.
    column.openInAsk();
    EXPECT_EQ(navigation.page(), Page::ask);
    ASSERT_TRUE(waitUntil([&] { return !ask->page().loading; }));
    EXPECT_EQ(ask->page().threadID, c.threadID);
    EXPECT_EQ(ask->conversation("note:note_ada_1").turns.size(), 2); // the column's chat is left as it was

    // A new conversation clears the chat and the draft and asks for the focus.
    column.composer()->setText("left over");
    // A focus request shows as a changed token. Only the difference matters, not the value.
    const QString token = column.composer()->focusToken();
    column.newConversation();
    EXPECT_TRUE(column.empty());
    EXPECT_TRUE(column.composer()->text().isEmpty());
    EXPECT_NE(column.composer()->focusToken(), token);
}

TEST_F(NoteAskColumnTest, ACitationPlaysThisNoteAtItsMomentAndAnotherNoteOpens)
{
    open("ready");
    // Playing needs an audio address from the server first. It expires 3,600,000 ms, one hour,
    // from now, so it stays valid throughout the test.
    server.on("GET", "/v1/notes/note_ada_1/audio",
              Reply::json(QJsonObject{{"url", server.baseUrl().toString() + "/a.m4a"},
                                      {"expiresAt", QDateTime::currentMSecsSinceEpoch() + 3'600'000}}));
    column.pick("What decisions were made?");
    ASSERT_TRUE(waitUntil([&] { return !column.asking(); }));
    const AskTurn turn = ask->conversation("note:note_ada_1").turns.last();
    const auto cited = turn.cited();
    ASSERT_FALSE(cited.isEmpty());
    const AskSource source = cited.first();
    // Both are optional and are dereferenced below, so a source without them must end the test
    // here.
    ASSERT_TRUE(source.index && source.startMs);
    // The finished turn carries its capsules and task rows.
    const QVariantMap look = column.turns()->data(column.turns()->index(0), AskTurnsModel::LookRole).toMap();
    ASSERT_FALSE(look["moments"].toList().isEmpty());
    EXPECT_TRUE(look["moments"].toList()[0].toMap()["here"].toBool());

    QSignalSpy plays(&column, &NoteAskColumnModel::playAsked);
    // The column gets only the source's index and the turn's id and has to find the moment itself;
    // the signal must then carry the source's startMs.
    column.cite(int(*source.index), turn.id.toString());
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays[0][0].toLongLong(), *source.startMs);
    // The signal comes at once but the sound doesn't: until the address has been fetched there is
    // no backend, hence the null check inside the wait.
    ASSERT_TRUE(waitUntil([&] { return backend() && backend()->seeks.contains(*source.startMs); }));
    ASSERT_TRUE(waitUntil([&] { return player->playing(); }));
    EXPECT_TRUE(column.playing("note_ada_1", double(*source.startMs)));
    // The same note is still playing, but a moment 30 seconds later must not count as the one
    // being played.
    EXPECT_FALSE(column.playing("note_ada_1", double(*source.startMs + 30'000)));

    // A capsule of another note opens it at its moment; none opens it from the start.
    column.openMoment("note_ada_2", 42'000);
    ASSERT_TRUE(navigation.noteRequest());
    EXPECT_EQ(navigation.noteRequest()->id, "note_ada_2");
    EXPECT_EQ(navigation.noteRequest()->startMs, 42'000);
    column.openMoment("note_ada_2", -1);
    // The -1 has to arrive as no moment at all, not as a position to seek to.
    EXPECT_EQ(navigation.noteRequest()->startMs, std::nullopt);
}

TEST_F(NoteAskColumnTest, FocusRequestsReachTheBoxAndItsFocusReachesTheStore)
{
    open("ready");
    ask->setFocusRequest(QUuid::createUuid());
    const QString before = column.composer()->focusToken();
    // Taking the request also uses it up: the id in the store goes back to null, so one request
    // moves the focus once.
    column.takeFocusRequest();
    EXPECT_TRUE(ask->focusRequest().isNull());
    EXPECT_NE(column.composer()->focusToken(), before);
    column.composer()->focusChanged(true);
    EXPECT_TRUE(ask->noteBoxFocused());
    // Leaving has to clear the flag itself, since no focus change is reported here.
    column.leave();
    EXPECT_FALSE(ask->noteBoxFocused());
}

// The column drawn: placeholder, empty and answered.
TEST_F(NoteAskColumnTest, TheColumnDrawsItsPlaceholderEmptyAndAnsweredStates)
{
    QQmlEngine engine;
    prepareEngine(engine);
    QmlMessages messages;
    // Watching starts before the component is loaded, so messages from loading count too.
    messages.watch(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/NotesPage/NoteDetailAskColumn.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // Created in two steps so that the page is set before completion; otherwise the view would
    // complete without one.
    QObject *made = component.beginCreate(engine.rootContext());
    made->setProperty("page", QVariant::fromValue<QObject *>(notePage.get()));
    component.completeCreate();
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(made));
    QQuickWindow window;
    window.setColor(QColor(24, 24, 28));
    window.resize(420, 760);
    view->setParentItem(window.contentItem());
    view->setSize({420, 760});
    window.show();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/ask-shots");
    QDir().mkpath(dir);
    // The pictures are saved for looking at and compared with nothing. A failed ASSERT in here
    // leaves only the lambda, so the test is marked failed but goes on to the next state.
    auto shoot = [&](const QString &name) {
        // Grabbing earlier could catch a state halfway through its transition.
        ASSERT_TRUE(waitForAnimations(&window));
        ASSERT_TRUE(window.grabWindow().save(dir + u'/' + name + QStringLiteral(".png")));
    };
    open("transcribing");
    shoot("column-placeholder");
    open("ready");
    shoot("column-empty");
    // The question goes through the model that the view itself holds, as its own controls would
    // use it.
    auto *chatModel = view->property("chat").value<NoteAskColumnModel *>();
    ASSERT_TRUE(chatModel);
    chatModel->pick("What decisions were made?");
    ASSERT_TRUE(waitUntil([&] { return !chatModel->asking(); }));
    shoot("column-answered");
    // The view is destroyed before the check so that messages from its teardown are caught as
    // well.
    view.reset();
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}

} // namespace
} // namespace Velto::Testing
