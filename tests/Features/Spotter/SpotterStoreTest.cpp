// The Spotter store asking the stand-in's chat service on a loopback port,
// with the heard turns and the front window scripted.

#include "Backend/Backend.h"
#include "Features/Spotter/SpotterModes.h"
#include "Features/Spotter/SpotterStore.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include "ChatService.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimeZone>

using namespace Velto;
using namespace Velto::Testing;
using Standin::ChatService;
using Phase = SpotterStore::Phase;
using Kind = SpotterStore::Phase::Kind;

namespace Velto {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in Velto, the
// namespace of SpotterStore. A failed comparison of phases then shows the number of the kind and
// the sentence instead of raw bytes.
void PrintTo(const SpotterStore::Phase &phase, std::ostream *out)
{
    *out << "phase " << int(phase.kind) << " \"" << phase.sentence.toStdString() << '"';
}
} // namespace Velto

namespace {

// Goes out as the message when the typed text is empty once trimmed. question() stays empty in
// that case, so this text is found only in the request.
const QString kStanding = QStringLiteral("Help me with what is happening right now: answer the last question I was "
                                         "asked, or tell me what to say or do next.");
// Stands on its own line in the context, between the turns an earlier question of the same chat
// already sent and those heard since.
const QString kMarker = QStringLiteral("(New since my last question)");

// Opens once; a screen read waiting on it goes on.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Heard turns, the screen setting and a front window, as the test sets them.
class ScriptedSources : public SpotterSources {
public:
    // Hands over the whole list on each call. Leaving out the turns a new chat set aside is the
    // store's work, which is what the last test of the fixture relies on.
    QList<Turn> transcript() const override { return heard; }
    bool screenAllowed() const override { return allowed; }
    // The cancel token is ignored on purpose of the script: a read that was held still returns its
    // window after the store has stopped the question, so the store itself has to drop the late
    // result.
    QCoro::Task<std::optional<SpotterScreen::Read>> readScreen(CancelToken) override
    {
        // Counted before the wait, so a read that is still held counts as well.
        ++reads;
        if (held)
            co_await qCoro(&gate, &Gate::opened);
        const std::optional<SpotterScreen::Read> read = window; // the window stays for the next read
        co_return read;
    }
    QString screenMiss() const override { return miss; }

    QList<Turn> heard;
    bool allowed = true;
    std::optional<SpotterScreen::Read> window;
    // The reason a read gave nothing. It carries no closing full stop, as the store adds one when
    // it puts the reason into the context.
    QString miss;
    // Must be set before ask(), because the read looks at it once, when it starts. Setting it back
    // to false does not wake a read that already waits; only the gate does.
    bool held = false;
    int reads = 0;
    Gate gate;
};

// The id has to be unique within a test, since seen() and forgotten() tell turns apart by it. The
// speaker name "Others" does not reach the question: there such a turn is written as "Them:", and
// the user's own turns as "Me:".
Turn storedTurn(const char *id, Turn::Who who, const char *text)
{
    return Turn{QString::fromUtf8(id), who, who == Turn::Who::other ? QStringLiteral("Others") : QString(), 0,
                QString::fromUtf8(text)};
}

class SpotterStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 means the server did not start. A fatal failure here makes GoogleTest skip the
        // test body, so no question is sent to a dead address.
        ASSERT_NE(port, 0);
        // The service knows "t" as the token of this one user; api() has to hand out the same
        // token.
        chat = Standin::installChat(server, std::make_shared<Standin::NotesBook>(),
                                    Standin::bearerOwner("t", QStringLiteral("usr_ada")));
        // A short pause between the pieces of an answer keeps the tests quick. The stop test
        // raises it to gain time to act in the middle of an answer.
        chat->chunkMs = 2;
        store.setSources(sources);
        // Keeps each phase in the order it was signalled, so a test can compare the whole path and
        // not just where it ended.
        QObject::connect(&store, &SpotterStore::phaseChanged, [this] { phases << store.phase(); });
    }

    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }

    // Asks `text` and waits for the exchange to end.
    bool asked(const QString &text)
    {
        store.setInput(text);
        store.ask();
        // A failed or stopped exchange is also no longer busy, so true means only that it ended.
        // The callers check the phase to learn how.
        return waitUntil([&] { return !store.busy(); });
    }

    // The bodies of the chat requests in the order the server recorded them, counted from the
    // start of the test or the last clearRequests(). A body that is not JSON turns into an empty
    // object.
    QList<QJsonObject> sent() const
    {
        QList<QJsonObject> out;
        for (const auto &r : server.requests("POST", QStringLiteral("/v1/chat")))
            out << QJsonDocument::fromJson(r.body).object();
        return out;
    }

    QString lastContext() const { return sent().isEmpty() ? QString() : sent().last().value("context").toString(); }

    Standin::StandinServer server;
    const quint16 port = server.start(); // before the client takes the address
    Platform::QtHttpTransport transport;
    std::shared_ptr<ChatService> chat;
    Platform::UserDefaults defaults;
    SpotterModeStore modes{&defaults};
    // Members are built in the order they are declared: by now the server has its port, and the
    // transport and the modes exist for the store to point to. Destruction runs the other way
    // round, so they also outlive the store. Keep this order when adding members.
    SpotterStore store{api(), &modes};
    // Shared with the store, so a change a test makes here counts from the next question on
    // without another setSources().
    std::shared_ptr<ScriptedSources> sources = std::make_shared<ScriptedSources>();
    QList<Phase> phases;
};

} // namespace

TEST_F(SpotterStoreTest, AQuestionReadsTheScreenAndStreamsItsAnswerThroughEachPhase)
{
    sources->window = SpotterScreen::Read{QStringLiteral("Text Editor"), QStringLiteral("Q3 plan\nHiring: two")};
    sources->heard = {storedTurn("you-1", Turn::Who::you, "Shall we start?"),
                      storedTurn("other-1", Turn::Who::other, "What is the budget?")};

    ASSERT_TRUE(asked(QStringLiteral("  What should I say?\n")));
    // The store sets the first two phases itself, before any text can come. A tool call moves it
    // to checkingNotes, the first text to writing, and the end of the stream to done.
    EXPECT_EQ(phases, (QList<Phase>{Phase::readingScreen(), Phase::thinking(), Phase::checkingNotes(), Phase::writing(),
                                    Phase::done()}));
    // The spaces in front and the line break behind are trimmed from the question, and asking
    // empties the input field.
    EXPECT_EQ(store.question(), QStringLiteral("What should I say?"));
    EXPECT_TRUE(store.input().isEmpty());
    EXPECT_EQ(store.answer(),
              QStringLiteral("In General mode: What should I say? I read 2 lines on your screen. I heard 2 "
                             "lines; the last was \"Them: What is the budget?\"."));
    EXPECT_TRUE(store.usedScreen());
    EXPECT_TRUE(store.usedMeeting());
    EXPECT_EQ(store.screenApp(), QStringLiteral("Text Editor"));

    // One ephemeral question, its keys in order, the zone of this computer.
    const auto requests = server.requests("POST", QStringLiteral("/v1/chat"));
    ASSERT_EQ(requests.size(), 1);
    // Compared as raw bytes, because a parsed QJsonObject sorts its keys and the order sent would
    // be lost.
    EXPECT_TRUE(requests[0].body.startsWith(R"({"message":"What should I say?","context":"Mode: General\n)"))
        << requests[0].body.toStdString();
    EXPECT_TRUE(requests[0].body.endsWith(R"(","tz":")" + QTimeZone::systemTimeZoneId() + R"(","ephemeral":true})"));
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer t"));
    EXPECT_EQ(requests[0].header("Accept"), QByteArray("text/event-stream"));
}

// Nothing read from the screen: the question says why, and so does the answer.
TEST_F(SpotterStoreTest, AScreenReadThatGaveNothingSaysWhyInTheAnswer)
{
    sources->miss = QStringLiteral("this desktop runs no accessibility bus, so Velto can't read other applications' "
                                   "windows");
    ASSERT_TRUE(asked(QStringLiteral("What is this?")));
    // With no window scripted the read is allowed but returns nothing, so the miss takes the place
    // of the screen text in the context.
    EXPECT_TRUE(lastContext().contains(QStringLiteral("Screen: not read: this desktop runs no accessibility bus, so "
                                                      "Velto can't read other applications' windows.")))
        << lastContext().toStdString();
    EXPECT_EQ(store.answer(), QStringLiteral("In General mode: What is this? I couldn't read your screen: this desktop "
                                             "runs no accessibility bus, so Velto can't read other applications' "
                                             "windows. I heard nothing."));
    EXPECT_FALSE(store.usedScreen());
}

TEST_F(SpotterStoreTest, TheScreenIsReadOnlyWhenTheModeAndTheSettingsAllowIt)
{
    struct Case {
        const char *name;
        const char *mode;
        bool allowed;
        bool windowFound;
        bool reads;
        // Whether text from the screen went into the question. It differs from reads in the second
        // row, where one read is made and finds no window.
        bool used;
    };
    const Case cases[] = {
        {"a screen mode, allowed", "general", true, true, true, true},
        {"a screen mode, nothing found", "general", true, false, true, false},
        {"a screen mode, switched off in the settings", "meeting", false, true, false, false},
        {"mock interview", "mock-interview", true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share the store and the sources, so the records start anew. The store gets no
        // such help: the second row passes only if asking clears the usedScreen() the first one
        // left true.
        phases.clear();
        sources->reads = 0;
        sources->allowed = c.allowed;
        // The window has no application name, which is why screenApp() is expected to be empty
        // even in the row that used the screen.
        sources->window = c.windowFound ? std::optional(SpotterScreen::Read{std::nullopt, QStringLiteral("Inbox")})
                                        : std::nullopt;
        modes.setSelectedID(QString::fromUtf8(c.mode));
        // Nothing typed still asks: the standing request in its place.
        ASSERT_TRUE(asked(QStringLiteral(" \n ")));
        EXPECT_EQ(store.phase(), Phase::done());
        EXPECT_EQ(sources->reads, c.reads ? 1 : 0);
        // Without a read the exchange has to begin at a later phase; the reading phase must not
        // even flash up.
        EXPECT_EQ(phases.first() == Phase::readingScreen(), c.reads);
        EXPECT_EQ(store.usedScreen(), c.used);
        EXPECT_EQ(store.screenApp(), std::nullopt);
        EXPECT_FALSE(store.usedMeeting());
        // The question shown is what the user typed, here nothing, while the message sent is the
        // standing request.
        EXPECT_TRUE(store.question().isEmpty());
        EXPECT_EQ(sent().last().value("message").toString(), kStanding);
        EXPECT_EQ(lastContext().contains(QStringLiteral("Screen (text read from the front window):\nInbox")), c.used);
    }
}

TEST_F(SpotterStoreTest, EachWayAnAnswerFailsShowsItsSentence)
{
    struct Case {
        const char *name;
        ChatService::AnswerFailure failure;
        QString sentence;
        // True where the failure comes in the middle of the stream, after some text. The rows
        // named by a status get no stream at all, so their answer must be empty, and the 401 row
        // would fail if asking did not clear the text left by the cut one.
        bool keepsText;
    };
    const Case cases[] = {
        {"chat_error half way", ChatService::AnswerFailure::chatError,
         QString::fromUtf8(ChatService::chatErrorSentence), true},
        {"cut connection", ChatService::AnswerFailure::cut, QStringLiteral("Can't reach Velto. Check your connection."),
         true},
        {"401", ChatService::AnswerFailure::unauthorized,
         QStringLiteral("Your session has ended. Sign in to Velto again."), false},
        {"403", ChatService::AnswerFailure::forbidden,
         QStringLiteral("Velto Spotter isn't turned on for this account."), false},
        {"404 without body", ChatService::AnswerFailure::notDeployed,
         QStringLiteral("Velto Spotter needs a newer Velto server. Try again after the next update."), false},
        {"500 with a message", ChatService::AnswerFailure::serverMessage,
         QStringLiteral("Velto could not answer. Try again."), false},
    };
    sources->window = SpotterScreen::Read{QStringLiteral("Browser"), QStringLiteral("Pricing")};
    sources->heard = {storedTurn("other-1", Turn::Who::other, "Any discount?")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chat->failNextAnswer(c.failure);
        ASSERT_TRUE(asked(QStringLiteral("How do I answer?")));
        // The sentence comes from the server for "chat_error" and from the store for a cut
        // connection and for the statuses it knows.
        EXPECT_EQ(store.phase(), Phase::failed(c.sentence));
        EXPECT_EQ(!store.answer().isEmpty(), c.keepsText);
        // Nothing after a "chat_error" is read.
        EXPECT_FALSE(store.answer().contains(QStringLiteral("after the error")));
        // What was asked with survives the failure.
        EXPECT_EQ(store.question(), QStringLiteral("How do I answer?"));
        EXPECT_TRUE(store.usedScreen());
        EXPECT_TRUE(store.usedMeeting());
        EXPECT_EQ(store.screenApp(), QStringLiteral("Browser"));
    }
}

TEST_F(SpotterStoreTest, AnAnswerOfOnlyWhiteSpaceFailsAndKeepsWhatCame)
{
    // In an event stream one space after the colon is dropped, and several data lines of one event
    // are joined by a line break. So the first event carries " " and the second, with two empty
    // lines, carries "\n", together " \n".
    server.once("POST", QStringLiteral("/v1/chat"),
                Standin::Reply::eventStream(
                    {{"event: delta\ndata:  \n\n", 2}, {"event: delta\ndata: \ndata: \n\n", 2}}));
    // Mock interview reads no screen, which leaves the server's reply as the only thing this test
    // depends on.
    modes.setSelectedID(QStringLiteral("mock-interview"));
    ASSERT_TRUE(asked(QStringLiteral("Ready?")));
    // A stream that ended properly still fails when its text is blank, with the sentence used for
    // errors that bring none of their own.
    EXPECT_EQ(store.phase(), Phase::failed(QStringLiteral("Velto could not answer. Try again.")));
    EXPECT_EQ(store.answer(), QStringLiteral(" \n"));
}

// Feeds events straight into apply(), with no server and no question asked, so each row starts at
// idle and shows only what the events do. Text is appended, a tool call counts only until the
// first text has come, and an event with an unknown name changes nothing.
TEST(SpotterStoreEvents, EventsFoldIntoTheAnswerAndThePhase)
{
    struct Case {
        const char *name;
        QList<ServerEvent> events;
        Phase phase;
        QString answer;
    };
    const ServerEvent tool{QStringLiteral("tool_call"), QStringLiteral("{}")};
    const auto delta = [](const char *text) { return ServerEvent{QStringLiteral("delta"), QString::fromUtf8(text)}; };
    const Case cases[] = {
        {"a tool call before any text", {tool}, Phase::checkingNotes(), {}},
        {"text after the tool call",
         {tool, delta("Say "), delta("yes.")},
         Phase::writing(),
         QStringLiteral("Say yes.")},
        {"a tool call after text", {delta("Say"), tool}, Phase::writing(), QStringLiteral("Say")},
        {"an error with its sentence",
         {delta("Sa"), {QStringLiteral("chat_error"), QStringLiteral("Too long.")}},
         Phase::failed(QStringLiteral("Too long.")),
         QStringLiteral("Sa")},
        {"an error without one",
         {{QStringLiteral("chat_error"), {}}},
         Phase::failed(QStringLiteral("Velto could not answer. Try again.")),
         {}},
        {"other names",
         {{QStringLiteral("sources"), QStringLiteral("[]")}, {QStringLiteral("message"), QStringLiteral("x")}},
         Phase::idle(),
         {}},
    };
    Platform::UserDefaults defaults;
    SpotterModeStore modes(&defaults);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, because apply() builds on the answer and the phase already
        // there.
        SpotterStore store(APIClient(), &modes);
        for (const ServerEvent &e : c.events)
            store.apply(e);
        EXPECT_EQ(store.phase(), c.phase);
        EXPECT_EQ(store.answer(), c.answer);
    }
}

TEST_F(SpotterStoreTest, StoppingOrANewChatDuringTheScreenReadSendsNothing)
{
    // Both rounds use the same store. They differ in what is left of the question: stop() keeps it
    // on show, newChat() clears it.
    for (const bool newChat : {false, true}) {
        SCOPED_TRACE(newChat ? "new chat" : "stop");
        // Drops the "Next" of the round before, so that the count of one below holds for this
        // round alone.
        server.clearRequests();
        sources->window = SpotterScreen::Read{QStringLiteral("Chat"), QStringLiteral("Private words")};
        // Holds the read open, so the store is still reading the screen when ask() returns and the
        // stop falls before anything is sent.
        sources->held = true;
        store.setInput(QStringLiteral("Summarise this"));
        store.ask();
        ASSERT_EQ(store.phase(), Phase::readingScreen());
        newChat ? store.newChat() : store.stop();
        EXPECT_EQ(store.phase(), Phase::idle());
        EXPECT_EQ(store.question(), newChat ? QString() : QStringLiteral("Summarise this"));
        // Lets the stopped read finish with "Private words". A store that went on from here would
        // send them.
        emit sources->gate.opened();

        // A later question goes out alone: the stopped one never did.
        sources->held = false;
        // This mode reads no screen, so the window, which is still scripted, can't get into "Next"
        // by a read of its own. The general mode is set again afterwards because the next round
        // needs a screen read to stop.
        modes.setSelectedID(QStringLiteral("mock-interview"));
        ASSERT_TRUE(asked(QStringLiteral("Next")));
        modes.setSelectedID(QStringLiteral("general"));
        ASSERT_EQ(sent().size(), 1);
        EXPECT_EQ(sent()[0].value("message").toString(), QStringLiteral("Next"));
        EXPECT_FALSE(store.usedScreen());
        EXPECT_EQ(store.phase(), Phase::done());
    }
}

TEST_F(SpotterStoreTest, StopKeepsWhatCameAndANewAskReplacesTheRunningOne)
{
    // Slows the answer down so that stop() and the next question arrive while text is still
    // coming.
    chat->chunkMs = 30;
    modes.setSelectedID(QStringLiteral("mock-interview"));

    // Stopped while thinking: idle, the question kept.
    store.setInput(QStringLiteral("First"));
    store.ask();
    // Without a screen to read, the store is already thinking when ask() returns; no waiting is
    // needed.
    EXPECT_EQ(store.phase(), Phase::thinking());
    store.stop();
    EXPECT_EQ(store.phase(), Phase::idle());
    EXPECT_EQ(store.question(), QStringLiteral("First"));

    // Stopped while writing: done with the text so far, and nothing more comes.
    store.setInput(QStringLiteral("Second"));
    store.ask();
    ASSERT_TRUE(waitUntil([&] { return store.phase() == Phase::writing(); }));
    store.stop();
    EXPECT_EQ(store.phase(), Phase::done());
    const QString partial = store.answer();
    // The full answer would go on with "interview mode:", so this accepts the text wherever it was
    // cut after its first words.
    EXPECT_TRUE(partial.startsWith(QStringLiteral("In Mock")));

    // A new question cancels the running one; only its own answer shows.
    store.setInput(QStringLiteral("Third"));
    store.ask();
    ASSERT_TRUE(waitUntil([&] { return store.phase() == Phase::writing(); }));
    // Speeds up the rest while "Third" is still writing. The next ask() has to cancel that answer
    // by itself, as nothing calls stop() here.
    chat->chunkMs = 2;
    ASSERT_TRUE(asked(QStringLiteral("Fourth")));
    EXPECT_EQ(store.phase(), Phase::done());
    EXPECT_EQ(store.question(), QStringLiteral("Fourth"));
    // Compared as a whole, so a single piece of the answer to "Third" mixed into it would show.
    EXPECT_EQ(store.answer(),
              QStringLiteral("In Mock interview mode: Fourth I read nothing on your screen. I heard nothing."));

    // Stopping an exchange that ended changes nothing.
    phases.clear();
    store.stop();
    EXPECT_EQ(store.phase(), Phase::done());
    // An empty list means that no signal was sent at all, not even one repeating the same phase.
    EXPECT_TRUE(phases.isEmpty());
}

TEST_F(SpotterStoreTest, TurnsSentBeforeAreMarkedAndANewChatSetsEveryHeardTurnAside)
{
    modes.setSelectedID(QStringLiteral("mock-interview"));
    sources->heard = {storedTurn("you-1", Turn::Who::you, "We ship Friday."),
                      storedTurn("other-1", Turn::Who::other, "Which Friday?")};

    // The first question of a chat marks nothing.
    ASSERT_TRUE(asked(QStringLiteral("One")));
    // The conversation closes the context, so comparing the end also shows that nothing follows
    // the last turn.
    EXPECT_TRUE(lastContext().endsWith(QStringLiteral("Conversation:\nMe: We ship Friday.\nThem: Which Friday?")))
        << lastContext().toStdString();
    // Turns are marked as seen by being sent with a question, not by being heard.
    EXPECT_EQ(store.seen(), (QSet<QString>{"you-1", "other-1"}));

    // Asked again with nothing new: still no marker.
    ASSERT_TRUE(asked(QStringLiteral("Two")));
    // The marker needs a new turn to stand in front of. Both turns are seen by now, so they are
    // sent again as before.
    EXPECT_FALSE(lastContext().contains(kMarker));

    // A turn heard since, even a blank one, is seen once sent.
    sources->heard << storedTurn("me-2", Turn::Who::mine, "  ")
                   << storedTurn("other-2", Turn::Who::other, "The\nfirst one?");
    ASSERT_TRUE(asked(QStringLiteral("Three")));
    // The blank turn writes no line, and the line break inside "The\nfirst one?" becomes a space,
    // so that each turn stays on one line. Of the two new turns just one therefore follows the
    // marker.
    EXPECT_TRUE(lastContext().endsWith(QStringLiteral("Me: We ship Friday.\nThem: Which Friday?\n") + kMarker
                                       + QStringLiteral("\nThem: The first one?")))
        << lastContext().toStdString();
    EXPECT_TRUE(store.seen().contains(QStringLiteral("me-2")));

    // A new chat sets every turn heard so far aside, for good.
    store.newChat();
    // Takes in the blank turn too: all four ids move here and seen() starts empty for the new
    // chat.
    EXPECT_EQ(store.forgotten(), (QSet<QString>{"you-1", "other-1", "me-2", "other-2"}));
    EXPECT_TRUE(store.seen().isEmpty());
    EXPECT_TRUE(store.turns().isEmpty());
    EXPECT_FALSE(store.usedMeeting());
    ASSERT_TRUE(asked(QStringLiteral("Four")));
    // The sources still hand over the four old turns; the store leaves them out by their ids.
    EXPECT_FALSE(lastContext().contains(QStringLiteral("Conversation:")));
    EXPECT_FALSE(store.usedMeeting());

    sources->heard << storedTurn("other-3", Turn::Who::other, "Deal.");
    ASSERT_TRUE(asked(QStringLiteral("Five")));
    EXPECT_TRUE(lastContext().endsWith(QStringLiteral("Conversation:\nThem: Deal.")));
    EXPECT_TRUE(store.usedMeeting());
    // Five turns are heard and four are set aside, which leaves one.
    EXPECT_EQ(store.turns().size(), 1);

    // Listening anew empties both; every turn counts again.
    store.setForgotten({});
    store.setSeen({});
    EXPECT_EQ(store.turns().size(), 5);

    // Only blank turns still count as heard.
    sources->heard = {storedTurn("me-9", Turn::Who::mine, " ")};
    ASSERT_TRUE(asked(QStringLiteral("Six")));
    // usedMeeting() goes by the turns and not by their text: one blank turn is enough, though it
    // gives the question no conversation to send.
    EXPECT_TRUE(store.usedMeeting());
    EXPECT_FALSE(lastContext().contains(QStringLiteral("Conversation:")));
}

#include "SpotterStoreTest.moc"
