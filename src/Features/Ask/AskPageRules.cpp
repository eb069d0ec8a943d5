/*
 * Turns a conversation, its followed turn, or a cited source into the words, numbers and maps the
 * views show. The functions keep no state and send nothing; apart from the two recipe functions,
 * which also read AskRecipe::all(), they work from their arguments. The turn that followed() picks
 * is what evidenceCount() and pendingActions() take. For the column, columnContent() gives the key
 * that columnPlaceholder() looks up, and momentLook() gets its time from moment().
 */
#include "Features/Ask/AskPageRules.h"

#include "Features/Ask/AskViews.h"
#include "Models/NoteDetail.h"

#include <algorithm>

namespace Velto::AskPageRules {

namespace {
// An optional that holds an empty string counts as absent, so the fallbacks below also cover a
// blank title. Spaces count as text, since nothing is trimmed.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}
} // namespace

QString title(const AskConversation &conversation)
{
    if (present(conversation.title))
        return *conversation.title;
    if (present(conversation.noteTitle))
        return *conversation.noteTitle;
    return QStringLiteral("New chat");
}

int evidenceCount(const std::optional<AskTurn> &followed)
{
    return followed ? int(followed->sources.size() + followed->links.size()) : 0;
}

std::optional<AskTurn> followed(const AskConversation &conversation, const std::optional<QUuid> &pinned)
{
    // A pin whose turn has left the conversation is no error: the loop finds nothing and the last
    // turn is followed instead.
    if (pinned)
        for (const AskTurn &turn : conversation.turns)
            if (turn.id == *pinned)
                return turn;
    if (conversation.turns.isEmpty())
        return std::nullopt;
    return conversation.turns.last();
}

int pendingActions(const std::optional<AskTurn> &followed)
{
    if (!followed)
        return 0;
    return int(std::count_if(followed->actions.begin(), followed->actions.end(),
                             [](const AskAction &a) { return a.status == AskAction::Status::pending; }));
}

QString lead(const AskConversation &conversation)
{
    // The order matters: a conversation being opened has no turns yet, so testing for turns first
    // would show the empty state during a load and after a failed one.
    if (conversation.loading)
        return QStringLiteral("loading");
    if (conversation.loadError)
        return QStringLiteral("error");
    if (conversation.turns.isEmpty())
        return QStringLiteral("empty");
    return {};
}

QVariant emptyNoteTitle(const AskConversation &conversation)
{
    // A null pointer value reaches QML as null, where an invalid QVariant would arrive as
    // undefined.
    if (!conversation.noteID)
        return QVariant::fromValue(nullptr);
    return present(conversation.noteTitle) ? *conversation.noteTitle : QStringLiteral("Ask this note");
}

QString placeholder(const AskConversation &conversation, const QList<AskUpload> &pending)
{
    // An upload counts once it is ready, before any question has carried it into the
    // conversation's files. Files win over the note, and the note over a follow-up.
    const bool ready = std::any_of(pending.begin(), pending.end(),
                                   [](const AskUpload &u) { return u.state.kind == AskUpload::State::Kind::ready; });
    if (ready || !conversation.files.isEmpty())
        return QStringLiteral("Ask anything about your files or your notes");
    if (conversation.noteID)
        return QStringLiteral("Ask anything about this note");
    if (!conversation.turns.isEmpty())
        return QStringLiteral("Ask a follow-up");
    return QStringLiteral("Ask anything about your notes");
}

QString fileLine(const QList<AskFile> &files)
{
    if (files.isEmpty())
        return {};
    if (files.size() == 1)
        return QStringLiteral("Reading ") + files.first().name;
    return QStringLiteral("Reading %1 files in this conversation").arg(files.size());
}

QString fileTip(const QList<AskFile> &files)
{
    QStringList names;
    for (const AskFile &f : files)
        names << f.name;
    return names.join(u'\n');
}

QString footer(const AskConversation &conversation)
{
    return conversation.noteID ? QStringLiteral("Answers come only from this note. Replies can be imperfect.")
                               : QStringLiteral("Velto answers only from your notes. Every claim links to the note "
                                                "it came from.");
}

QVariantList starters(const QList<AskStarter> &starters)
{
    QVariantList out;
    for (const AskStarter &s : starters)
        out << QVariantMap{{QStringLiteral("symbol"), s.symbol},
                           {QStringLiteral("label"), s.label},
                           {QStringLiteral("prompt"), s.prompt}};
    return out;
}

QList<AskRecipe> recipes(bool open)
{
    const QList<AskRecipe> &all = AskRecipe::all();
    // The bound keeps first() within the list when there are fewer recipes than the collapsed
    // count.
    return open ? all : all.first(std::min<qsizetype>(all.size(), recipesCollapsed));
}

QString recipesToggle(bool open)
{
    // The number is how many recipes stay hidden: nine recipes with four shown give "More (5)".
    return open ? QStringLiteral("Show less")
                : QStringLiteral("More (%1)").arg(AskRecipe::all().size() - recipesCollapsed);
}

bool recipesShown(const AskConversation &conversation, bool asking)
{
    return conversation.noteID && !asking && !conversation.loading;
}

bool pinned(double contentHeight, double contentY, double visibleHeight)
{
    // With 2000 of content and 600 visible, a position of 1350 leaves 50 below and is pinned,
    // while 1300 leaves 100 and is not. Content shorter than the view gives a negative rest and
    // counts as pinned.
    return contentHeight - (contentY + visibleHeight) < pinSlack;
}

// ---- a note's column ----

QString columnContent(NoteStatus status)
{
    switch (status) {
    case NoteStatus::ready: return QStringLiteral("chat");
    case NoteStatus::failed: return QStringLiteral("failed");
    default: return QStringLiteral("processing");
    }
}

QVariantMap columnPlaceholder(const QString &content)
{
    if (content == QStringLiteral("processing"))
        return {{QStringLiteral("symbol"), QStringLiteral("sparkles")},
                {QStringLiteral("title"), QStringLiteral("Still processing this meeting")},
                {QStringLiteral("line"), QStringLiteral("Ask Velto opens as soon as the transcript is ready. This "
                                                        "usually takes a couple of minutes.")}};
    if (content == QStringLiteral("failed"))
        return {{QStringLiteral("symbol"), QStringLiteral("sparkles")},
                {QStringLiteral("title"), QStringLiteral("This note didn't finish processing")},
                {QStringLiteral("line"), QStringLiteral("Ask Velto needs a transcript to answer from. Once the note "
                                                        "is ready, this panel comes back on its own.")}};
    return {};
}

std::optional<qint64> moment(const AskSource &source)
{
    // The test is for presence, not for a value above zero, so a start of 0 ms is used and does
    // not fall through to atMs.
    return source.startMs ? source.startMs : source.atMs;
}

QVariantMap momentLook(const AskSource &source, const QString &noteId)
{
    const bool here = source.noteId == noteId;
    const std::optional<qint64> at = moment(source);
    QString clock;
    // A source of this note without a time says "This note"; one of another note without a time
    // leaves the clock empty, and its title names it.
    if (at)
        clock = clockFromMs(*at);
    else if (here)
        clock = QStringLiteral("This note");
    QString tooltip;
    if (source.snippet)
        tooltip = QStringLiteral("\"") + *source.snippet + QStringLiteral("\"");
    else
        tooltip = here ? QStringLiteral("Play from here") : QStringLiteral("Open the note at this moment");
    // A missing moment becomes -1, which no view should seek to; hasMoment tells it apart from a
    // real moment at 0.
    return {{QStringLiteral("index"), source.index ? QString::number(*source.index) : QString()},
            {QStringLiteral("title"),
             here ? QString() : (present(source.title) ? *source.title : QStringLiteral("A note"))},
            {QStringLiteral("clock"), clock},
            {QStringLiteral("tooltip"), tooltip},
            {QStringLiteral("noteId"), source.noteId},
            {QStringLiteral("moment"), at ? double(*at) : -1.0},
            {QStringLiteral("hasMoment"), at.has_value()},
            {QStringLiteral("here"), here}};
}

bool momentPlaying(const QString &playerNote, bool playing, qint64 positionMs, const QString &noteId,
                   std::optional<qint64> moment)
{
    if (!moment || !playing || playerNote.isEmpty() || playerNote != noteId)
        return false;
    // The range is half open: for a moment at 60,000 ms, positions 59,500 to 79,999 count and
    // 80,000 does not.
    return *moment - 500 <= positionMs && positionMs < *moment + 20'000;
}

QVariantMap taskLook(const AskTask &task)
{
    // Any status other than "done" reads as open.
    const bool done = task.status == QStringLiteral("done");
    QStringList meta;
    if (present(task.assignee))
        meta << *task.assignee;
    if (present(task.dueHint))
        meta << *task.dueHint;
    return {{QStringLiteral("text"), task.text},
            {QStringLiteral("done"), done},
            {QStringLiteral("tip"), done ? QStringLiteral("Mark open") : QStringLiteral("Mark done")},
            {QStringLiteral("meta"), meta.join(QStringLiteral(" \u00b7 "))}};
}

} // namespace Velto::AskPageRules
