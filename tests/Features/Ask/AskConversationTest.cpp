/*
 * Checks how a streamed answer is built up and closed, and how a saved one is restored. Most tests
 * start from a conversation with one blank turn, feed it named server events through apply(), and
 * then read the last turn's text, state, steps, links, tasks, actions and sources. finish() comes
 * after the events and settles a turn that is still in progress; a turn that has already failed
 * keeps its own error. Saved threads take another path: from() pairs stored messages into turns
 * directly, with a clock value for missing times. Event data is raw JSON text except for delta and
 * chat_error, whose data is the text itself.
 */
#include "Features/Ask/AskConversation.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

using namespace Velto;
using State = AskTurn::State;

namespace {

ServerEvent ev(const char *name, const char *data)
{
    return {QString::fromUtf8(name), QString::fromUtf8(data)};
}

// Events act on the last turn, so one must exist first. A default turn is in progress and in the
// reading state, as the unchanged cases below rely on.
AskConversation asked()
{
    AskConversation c;
    c.turns << AskTurn{};
    return c;
}

AskSource source(const char *note, std::optional<qint64> index)
{
    AskSource s;
    s.noteId = QString::fromUtf8(note);
    s.index = index;
    return s;
}

// Writes sources as note and number, such as "A1 B-", with "-" for no number, so one string
// compares both order and numbering.
QString order(const QList<AskSource> &sources)
{
    QStringList out;
    for (const AskSource &s : sources)
        out << s.noteId + (s.index ? QString::number(*s.index) : QStringLiteral("-"));
    return out.join(u' ');
}

} // namespace

TEST(AskConversation, EventsFoldIntoTheLastTurn)
{
    struct Case {
        const char *name;
        QList<ServerEvent> events;
        QString text;
        State state;
        // Defaults to 0, so cases without a tool call can leave it out.
        qsizetype steps = 0;
    };
    // The state text of a turn no event has changed yet; the ignored-event cases expect it back.
    const QString reading = QStringLiteral("Reading");
    // Text that follows a tool call is topped up to two newlines: "A" gets two, "A\n" one and
    // "A\n\n" none. A repeated tool id updates the label instead of adding a step. Once there is
    // text, a tool call adds its step but leaves the state at writing. Event names are
    // case-sensitive, so "Delta" is ignored like an unknown name.
    const Case cases[] = {
        {"deltas append as they come",
         {ev("delta", "Hel"), ev("delta", "lo [1"), ev("delta", "]")},
         "Hello [1]",
         State::writing()},
        {"an empty delta still writes", {ev("delta", "")}, "", State::writing()},
        {"a tool before text shows its line",
         {ev("tool_call", R"({"label":"Searching","detail":"Q3"})")},
         "",
         State::reading(QStringLiteral("Searching \u201CQ3\u201D")),
         1},
        {"a tool of {} is Working", {ev("tool_call", "{}")}, "", State::reading(QStringLiteral("Working")), 1},
        {"an empty detail is left out",
         {ev("tool_call", R"({"label":"L","detail":""})")},
         "",
         State::reading(QStringLiteral("L")),
         1},
        {"the same tool id twice is one step",
         {ev("tool_call", R"({"id":"t"})"), ev("tool_call", R"({"id":"t","label":"Again"})")},
         "",
         State::reading(QStringLiteral("Again")),
         1},
        {"text after a tool is a new paragraph",
         {ev("delta", "A"), ev("tool_call", "{}"), ev("delta", "B")},
         "A\n\nB",
         State::writing(),
         1},
        {"one newline gets one more",
         {ev("delta", "A\n"), ev("tool_call", "{}"), ev("delta", "B")},
         "A\n\nB",
         State::writing(),
         1},
        {"two newlines get none",
         {ev("delta", "A\n\n"), ev("tool_call", "{}"), ev("delta", "B")},
         "A\n\nB",
         State::writing(),
         1},
        {"a tool after text keeps writing", {ev("delta", "A"), ev("tool_call", "{}")}, "A", State::writing(), 1},
        {"chat_error keeps the text",
         {ev("delta", "A"), ev("chat_error", "Too long.")},
         "A",
         State::failed(QStringLiteral("Too long."))},
        {"an empty chat_error has the sentence", {ev("chat_error", "")}, "", State::failed(AskTexts::couldNotAnswer())},
        {"a bad frame changes nothing",
         {ev("tool_call", "{"), ev("tool_result", "{}"), ev("thread", "[]")},
         "",
         State::reading(reading)},
        {"an unknown name is ignored", {ev("progress", "x"), ev("Delta", "x")}, "", State::reading(reading)},
    };
    for (const Case &c : cases) {
        AskConversation conversation = asked();
        for (const ServerEvent &e : c.events)
            conversation.apply(e);
        const AskTurn &t = conversation.turns.last();
        EXPECT_EQ(t.text, c.text) << c.name;
        EXPECT_EQ(t.state, c.state) << c.name;
        EXPECT_EQ(t.steps.size(), c.steps) << c.name;
    }
}

TEST(AskConversation, StepsFinishByIdAndFreshIdsAreUpperCase)
{
    AskConversation c = asked();
    c.apply(ev("tool_call", "{}"));
    const QString fresh = c.turns.last().steps.first().id;
    // A call without an id is given a UUID without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(fresh.size(), 36);
    EXPECT_EQ(fresh, fresh.toUpper());
    c.apply(ev("tool_call", R"({"id":"t","name":"search_notes"})"));
    // A result for an unknown id must not finish some other step, such as the open first one.
    c.apply(ev("tool_result", R"({"id":"nope","summary":"x"})"));
    c.apply(ev("tool_result", R"({"id":"t","summary":"3 notes"})"));
    const AskStep &done = c.turns.last().steps.at(1);
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.summary, QStringLiteral("3 notes"));
    EXPECT_FALSE(c.turns.last().steps.at(0).done);
    // A second result replaces the first, so a missing summary clears "3 notes".
    c.apply(ev("tool_result", R"({"id":"t"})"));
    // Looked up again instead of through the reference above, since apply() may have moved the
    // step list.
    EXPECT_FALSE(c.turns.last().steps.at(1).summary.has_value());
}

TEST(AskConversation, ThreadTakesTheIdAlwaysAndTheRestOnlyWhenMissing)
{
    AskConversation empty;
    empty.apply(ev("thread", R"({"id":"t1","title":"First","noteId":"n"})"));
    EXPECT_EQ(empty.threadID, QStringLiteral("t1"));
    EXPECT_EQ(empty.title, QStringLiteral("First"));
    EXPECT_EQ(empty.noteID, QStringLiteral("n"));
    // The id is replaced, the title stays because one is already set, and noteTitle is filled in
    // because it was still missing.
    empty.apply(ev("thread", R"({"id":"t2","title":"Second","noteTitle":"NT"})"));
    EXPECT_EQ(empty.threadID, QStringLiteral("t2"));
    EXPECT_EQ(empty.title, QStringLiteral("First"));
    EXPECT_EQ(empty.noteTitle, QStringLiteral("NT"));
    // With no turn to write to, a delta is dropped; it must not create a turn.
    empty.apply(ev("delta", "x"));
    EXPECT_TRUE(empty.turns.isEmpty());
}

TEST(AskConversation, LinksTasksAndActionsKeepTheFirstOfEach)
{
    AskConversation c = asked();
    // Links are told apart by kind and id together, so the same id under gmail and drive makes
    // two.
    c.apply(ev("links", R"([{"kind":"gmail","id":"m1"},{"kind":"drive","id":"m1"}])"));
    c.apply(ev("links", R"([{"kind":"gmail","id":"m1","title":"again"},{"kind":"gmail","id":"m2"}])"));
    // The second entry has no id, and that discards the whole frame: the well-formed m3 is lost
    // too.
    c.apply(ev("links", R"([{"kind":"gmail","id":"m3"},{"kind":"gmail"}])"));
    // Only tasks cards add tasks. If this one were read, its item would take the place of "a",
    // which has the same note and index.
    c.apply(ev("card", R"({"type":"people","items":[{"noteId":"n","actionItemIndex":0,"text":"x"}]})"));
    c.apply(ev(
        "card",
        R"({"type":"tasks","items":[{"noteId":"n","actionItemIndex":0,"text":"a"},{"noteId":"n","actionItemIndex":1,"text":"b"}]})"));
    // Tasks are matched by note id and item index: n/1 is known, so "b2" is dropped, while m/1 is
    // new.
    c.apply(ev(
        "card",
        R"({"type":"tasks","items":[{"noteId":"n","actionItemIndex":1,"text":"b2"},{"noteId":"m","actionItemIndex":1,"text":"c"}]})"));
    c.apply(ev("action_proposed", R"({"id":"a","kind":"gmail_send","title":"Send"})"));
    // Actions are matched by id alone, so a different kind doesn't make this a new one.
    c.apply(ev("action_proposed", R"({"id":"a","kind":"other","title":"Dup"})"));
    const AskTurn &t = c.turns.last();
    ASSERT_EQ(t.links.size(), 3);
    // The repeat carried a title, but the first link is kept as it came and isn't filled in.
    EXPECT_FALSE(t.links[0].title.has_value());
    EXPECT_EQ(t.links[2].id, QStringLiteral("m2"));
    QStringList tasks;
    for (const AskTask &k : t.tasks)
        tasks << k.text;
    EXPECT_EQ(tasks, (QStringList{"a", "b", "c"}));
    ASSERT_EQ(t.actions.size(), 1);
    // A proposal without a payload gets an empty object, not a null value.
    EXPECT_EQ(t.actions[0].payload, JSONValue::object({}));
    EXPECT_EQ(t.actions[0].status, AskAction::Status::pending);
}

TEST(AskConversation, SourcesMergeOnePerNoteNumberedFirst)
{
    struct Case {
        const char *name;
        QList<AskSource> old;
        QList<AskSource> received;
        QString order;
    };
    // In the first case A takes the received 1. B and C both have 2, and B stays ahead because it
    // was there first. A number already held is never replaced by a later one.
    const Case cases[] = {
        {"a number fills in, then sorted",
         {source("A", {}), source("B", 2)},
         {source("A", 1), source("C", 2)},
         "A1 B2 C2"},
        {"the first number wins", {source("A", 3)}, {source("A", 1)}, "A3"},
        {"the first unnumbered wins", {source("A", {})}, {source("A", {})}, "A-"},
        {"unnumbered keep their order, last", {source("X", {}), source("Y", {})}, {source("Z", 1)}, "Z1 X- Y-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(order(AskConversation::merge(c.old, c.received)), c.order) << c.name;

    AskConversation conversation = asked();
    conversation.apply(ev("sources", R"([{"noteId":"A","index":2},{"noteId":"B"}])"));
    // The entry without a noteId discards this frame, so C doesn't appear below.
    conversation.apply(ev("sources", R"([{"noteId":"C","index":1},{"title":"no note"}])"));
    EXPECT_EQ(order(conversation.turns.last().sources), QStringLiteral("A2 B-"));
    EXPECT_EQ(conversation.turns.last().citedIndexes(), QSet<qint64>{2});
}

TEST(AskConversation, FinishClosesOnlyAnAnswerInProgress)
{
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc());
    struct Case {
        const char *name;
        QList<ServerEvent> events;
        State given;
        State result;
    };
    // Text or a tasks card counts as an answer, but sources alone don't, so finishing as done
    // turns into a failure. A chat_error has already ended the turn, so its message wins over
    // whatever finish() is given.
    const Case cases[] = {
        {"text ends done", {ev("delta", "x")}, State::done(), State::done()},
        {"sources alone fail",
         {ev("sources", R"([{"noteId":"A"}])")},
         State::done(),
         State::failed(AskTexts::couldNotAnswer())},
        {"a tasks card alone is an answer",
         {ev("card", R"({"type":"tasks","items":[{"noteId":"n","actionItemIndex":0,"text":"a"}]})")},
         State::done(),
         State::done()},
        {"stopped with nothing stays stopped", {}, State::stopped(), State::stopped()},
        {"a chat_error survives the end",
         {ev("chat_error", "")},
         State::done(),
         State::failed(AskTexts::couldNotAnswer())},
        {"a chat_error survives a failure",
         {ev("chat_error", "E")},
         State::failed(QStringLiteral("X")),
         State::failed(QStringLiteral("E"))},
    };
    for (const Case &c : cases) {
        AskConversation conversation = asked();
        for (const ServerEvent &e : c.events)
            conversation.apply(e);
        // Read before finish(), which ends the turn. The answer time is set only if the turn was
        // still running, so a turn ended by chat_error gets none.
        const bool running = conversation.turns.last().inProgress();
        conversation.finish(c.given, at);
        EXPECT_EQ(conversation.turns.last().state, c.result) << c.name;
        EXPECT_EQ(conversation.turns.last().answeredAt.has_value(), running) << c.name;
    }
    AskConversation none;
    none.finish(State::done(), at);
    EXPECT_TRUE(none.turns.isEmpty());
}

TEST(AskConversation, ASavedConversationKeepsEachQuestionsFirstAnswer)
{
    // The json delimiter is needed because "(no answer)" followed by a quote would end a plain raw
    // string. The cases in order: an answer before any question, a question answered twice, the
    // placeholder alone, the placeholder with a tasks card, and a question with nothing after it.
    const QByteArray json = R"json({"id":"t","title":"T","noteId":"n","messages":[
        {"role":"assistant","content":"orphan"},
        {"role":"user","content":"Q1","createdAt":1000},
        {"role":"assistant","content":"A1 [1]","createdAt":2000,"sources":[{"noteId":"B"},{"noteId":"A","index":1}],
         "cards":[{"type":"tasks","items":[{"noteId":"n","actionItemIndex":0,"text":"a"}]},{"type":"tasks"}]},
        {"role":"assistant","content":"A1 again"},
        {"role":"user","content":"Q2"},
        {"role":"bot","content":"(no answer)"},
        {"role":"user","content":"Q3"},
        {"role":"assistant","content":"(no answer)","cards":[{"type":"tasks","items":[{"noteId":"n","actionItemIndex":1,"text":"b"}]}]},
        {"role":"user","content":"Q4"}],
      "attachments":[{"id":"f1","filename":"a.md","contentType":"text/markdown","sizeBytes":5,"status":"ready"},
                     {"id":"f2","filename":"b.pdf","contentType":"application/pdf","sizeBytes":9,"status":"failed"}]})json";
    // Stands in for a missing createdAt, as Q2 shows below; Q1 keeps its own time, read as
    // milliseconds.
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc());
    const AskConversation c = AskConversation::from(Json::decode<ChatThreadDetail>(json), now);
    EXPECT_EQ(c.threadID, QStringLiteral("t"));
    EXPECT_EQ(c.noteID, QStringLiteral("n"));
    ASSERT_EQ(c.turns.size(), 4);
    EXPECT_EQ(c.turns[0].text, QStringLiteral("A1 [1]"));
    EXPECT_EQ(c.turns[0].state, State::done());
    EXPECT_EQ(order(c.turns[0].sources), QStringLiteral("A1 B-"));
    EXPECT_EQ(c.turns[0].tasks.size(), 1);
    EXPECT_EQ(c.turns[0].askedAt.toMSecsSinceEpoch(), 1000);
    EXPECT_EQ(c.turns[0].answeredAt->toMSecsSinceEpoch(), 2000);
    // The "bot" message still counts as an answer to Q2; otherwise this would be the
    // no-saved-answer text that Q4 gets.
    EXPECT_EQ(c.turns[1].state, State::failed(AskTexts::couldNotAnswerThis()));
    EXPECT_EQ(c.turns[1].askedAt, now);
    // The tasks card makes this a finished answer although its text is only the placeholder, which
    // is dropped and leaves the text empty.
    EXPECT_EQ(c.turns[2].state, State::done());
    EXPECT_TRUE(c.turns[2].text.isEmpty());
    EXPECT_EQ(c.turns[3].state, State::failed(AskTexts::noSavedAnswer()));
    // Only the ready attachment is restored; the failed one is left out.
    ASSERT_EQ(c.files.size(), 1);
    EXPECT_EQ(c.files[0], (AskFile{QStringLiteral("f1"), QStringLiteral("a.md"), 5}));
}
