/*
 * Builds a chat's turns in two ways: live, by folding the events of an answer stream into the last
 * turn, and later, from a saved thread. In the live case apply takes the events in the order they
 * arrive and finish closes the turn; from walks the saved messages once. Both ways pass sources
 * through merge, so a note is listed once and numbered sources lead in either case. Except for a
 * thread event, an event needs a turn in the list already, since apply does not create one.
 */
#include "Features/Ask/AskConversation.h"

#include "Core/Json/JsonDecode.h"

#include <algorithm>

namespace Velto {

namespace {

// The frame an event carries, or nullopt when its data does not decode.
template <typename T>
std::optional<T> frame(const QString &data)
{
    // Bad data becomes nullopt here so that apply can skip one event and go on with the stream.
    // Exceptions other than DecodingError still pass through.
    try {
        return Json::decode<T>(data.toUtf8());
    } catch (const Json::DecodingError &) {
        return std::nullopt;
    }
}

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QString AskStep::line() const
{
    if (detail && !detail->isEmpty())
        return label + u' ' + QChar(0x201C) + *detail + QChar(0x201D);
    return label;
}

QSet<qint64> AskTurn::citedIndexes() const
{
    QSet<qint64> out;
    for (const AskSource &source : sources)
        if (source.index)
            out.insert(*source.index);
    return out;
}

QList<AskSource> AskTurn::cited() const
{
    QList<AskSource> out;
    for (const AskSource &source : sources)
        if (source.index)
            out << source;
    return out;
}

AskTurn *AskConversation::turn(const QUuid &id)
{
    // The pointer reaches into turns, so it holds only until that list next changes.
    for (AskTurn &t : turns)
        if (t.id == id)
            return &t;
    return nullptr;
}

const AskTurn *AskConversation::turn(const QUuid &id) const
{
    // The cast just shares the search above; the result goes back out as a pointer to const.
    return const_cast<AskConversation *>(this)->turn(id);
}

void AskConversation::apply(const ServerEvent &event)
{
    const QString &name = event.name;
    if (name == u"thread") {
        const auto f = frame<AskThreadFrame>(event.data);
        if (!f)
            return;
        // The thread's id is taken from each frame, while the title and the note fields are filled
        // only when still unset, so what the conversation already has wins.
        threadID = f->id;
        if (!title)
            title = f->title;
        if (!noteID)
            noteID = f->noteId;
        if (!noteTitle)
            noteTitle = f->noteTitle;
        return;
    }
    // All the events below write to the last turn, and last() must not be called on an empty list.
    if (turns.isEmpty())
        return;
    AskTurn &t = turns.last();
    if (name == u"delta") {
        // Text after a tool step must begin a new Markdown paragraph: "A" gets two line breaks,
        // "A" with one break gets one more, and with two it gets none. The flag is cleared first
        // so the deltas that follow join on directly.
        if (t.resumesAfterTool) {
            t.resumesAfterTool = false;
            if (!t.text.endsWith(QLatin1String("\n\n")))
                t.text += t.text.endsWith(u'\n') ? QStringLiteral("\n") : QStringLiteral("\n\n");
        }
        // A delta carries the text itself, not JSON, so it does not go through frame.
        t.text += event.data;
        t.state = AskTurn::State::writing();
    } else if (name == u"tool_call") {
        const auto f = frame<AskToolFrame>(event.data);
        if (!f)
            return;
        // A step without an id gets a random one. With an empty id, two such steps would look like
        // the same step below and the second would be lost.
        AskStep step{f->id.value_or(freshId()),
                     f->name.value_or(QString()),
                     f->label.value_or(QStringLiteral("Working")),
                     f->detail,
                     std::nullopt,
                     false};
        const bool known =
            std::any_of(t.steps.cbegin(), t.steps.cend(), [&](const AskStep &s) { return s.id == step.id; });
        if (!known)
            t.steps << step;
        // Once there is text, the state stays as it is and just the paragraph break is noted;
        // before any text, the step's line becomes the activity shown.
        if (!t.text.isEmpty())
            t.resumesAfterTool = true;
        else
            t.state = AskTurn::State::reading(step.line());
    } else if (name == u"tool_result") {
        const auto f = frame<AskToolResultFrame>(event.data);
        if (!f)
            return;
        for (AskStep &step : t.steps) {
            if (step.id == f->id) {
                step.done = true;
                step.summary = f->summary;
                break;
            }
        }
    } else if (name == u"sources") {
        const auto received = frame<QList<AskSource>>(event.data);
        if (received)
            t.sources = merge(t.sources, *received);
    } else if (name == u"links") {
        const auto received = frame<QList<AskLink>>(event.data);
        if (!received)
            return;
        // New links are compared with those held before this frame, so a resent link is dropped
        // while two alike within one frame both stay. The end is worked out anew for each link
        // because appending can move the list's storage.
        const qsizetype before = t.links.size();
        for (const AskLink &link : *received) {
            const auto end = t.links.cbegin() + before;
            if (std::none_of(t.links.cbegin(), end,
                             [&](const AskLink &l) { return l.kind == link.kind && l.id == link.id; }))
                t.links << link;
        }
    } else if (name == u"card") {
        const auto card = frame<AskCard>(event.data);
        if (!card || card->type != u"tasks" || !card->items)
            return;
        // The same rule as for links, with note id and item index as a task's identity. A task
        // already held is not updated by a later card.
        const qsizetype before = t.tasks.size();
        for (const AskTask &task : *card->items) {
            const auto end = t.tasks.cbegin() + before;
            if (std::none_of(t.tasks.cbegin(), end, [&](const AskTask &k) {
                    return k.noteId == task.noteId && k.actionItemIndex == task.actionItemIndex;
                }))
                t.tasks << task;
        }
    } else if (name == u"action_proposed") {
        const auto f = frame<AskActionFrame>(event.data);
        if (!f)
            return;
        // The first proposal with an id stays, so a repeat does not put an action's status back to
        // pending.
        if (std::any_of(t.actions.cbegin(), t.actions.cend(), [&](const AskAction &a) { return a.id == f->id; }))
            return;
        AskAction action;
        action.id = f->id;
        action.kind = f->kind;
        action.title = f->title;
        action.summary = f->summary;
        if (f->payload)
            action.payload = *f->payload;
        t.actions << action;
    } else if (name == u"chat_error") {
        t.state = AskTurn::State::failed(event.data.isEmpty() ? AskTexts::couldNotAnswer() : event.data);
    }
}

void AskConversation::finish(const AskTurn::State &state, const QDateTime &now)
{
    // A turn that has already ended keeps its state: after a chat_error, a finish with done leaves
    // the error sentence in place.
    if (turns.isEmpty() || !turns.last().inProgress())
        return;
    AskTurn &t = turns.last();
    // Sources, links or steps alone do not count as an answer.
    if (state.kind == AskTurn::State::Kind::done && t.text.isEmpty() && t.tasks.isEmpty() && t.actions.isEmpty())
        t.state = AskTurn::State::failed(AskTexts::couldNotAnswer());
    else
        t.state = state;
    t.answeredAt = now;
}

QList<AskSource> AskConversation::merge(const QList<AskSource> &old, const QList<AskSource> &received)
{
    QList<AskSource> kept;
    QHash<QString, qsizetype> at; // note id -> position in kept
    // With A unnumbered and B as 1 held, receiving A as 2 and B as 5 gives A as 2 in its old
    // position and B still as 1; the sort then puts B first.
    const auto take = [&](const AskSource &source) {
        const auto it = at.constFind(source.noteId);
        if (it == at.cend()) {
            at.insert(source.noteId, kept.size());
            kept << source;
        } else if (!kept[*it].index && source.index) {
            kept[*it] = source;
        }
    };
    for (const AskSource &s : old)
        take(s);
    for (const AskSource &s : received)
        take(s);
    // Two unnumbered sources compare as equal, which the sort's ordering rules require and which
    // keeps them in order of arrival.
    std::stable_sort(kept.begin(), kept.end(), [](const AskSource &a, const AskSource &b) {
        if (!a.index)
            return false;
        if (!b.index)
            return true;
        return *a.index < *b.index;
    });
    return kept;
}

AskConversation AskConversation::from(const ChatThreadDetail &detail, const QDateTime &now)
{
    AskConversation c;
    c.threadID = detail.id;
    c.title = detail.title;
    c.noteID = detail.noteId;
    c.noteTitle = detail.noteTitle;
    for (const ChatMessage &message : detail.messages) {
        if (message.role == u"user") {
            AskTurn t;
            t.question = message.content;
            t.askedAt = message.date(now);
            // This failure stands until an answer is found, so a question without one still shows
            // a sentence.
            t.state = AskTurn::State::failed(AskTexts::noSavedAnswer());
            c.turns << t;
            continue;
        }
        // answeredAt marks a question as taken: further answers to it are skipped, as is an answer
        // before the first question.
        if (c.turns.isEmpty() || c.turns.last().answeredAt)
            continue;
        AskTurn &t = c.turns.last();
        // The saved text "(no answer)" counts as empty, so without tasks the turn ends as failed
        // below.
        t.text = message.content == u"(no answer)" ? QString() : message.content;
        t.sources = merge({}, message.sources.value_or(QList<AskSource>()));
        for (const AskCard &card : message.cards.value_or(QList<AskCard>()))
            if (card.type == u"tasks" && card.items)
                t.tasks << *card.items;
        t.answeredAt = message.date(now);
        t.state = t.text.isEmpty() && t.tasks.isEmpty() ? AskTurn::State::failed(AskTexts::couldNotAnswerThis())
                                                        : AskTurn::State::done();
    }
    for (const AskAttachment &a : detail.attachments.value_or(QList<AskAttachment>()))
        if (a.status == u"ready")
            c.files << AskFile{a.id, a.filename, a.sizeBytes};
    return c;
}

} // namespace Velto
