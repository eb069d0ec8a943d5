/*
 * Holds the wording and the display decisions of the Ask views, as plain values that need no
 * drawing. The first part is fixed text: recipes, starters, greetings and tool symbols. turnLook
 * builds on the small label helpers to flatten one turn into a map, and can share a ClockLabels
 * memo between calls to avoid formatting the same minute twice. The composer part derives from the
 * list of uploads whether a question can leave and how each file's chip reads.
 */
#include "Features/Ask/AskViews.h"

#include "Features/Ask/AskFormat.h"

namespace Velto {

const QList<AskRecipe> &AskRecipe::all()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for callers that hold on to it. Each entry fills label, then prompt, by
    // position.
    static const QList<AskRecipe> recipes{
        {QStringLiteral("Write follow up email"),
         QStringLiteral("Write a follow-up email to the people in this meeting. Start with a one-line thank you, "
                        "summarize the key outcomes in 2 to 4 short bullets, then list the next steps with their "
                        "owners and any dates that were mentioned, and close politely. Keep it concise, warm, and "
                        "ready to send. Return just the email with a subject line.")},
        {QStringLiteral("List my todos"),
         QStringLiteral("List every action item and to-do from this note as a checklist. For each one, include who "
                        "it's assigned to and the due date if it was mentioned. Group them by owner when there's more "
                        "than one person, and put anything unassigned under \"Unassigned\".")},
        {QStringLiteral("Make notes longer"),
         QStringLiteral("Expand these notes into a fuller write-up for someone who missed the meeting. Keep the same "
                        "structure and every fact from the note, but add context and explanation so each point is "
                        "clearly understood. Do not invent anything that isn't supported by the note.")},
        {QStringLiteral("Write TLDR"),
         QStringLiteral("Give me a TL;DR of this note in 3 to 5 short bullet points covering only the most important "
                        "outcomes, decisions, and next steps. Lead with the single most important takeaway.")},
        {QStringLiteral("Draft a Slack update"),
         QStringLiteral("Write a short Slack-style update summarizing this meeting for my team. Keep it casual but "
                        "clear: a one-line headline, a few bullets on what was decided, and the next steps. Under "
                        "100 words.")},
        {QStringLiteral("Extract decisions"),
         QStringLiteral("List every decision made in this meeting. For each, give the decision in one line plus a "
                        "short note on the reasoning or context if it was discussed.")},
        {QStringLiteral("Risks & blockers"),
         QStringLiteral("What risks, blockers, or open concerns came up in this meeting? List each one with why it "
                        "matters and any mitigation or owner that was mentioned.")},
        {QStringLiteral("Meeting minutes"),
         QStringLiteral("Turn this note into formal meeting minutes with these sections: Attendees, Topics discussed, "
                        "Decisions, and Action items (with owners and dates). Use clear headings and bullet points.")},
        {QStringLiteral("Open questions"),
         QStringLiteral("List the open questions and unresolved points raised in this meeting that still need an "
                        "answer, and note who is expected to follow up on each if it was mentioned.")},
    };
    return recipes;
}

namespace AskViews {

const QList<AskStarter> &pageStarters()
{
    // Entries fill AskStarter by position: symbol, label, prompt. All three are strings, so a
    // swapped pair would still compile.
    static const QList<AskStarter> starters{
        {QStringLiteral("scalemass"), QStringLiteral("Catch me up on decisions"),
         QStringLiteral("What did we decide recently?")},
        {QStringLiteral("checklist"), QStringLiteral("My open action items"),
         QStringLiteral("What are my open action items?")},
        {QStringLiteral("calendar"), QStringLiteral("Who I met this week"),
         QStringLiteral("Who did I meet this week and about what?")},
        {QStringLiteral("doc.text"), QStringLiteral("Summarize my latest project"),
         QStringLiteral("Summarize everything about my latest project")},
    };
    return starters;
}

const QList<AskStarter> &noteStarters()
{
    // Same field order as the page starters, but the prompts speak of "this note" and so only make
    // sense with one note at hand.
    static const QList<AskStarter> starters{
        {QStringLiteral("sparkles"), QStringLiteral("TL;DR in three bullets"),
         QStringLiteral("Summarize this note in 3 bullets")},
        {QStringLiteral("scalemass"), QStringLiteral("Decisions made"), QStringLiteral("What decisions were made?")},
        {QStringLiteral("checklist"), QStringLiteral("Follow-up actions"),
         QStringLiteral("List the follow-up actions")},
        {QStringLiteral("doc.text"), QStringLiteral("Open questions"),
         QStringLiteral("What questions were left open?")},
    };
    return starters;
}

QString greeting(const QTime &time)
{
    // Hours from midnight on count as morning. An invalid QTime gives hour -1 and so also reads
    // "Good morning".
    const int hour = time.hour();
    if (hour < 12)
        return QStringLiteral("Good morning");
    if (hour < 18)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

const QStringList &activityLabels()
{
    // The length matters beyond this list: AskActivityTicker stops its loop at the last index, so
    // a label added here also makes it run one step longer.
    static const QStringList labels{QStringLiteral("Searching your notes"), QStringLiteral("Reading what it found"),
                                    QStringLiteral("Connecting the dots"), QStringLiteral("Composing your answer"),
                                    QStringLiteral("Almost there")};
    return labels;
}

QString activityLabel(int tick)
{
    // Tick 7 gives index 4, "Almost there", and a negative tick gives the first label. The list
    // must not be empty, or the upper bound would fall below the lower one.
    return activityLabels().at(std::clamp(tick, 0, int(activityLabels().size()) - 1));
}

QString toolSymbol(const QString &name)
{
    if (name == QLatin1String("get_note"))
        return QStringLiteral("doc.text");
    if (name == QLatin1String("find_notes_by_entity"))
        return QStringLiteral("at");
    if (name == QLatin1String("list_open_tasks"))
        return QStringLiteral("checklist");
    if (name == QLatin1String("list_decisions"))
        return QStringLiteral("scalemass");
    if (name == QLatin1String("search_email") || name == QLatin1String("read_email_thread"))
        return QStringLiteral("envelope");
    if (name == QLatin1String("search_drive") || name == QLatin1String("read_drive_file")
        || name == QLatin1String("read_sheet_range"))
        return QStringLiteral("folder");
    // A tool name not listed above still gets a symbol, so a new tool shows up as a plain search
    // until it is given its own case.
    return QStringLiteral("magnifyingglass");
}

QString receiptHeader(int steps)
{
    // Only exactly 1 takes the singular, so 0 reads "0 steps".
    return QStringLiteral("Looked through your notes \u00b7 ") + QString::number(steps)
           + (steps == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"));
}

QString sourcesLabel(int count)
{
    return count == 1 ? QStringLiteral("1 source") : QString::number(count) + QStringLiteral(" sources");
}

QString avatarInitials(const QString &initials)
{
    return initials.isEmpty() ? QStringLiteral("Y") : initials;
}

namespace {

QString stateName(AskTurn::State::Kind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // newly added kind. The empty return below covers a value outside the enumerators.
    switch (kind) {
    case AskTurn::State::Kind::reading: return QStringLiteral("reading");
    case AskTurn::State::Kind::writing: return QStringLiteral("writing");
    case AskTurn::State::Kind::done: return QStringLiteral("done");
    case AskTurn::State::Kind::stopped: return QStringLiteral("stopped");
    case AskTurn::State::Kind::failed: return QStringLiteral("failed");
    }
    return {};
}

QString timeOf(const QDateTime &at, const DateLabels::Context &context, ClockLabels *clocks)
{
    // An invalid time gives an empty text here, before it can be turned into a memo key.
    if (!at.isValid())
        return {};
    return clocks ? clocks->label(at, context) : DateLabels::clockLabel(at, context);
}

} // namespace

QString ClockLabels::label(const QDateTime &at, const DateLabels::Context &context)
{
    // Whole minutes are enough because seconds 65 and 110 both divide to 1 and share a label. The
    // zone and locale are part of the key since the same instant reads differently under each.
    // Anything else the label comes to depend on must join the key, or an outdated text would be
    // returned.
    const QString key = QString::number(at.toSecsSinceEpoch() / 60) + u' ' + QString::fromUtf8(context.zone.id()) + u' '
                        + context.locale.name();
    auto found = m_labels.constFind(key);
    // Entries are added but not dropped, so the memo grows by one for each new combination of
    // minute, zone and locale during its owner's life.
    if (found == m_labels.constEnd())
        found = m_labels.insert(key, DateLabels::clockLabel(at, context));
    return *found;
}

// Each key is set whatever the state, with an empty text or false where it does not apply, so a
// view reading the map does not meet a missing key. A key added here should keep to that rule
// rather than be set inside a branch.
QVariantMap turnLook(const AskTurn &turn, bool isLast, bool showsSources, const QString &initials,
                     const DateLabels::Context &context, ClockLabels *clocks)
{
    using Kind = AskTurn::State::Kind;
    const Kind kind = turn.state.kind;
    // Decides the spinner, editing, the receipt and the toolbar together, so a turn cannot spin
    // and be editable at once.
    const bool settled = !turn.inProgress();
    QVariantMap look;
    look[QStringLiteral("id")] = turn.id.toString(QUuid::WithoutBraces);
    look[QStringLiteral("state")] = stateName(kind);
    look[QStringLiteral("question")] = turn.question;
    look[QStringLiteral("startsAnew")] = turn.startsAnew ? AskTexts::startedAnew() : QString();
    look[QStringLiteral("initials")] = avatarInitials(initials);
    look[QStringLiteral("askedTime")] = timeOf(turn.askedAt, context, clocks);
    // A turn without an answer time falls back to the time it was asked.
    look[QStringLiteral("answerTime")] = timeOf(turn.answeredAt.value_or(turn.askedAt), context, clocks);
    look[QStringLiteral("spinning")] = !settled;
    look[QStringLiteral("canEdit")] = settled;
    // Body: "activity" (label empty: the labels rotate), "text", "failure".
    QString body = QStringLiteral("text");
    QString activity, caption, failure;
    if (kind == Kind::reading) {
        body = QStringLiteral("activity");
        // The state's text is used only once a step exists. Before that the label stays empty,
        // which is what lets the rotating labels show.
        if (!turn.steps.isEmpty())
            activity = turn.state.text;
    } else if (kind == Kind::stopped) {
        // The body stays "text" for a stopped turn, even when nothing had been written yet.
        caption = QStringLiteral("Stopped");
    } else if (kind == Kind::failed) {
        // What was already written outweighs the error: a failed turn with text keeps its text
        // body and is captioned "Cut short", and the failure message is left out of the map. Only
        // a turn that failed with no text shows the message as its body.
        if (turn.text.isEmpty()) {
            body = QStringLiteral("failure");
            failure = turn.state.text;
        } else {
            caption = QStringLiteral("Cut short");
        }
    }
    look[QStringLiteral("body")] = body;
    look[QStringLiteral("activity")] = activity;
    look[QStringLiteral("caption")] = caption;
    look[QStringLiteral("failure")] = failure;
    // Tied to the failure body, not to the failed state, so an answer cut short does not offer it.
    // The separate askAgain key below depends on position alone.
    look[QStringLiteral("tryAgain")] = body == QLatin1String("failure") && isLast;
    look[QStringLiteral("text")] = turn.text;
    look[QStringLiteral("live")] = kind == Kind::writing;
    QVariantList known;
    // Narrowed to int, the type AskViewKit::follow returns for a clicked citation.
    for (qint64 n : turn.citedIndexes())
        known << int(n);
    look[QStringLiteral("known")] = known;
    // The header and the steps are filled in even when this is false: a turn without steps still
    // carries a header ending in "0 steps". A view has to test receipt before it shows either.
    const bool receipt = settled && !turn.steps.isEmpty();
    look[QStringLiteral("receipt")] = receipt;
    look[QStringLiteral("receiptHeader")] = receiptHeader(int(turn.steps.size()));
    QVariantList steps;
    for (const AskStep &step : turn.steps) {
        steps << QVariantMap{{QStringLiteral("done"), step.done},
                             {QStringLiteral("symbol"), toolSymbol(step.name)},
                             {QStringLiteral("line"), step.line()},
                             {QStringLiteral("summary"), step.summary.value_or(QString())}};
    }
    look[QStringLiteral("steps")] = steps;
    // Needs text as well as a settled turn, so a failure without an answer has no toolbar.
    look[QStringLiteral("toolbar")] = settled && !turn.text.isEmpty();
    const int cited = int(turn.cited().size());
    // Empty means no sources label at all, either because the caller turned it off or because
    // nothing was cited, so "0 sources" does not appear in a turn.
    look[QStringLiteral("sources")] = showsSources && cited > 0 ? sourcesLabel(cited) : QString();
    look[QStringLiteral("askAgain")] = isLast;
    return look;
}

bool uploading(const QList<AskUpload> &uploads)
{
    // An empty list gives false, so a question without files is not held back.
    return std::any_of(uploads.begin(), uploads.end(),
                       [](const AskUpload &u) { return u.state.kind == AskUpload::State::Kind::uploading; });
}

bool canSend(const QString &text, bool asking, const QList<AskUpload> &uploads)
{
    // A failed upload does not block sending; only one still on its way does. Text made of
    // whitespace alone, line breaks included, counts as empty.
    return !text.trimmed().isEmpty() && !asking && !uploading(uploads);
}

QString keyName(std::optional<DictationKey> key)
{
    return key ? DictationKeys::inSentence(*key) : QString();
}

QString attachTooltip(int room)
{
    // Zero and negative room both read as full. The 5 is fixed wording, not taken from room, so it
    // has to be changed by hand if the limit changes.
    return room <= 0 ? QStringLiteral("Up to 5 files per conversation")
                     : QStringLiteral("Attach a PDF, Word (.docx), text, Markdown, or CSV");
}

QString sendTooltip(bool uploading)
{
    return uploading ? QStringLiteral("Waiting for your file") : QStringLiteral("Send (return)");
}

QList<UploadChip> chips(const QList<AskUpload> &uploads)
{
    QList<UploadChip> out;
    for (const AskUpload &u : uploads) {
        QString state;
        // Without a default case, a kind that is not handled here would leave the chip's state
        // empty.
        switch (u.state.kind) {
        case AskUpload::State::Kind::uploading: state = QStringLiteral("uploading"); break;
        case AskUpload::State::Kind::ready: state = QStringLiteral("ready"); break;
        case AskUpload::State::Kind::failed: state = QStringLiteral("failed"); break;
        }
        const bool failed = u.state.kind == AskUpload::State::Kind::failed;
        // The six values fill UploadChip by position and are all strings, so their order must
        // follow the struct. The size appears only once the file is ready, and a failed file's
        // tooltip gives the reason in place of the name.
        out << UploadChip{u.id.toString(QUuid::WithoutBraces),
                          u.name,
                          state,
                          u.state.kind == AskUpload::State::Kind::ready ? AskFormat::bytes(u.size) : QString(),
                          failed ? u.state.text : u.name,
                          QStringLiteral("Remove ") + u.name};
    }
    return out;
}

} // namespace AskViews
} // namespace Velto
