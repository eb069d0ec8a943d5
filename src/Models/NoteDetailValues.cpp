// The values shown from a note: pure functions of the record (and, for due
// labels, of the locale, time zone and current time passed in).

#include "Models/NoteDetail.h"
#include "Models/TextUnits.h"

#include <QtCore/QHash>

namespace Velto {

using TextUnits::trimBlanks;

QString clockFromMs(qint64 ms)
{
    // Parts of a second are dropped, not rounded: 59999 ms gives 59 seconds and reads "0:59".
    const qint64 seconds = ms < 0 ? 0 : ms / 1000;
    if (seconds < 3600)
        return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
    // 3725 seconds gives 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "1:02:05".
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

Takeaway::Takeaway(const QString &line) : lead(line)
{
    // The blanks are part of each separator, so "10:30" or a dash inside a word does not split the
    // line.
    static const QString separators[] = {QStringLiteral(" \u2014 "), QStringLiteral(" \u2013 "), QStringLiteral(": ")};
    qsizetype at = -1;
    qsizetype length = 0;
    for (const QString &separator : separators) {
        const qsizetype found = line.indexOf(separator);
        // The separator that comes first in the line wins, whatever its place in the array: "Plan:
        // ship — soon" splits at the colon into "Plan" and "ship — soon".
        if (found >= 0 && (at < 0 || found < at)) {
            at = found;
            length = separator.size();
        }
    }
    if (at < 0)
        return;
    const QString head = trimBlanks(line.left(at));
    const QString tail = trimBlanks(line.mid(at + length));
    // Returning here leaves the whole line in lead, as the initialiser set it. A head of exactly
    // 64 graphemes still splits and one of 65 does not; a head starting with "http" is taken as
    // part of a link.
    if (head.isEmpty() || tail.isEmpty() || TextUnits::graphemeCount(head) > 64
        || head.startsWith(QStringLiteral("http")))
        return;
    lead = head;
    rest = tail;
}

bool ActionItem::isMine() const
{
    const QString who = assignee.value_or(QString()).toLower();
    return who == u"you" || who == u"me";
}

QDate ActionItem::isoDay(QStringView text)
{
    // Strictly four-digit year, two-digit month and day; "2024-13-01" and
    // "2024-02-30" read as no day. Read by hand: the task list reads one
    // per task on every render, and the format parser is ten times slower.
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return {};
    // The size check above keeps these positions in range. Only ASCII digits count, so a result is
    // never negative and -1 can stand for "not a number".
    const auto number = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // Day and month ranges are left to QDate, which is invalid for a day that does not exist, such
    // as 30 February.
    return QDate(year, month, day);
}

namespace {
QDate today(const DateLabels::Context &context)
{
    // The day depends on the zone: 23:30 UTC already belongs to the next day at two hours ahead of
    // UTC.
    return context.now.toTimeZone(context.zone).date();
}
} // namespace

std::optional<QString> ActionItem::dueLabel(const DateLabels::Context &context) const
{
    const QDate day = dueDate ? isoDay(*dueDate) : QDate();
    // A valid due date always beats the hint, which is used only when the date is absent or
    // unreadable.
    if (day.isValid()) {
        const QDate now = today(context);
        // startOfDay gives the first moment that exists on that day, as a clock change can skip
        // midnight in some zones.
        const QDateTime start = day.startOfDay(context.zone);
        if (day == now)
            return QStringLiteral("Today");
        if (day == now.addDays(1))
            return QStringLiteral("Tomorrow");
        // With now at Monday 10:00 the limit is Sunday 10:00. The coming Sunday starts before it
        // and gets a weekday, while the next Monday starts after it and gets day and month. Past
        // days fail the second test below and also get day and month, so a weekday name never
        // points backwards.
        const QDateTime limit = context.now.toTimeZone(context.zone).addDays(6);
        if (limit.isValid() && start <= limit && start > context.now)
            return DateLabels::shortWeekdayLabel(start, context);
        return DateLabels::dayAndMonthLabel(start, context);
    }
    if (dueHint && !dueHint->isEmpty())
        return *dueHint;
    return std::nullopt;
}

bool ActionItem::dueIsToday(const DateLabels::Context &context) const
{
    if (!dueDate)
        return false;
    const QDate day = isoDay(*dueDate);
    return day.isValid() && day == today(context);
}

QString NoteDetail::displayTitle() const
{
    const QString trimmed = trimBlanks(title.value_or(QString()));
    return trimmed.isEmpty() ? QStringLiteral("Untitled recording") : trimmed;
}

std::optional<QString> NoteDetail::readOnlyLabel() const
{
    // A note without an access value is treated like the viewer's own and gets no label.
    if (!access || *access == u"owner")
        return std::nullopt;
    QString owner;
    if (ownerName && !ownerName->isEmpty())
        owner = *ownerName;
    else if (ownerEmail)
        owner = *ownerEmail;
    else
        owner = QStringLiteral("someone");
    // Any access value other than "owner" and "workspace_admin" falls through to the "Shared by"
    // wording.
    if (*access == u"workspace_admin")
        return QStringLiteral("Workspace note \u00b7 ") + owner;
    return QStringLiteral("Shared by ") + owner;
}

bool NoteDetail::canReshape() const
{
    // The mere presence of summarySkippedReason blocks reshaping, whatever its text.
    return status == u"ready" && !summarySkippedReason && abstract && !abstract->isEmpty();
}

std::optional<QString> NoteDetail::languageLabel() const
{
    QString code;
    // The transcript's own language takes precedence over the one stored on the note.
    if (transcript() && transcript()->language)
        code = *transcript()->language;
    else if (language)
        code = *language;
    // The table's keys are lower case, so "en-US" must be lowered to "en-us" to be found.
    code = code.toLower();
    if (code.isEmpty())
        return std::nullopt;
    static const QHash<QString, QString> names{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("en_us"), QStringLiteral("English")},
        {QStringLiteral("en-us"), QStringLiteral("English")},
        {QStringLiteral("en_gb"), QStringLiteral("English")},
        {QStringLiteral("english"), QStringLiteral("English")},
        {QStringLiteral("hi"), QStringLiteral("Hindi")},
        {QStringLiteral("hindi"), QStringLiteral("Hindi")},
        {QStringLiteral("hinglish"), QStringLiteral("Hinglish")},
        {QStringLiteral("hi-en"), QStringLiteral("Hinglish")},
        {QStringLiteral("hi_en"), QStringLiteral("Hinglish")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("spanish"), QStringLiteral("Spanish")},
    };
    const auto found = names.constFind(code);
    if (found != names.cend())
        return *found;
    // A code outside the table is shown as itself, so "fr" reads "Fr".
    return TextUnits::upperFirst(code);
}

QList<Participant> NoteDetail::participants(const QList<NoteSpeaker> &speakers, const QStringList &attendees) const
{
    QList<Participant> out;
    // Holds positions in the list and not pointers, because appending may move the elements.
    QHash<QString, qsizetype> byKey;
    auto add = [&](const QString &rawName, const std::optional<QString> &role) {
        const QString name = trimBlanks(rawName);
        if (name.isEmpty())
            return;
        const QString key = name.toLower();
        const bool hasRole = role && !role->isEmpty();
        const auto found = byKey.constFind(key);
        if (found != byKey.cend()) {
            Participant &known = out[*found];
            // The first non-empty role stays. With "Ana" from the speakers and "ana" with role
            // "PM" from the entities, the result is one entry, "Ana" with "PM": the first spelling
            // and the later role.
            if (hasRole && !known.role)
                known.role = role;
            return;
        }
        // The size is taken before the append, so it is the index the new entry is about to get.
        byKey.insert(key, out.size());
        out << Participant{name, hasRole ? role : std::nullopt};
    };
    for (const NoteSpeaker &speaker : speakers)
        add(speaker.speakerName.value_or(QString()), std::nullopt);
    if (entities.value && entities.value->people)
        for (const NoteEntities::Person &person : *entities.value->people)
            add(person.name, person.role);
    // Entries are prettified before the comparison, so an address beginning "ana.lee" merges with
    // a speaker named "Ana Lee".
    for (const QString &attendee : attendees)
        add(prettyAttendee(attendee), std::nullopt);
    return out;
}

QList<Speaking> NoteDetail::people(const QList<NoteSpeaker> &speakers) const
{
    QList<Speaking> out;
    if (!transcript())
        return out;
    QHash<QString, qsizetype> byName;
    for (const Utterance &turn : transcript()->turns()) {
        // Turns are grouped by the resolved name and not by label, so two labels assigned to one
        // speaker name are counted together.
        const QString name = speakerName(turn.speaker, speakers);
        const auto found = byName.constFind(name);
        if (found != byName.cend()) {
            ++out[*found].turns;
            continue;
        }
        byName.insert(name, out.size());
        out << Speaking{name, 1, name == u"You"};
    }
    return out;
}

QStringList NoteDetail::labels() const
{
    auto nonEmpty = [](const QStringList &list) {
        QStringList out;
        for (const QString &entry : list)
            if (!entry.isEmpty())
                out << entry;
        return out;
    };
    // Empty entries are removed before the test, so a tag list holding only empty strings still
    // falls back to the topics.
    const QStringList fromTags = nonEmpty(tags.value.value_or(QStringList()));
    if (!fromTags.isEmpty())
        return fromTags;
    return nonEmpty(topics.value.value_or(QStringList()));
}

qint64 NoteDetail::openCount() const
{
    qint64 open = 0;
    for (const ActionItem &item : actionItemList())
        if (!item.isDone())
            ++open;
    return open;
}

std::optional<QString> NoteDetail::failureText() const
{
    if (status != u"failed")
        return std::nullopt;
    if (!failureReason)
        return QStringLiteral("Processing failed");
    const QString &reason = *failureReason;
    if (reason == u"upload_incomplete")
        return QStringLiteral("The upload did not finish");
    if (reason == u"no_speech" || reason == u"transcript_empty")
        return QStringLiteral("No speech was heard");
    if (reason == u"extraction_degraded")
        return QStringLiteral("The notes could not be written");
    // A reason without wording of its own is shown as received: "timeout" gives "Processing failed
    // (timeout)".
    return QStringLiteral("Processing failed (") + reason + u')';
}

QString NoteDetail::speakerName(const QString &label, const QList<NoteSpeaker> &speakers)
{
    // Returned before the lookup, so no speaker entry can rename "You"; people() relies on that
    // text to set isYou.
    if (label == u"You")
        return label;
    for (const NoteSpeaker &speaker : speakers) {
        // An absent diarizationLabel never equals a label, not even an empty one.
        if (speaker.diarizationLabel != label)
            continue;
        if (speaker.speakerName && !speaker.speakerName->isEmpty())
            return *speaker.speakerName;
        // The first entry with this label decides. If it has no name the search stops, and label
        // "2" becomes "Speaker 2" even if a later duplicate has one.
        break;
    }
    return label.isEmpty() ? QStringLiteral("Speaker") : QStringLiteral("Speaker ") + label;
}

QString NoteDetail::prettyAttendee(const QString &entry)
{
    const QString trimmed = trimBlanks(entry);
    if (trimmed.isEmpty())
        return QString();
    QString local;
    // An address keeps only what precedes its first "@". Without "@", an entry containing a space
    // is taken as a full name and returned before the split, so "Mary-Ann Lee" keeps its hyphen.
    const qsizetype at = trimmed.indexOf(u'@');
    if (at >= 0)
        local = trimmed.left(at);
    else if (trimmed.contains(u' '))
        return trimmed;
    else
        local = trimmed;
    // Split by whole characters, so a separator carrying a combining mark
    // is a letter, not a separator.
    QStringList pieces;
    QString piece;
    for (const QString &grapheme : TextUnits::graphemes(local)) {
        if (grapheme == u"." || grapheme == u"_" || grapheme == u"-" || grapheme == u"+") {
            // Empty pieces are dropped, so doubled or leading separators add no extra blanks.
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
            continue;
        }
        piece += grapheme;
    }
    // The last piece has no separator after it and must be added here.
    if (!piece.isEmpty())
        pieces << piece;
    // Nothing is left when the local part is empty or only separators; the trimmed entry is then
    // shown unchanged.
    if (pieces.isEmpty())
        return trimmed;
    for (QString &p : pieces)
        p = TextUnits::upperFirst(p);
    // "ana.lee" was split into "ana" and "lee" and comes out as "Ana Lee".
    return pieces.join(u' ');
}

} // namespace Velto
