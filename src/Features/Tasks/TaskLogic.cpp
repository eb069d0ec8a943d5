/*
 * Works out what the task views share: due days and buckets, search, ownership, groups, totals and
 * completion times. Due texts pass through dueDay, and "today" comes from the context's instant in
 * the context's zone, so labels, buckets and counts agree for one context. The grouping makes a
 * single pass that files each task under an index, then orders the groups and drops empty ones.
 * Unreadable input gives an invalid day or no value, not an error, and callers must test for it.
 * Nothing is kept between calls except constant tables built on first use.
 */
#include "Features/Tasks/TaskLogic.h"

#include "Models/NoteDetail.h"
#include "Models/NoteSummary.h"
#include "Models/TextUnits.h"

#include <QtCore/QCollator>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace Velto::TaskLogic {

namespace {

// Seven days of 86,400 seconds, in milliseconds; a length of time, not a calendar week.
constexpr qint64 kWeekMs = 604'800'000;

QDate today(const Context &context)
{
    return context.now.toTimeZone(context.zone).date();
}

QString lowerTrimmed(const QString &text)
{
    return TextUnits::trimBlanks(text).toLower();
}

// The texts an assignee of the user may be written as, lower-cased.
QStringList candidatesOf(const User &user)
{
    QStringList raw;
    // "Sam Lee" gives "sam lee" and "sam". Repeats are left in, since they cannot change the
    // answer.
    if (user.name)
        raw << *user.name << user.name->section(u' ', 0, 0);
    raw << user.email << user.email.section(u'@', 0, 0);
    QStringList out;
    for (const QString &text : raw) {
        const QString candidate = lowerTrimmed(text);
        // A single letter would be found inside nearly any name, so it is dropped.
        if (candidate.size() > 1)
            out << candidate;
    }
    return out;
}

bool matchesCandidates(const std::optional<QString> &assignee, const QStringList &candidates)
{
    if (!assignee || candidates.isEmpty())
        return false;
    const QString who = lowerTrimmed(*assignee);
    // Every string contains the empty one, so without this test a blank assignee would match any
    // user.
    if (who.isEmpty())
        return false;
    for (const QString &c : candidates)
        if (c == who || who.contains(c) || c.contains(who))
            return true;
    return false;
}

// Fixed-width decimal digits of `text` from `from`; -1 when one is not a digit.
int digits(const QString &text, qsizetype from, qsizetype count)
{
    // Must come before the loop, which reads with at() and needs each index inside the text.
    if (from + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

QList<Group> meetingGroups(const QList<TaskItem> &tasks)
{
    struct Stamped {
        Group group;
        QString ts;
    };
    QList<Stamped> out;
    // Maps a note to its position in `out`, not to a pointer, because the list may move its
    // elements as it grows.
    QHash<QString, qsizetype> byNote;
    byNote.reserve(tasks.size());
    for (const TaskItem &task : tasks) {
        auto it = byNote.constFind(task.noteId);
        if (it == byNote.constEnd()) {
            // The size before the append is the index the new entry is about to get.
            it = byNote.insert(task.noteId, out.size());
            out.append({Group{task.noteId, meetingTitle(task.noteTitle), {}}, QString()});
        }
        Stamped &s = out[*it];
        s.group.items.append(task);
        const QString created = task.noteCreatedAt.value_or(QString());
        // Compared as text, so this is the latest time as long as the times share one format and
        // zone. An absent time is empty and never greater, which puts a note without one after
        // those that have one.
        if (created > s.ts)
            s.ts = created;
    }
    std::stable_sort(out.begin(), out.end(), [](const Stamped &a, const Stamped &b) { return a.ts > b.ts; });
    QList<Group> groups;
    groups.reserve(out.size());
    for (Stamped &s : out)
        groups.append(std::move(s.group));
    return groups;
}

// Fixed groups in order; a task goes to the group `pick` names (an index).
template <typename Pick>
QList<Group> fixedGroups(const QList<TaskItem> &tasks, QList<Group> groups, Pick pick)
{
    // `pick` must return an index inside `groups`; it is not checked here.
    for (const TaskItem &task : tasks)
        groups[pick(task)].items.append(task);
    // Empty groups go only after all tasks are filed, since removing one earlier would shift the
    // indexes `pick` returns.
    groups.removeIf([](const Group &g) { return g.items.isEmpty(); });
    return groups;
}

} // namespace

const QList<Lane> &lanes()
{
    static const QList<Lane> all{{QStringLiteral("open"), QStringLiteral("To Do")},
                                 {QStringLiteral("in_progress"), QStringLiteral("In Progress")},
                                 {QStringLiteral("in_review"), QStringLiteral("In Review")},
                                 {QStringLiteral("done"), QStringLiteral("Completed")}};
    return all;
}

QString statusLabel(const QString &status)
{
    for (const Lane &lane : lanes())
        if (lane.id == status)
            return lane.label;
    return status;
}

QDate dueDay(const std::optional<QString> &due)
{
    if (!due)
        return {};
    // The day is taken as written, with no zone conversion: "2027-03-05T23:00:00Z" is 5 March in
    // every zone.
    return ActionItem::isoDay(QStringView(*due).left(10));
}

std::optional<QString> formatDue(const std::optional<QString> &due, const Context &context)
{
    const QDate day = dueDay(due);
    if (!day.isValid())
        return std::nullopt;
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    return us.toString(day,
                       day.year() == today(context).year() ? QStringLiteral("MMM d") : QStringLiteral("MMM d, yyyy"));
}

std::optional<int> daysUntil(const std::optional<QString> &due, const Context &context)
{
    const QDate day = dueDay(due);
    if (!day.isValid())
        return std::nullopt;
    return int(today(context).daysTo(day));
}

namespace {
// Day 7 is still soon and day 8 is later; -1 is overdue. None comes back only for none, which the
// due grouping relies on.
std::optional<Due> bucket(std::optional<int> days)
{
    if (!days)
        return std::nullopt;
    if (*days < 0)
        return Due::overdue;
    if (*days == 0)
        return Due::today;
    return *days <= 7 ? Due::soon : Due::later;
}
} // namespace

std::optional<Due> dueStatus(const std::optional<QString> &due, const Context &context)
{
    return bucket(daysUntil(due, context));
}

bool matchesQuery(const QString &query, std::initializer_list<std::optional<QString>> texts)
{
    // Only the query is trimmed: " plan " finds "Planning".
    const QString q = lowerTrimmed(query);
    if (q.isEmpty())
        return true;
    for (const std::optional<QString> &text : texts)
        if (text && text->toLower().contains(q))
            return true;
    return false;
}

bool isMine(const std::optional<QString> &assignee, const std::optional<User> &user)
{
    return user && matchesCandidates(assignee, candidatesOf(*user));
}

QString rawValue(GroupMode mode)
{
    switch (mode) {
    case GroupMode::meeting: return QStringLiteral("meeting");
    case GroupMode::owner: return QStringLiteral("owner");
    case GroupMode::due: return QStringLiteral("due");
    case GroupMode::priority: return QStringLiteral("priority");
    }
    return {};
}

std::optional<GroupMode> groupModeFromRaw(const QString &raw)
{
    // Searches through rawValue, so both directions share one spelling. A new mode must also be
    // added to allGroupModes, or its text will not be read back.
    for (GroupMode mode : allGroupModes())
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

const QList<GroupMode> &allGroupModes()
{
    static const QList<GroupMode> all{GroupMode::meeting, GroupMode::owner, GroupMode::due, GroupMode::priority};
    return all;
}

QList<Group> groups(const QList<TaskItem> &tasks, GroupMode mode, const std::optional<User> &user,
                    const Context &context)
{
    switch (mode) {
    case GroupMode::meeting: return meetingGroups(tasks);
    case GroupMode::owner: {
        // Without a user the list is empty, matchesCandidates returns false, and every task lands
        // in "others".
        const QStringList candidates = user ? candidatesOf(*user) : QStringList();
        // The same few names come back on many tasks: each is matched once.
        QHash<QString, bool> mine;
        return fixedGroups(tasks,
                           {{QStringLiteral("mine"), QStringLiteral("Mine"), {}},
                            {QStringLiteral("others"), QStringLiteral("Others"), {}}},
                           [&](const TaskItem &t) {
                               if (!t.assignee)
                                   return 1;
                               auto it = mine.constFind(*t.assignee);
                               if (it == mine.constEnd())
                                   it = mine.insert(*t.assignee, matchesCandidates(t.assignee, candidates));
                               return *it ? 0 : 1;
                           });
    }
    case GroupMode::due: {
        // Sorted as pointers, then copied once: tasks are large to move.
        const QDate now = today(context);
        // Slots 0 to 3 follow the order of Due, and slot 4 takes tasks without a readable day. The
        // pointers lead into `tasks`, which stays unchanged until the copy below.
        QList<const TaskItem *> buckets[5];
        for (const TaskItem &t : tasks) {
            const QDate day = dueDay(t.dueDate);
            // A day three ahead gives Due::soon, so slot 2. The result of bucket can be
            // dereferenced at once because it was given a number.
            buckets[day.isValid() ? int(*bucket(int(now.daysTo(day)))) : 4].append(&t);
        }
        // Stops before slot 4, whose tasks may have no due date to dereference. In the other slots
        // a valid day proves there is one. The fixed-width date makes text order day order, and
        // whatever follows it breaks ties.
        for (int b = 0; b < 4; ++b)
            std::stable_sort(buckets[b].begin(), buckets[b].end(),
                             [](const TaskItem *x, const TaskItem *y) { return *x->dueDate < *y->dueDate; });
        // The order here must match Due, then "none", because the slots are copied across by
        // position.
        QList<Group> out{{QStringLiteral("overdue"), QStringLiteral("Overdue"), {}},
                         {QStringLiteral("today"), QStringLiteral("Due today"), {}},
                         {QStringLiteral("soon"), QStringLiteral("This week"), {}},
                         {QStringLiteral("later"), QStringLiteral("Later"), {}},
                         {QStringLiteral("none"), QStringLiteral("No due date"), {}}};
        for (int b = 0; b < 5; ++b) {
            out[b].items.reserve(buckets[b].size());
            for (const TaskItem *t : buckets[b])
                out[b].items.append(*t);
        }
        out.removeIf([](const Group &g) { return g.items.isEmpty(); });
        return out;
    }
    case GroupMode::priority:
        return fixedGroups(tasks,
                           {{QStringLiteral("high"), QStringLiteral("High"), {}},
                            {QStringLiteral("medium"), QStringLiteral("Medium"), {}},
                            {QStringLiteral("low"), QStringLiteral("Low"), {}},
                            {QStringLiteral("none"), QStringLiteral("No priority"), {}}},
                           [](const TaskItem &t) {
                               const QString p = t.priority.value_or(QString());
                               // Case counts: "High", like an absent priority, goes to the last
                               // group.
                               return p == u"high" ? 0 : p == u"medium" ? 1 : p == u"low" ? 2 : 3;
                           });
    }
    return {};
}

int Counts::completionPct() const
{
    // Widened so that neither the sum nor the products below overflow an int. With 1 done and 7
    // open, (200 + 8) / 16 gives 13, rounded up from 12.5.
    const qint64 total = qint64(open) + done;
    if (total == 0)
        return 0;
    // done * 100 / total, halves up (never negative here).
    return int((qint64(done) * 200 + total) / (2 * total));
}

Counts counts(const QList<TaskItem> &tasks, const Context &context)
{
    const qint64 weekAgo = context.now.toMSecsSinceEpoch() - kWeekMs;
    const QDate now = today(context);
    Counts c;
    for (const TaskItem &task : tasks) {
        if (task.status == u"done") {
            ++c.done;
            if (task.completedAt) {
                const std::optional<qint64> at = completedAtMs(*task.completedAt);
                // A done task whose completion time is missing or unreadable still counts as done,
                // just not for this week. There is no upper limit, so a time slightly ahead of now
                // counts too.
                if (at && *at >= weekAgo)
                    ++c.doneThisWeek;
            }
        } else {
            ++c.open;
            const QDate day = dueDay(task.dueDate);
            // A task due today is zero days away and not yet overdue.
            if (day.isValid() && now.daysTo(day) < 0)
                ++c.overdue;
        }
    }
    return c;
}

QString meetingTitle(const std::optional<QString> &title)
{
    const QString shown = TextUnits::trimBlanks(title.value_or(QString()));
    return shown.isEmpty() ? untitledRecording() : shown;
}

QStringList assigneeOptions(const QList<TaskItem> &tasks, const QLocale &locale)
{
    QStringList kept;
    QSet<QString> forms;
    for (const TaskItem &task : tasks) {
        if (!task.assignee)
            continue;
        const QString name = TextUnits::trimBlanks(*task.assignee);
        if (name.isEmpty())
            continue;
        // The lower-cased form serves only to spot repeats; the list keeps the spelling met first,
        // so "Sam" followed by "sam" gives "Sam".
        const QString form = name.toLower();
        if (forms.contains(form))
            continue;
        forms.insert(form);
        kept << name;
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names the collation holds equal stay in the order the tasks gave them.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return kept;
}

std::optional<qint64> completedAtMs(const QString &text)
{
    // yyyy-MM-ddTHH:mm:ss[.fraction](Z|±HH:mm|±HHmm)
    if (text.size() < 20 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':'
        || text.at(16) != u':')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59)
        return std::nullopt;
    // digits checks no ranges, so month 13 or 30 February is caught here.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    qsizetype at = 19;
    int millis = 0;
    if (text.at(at) == u'.') {
        const qsizetype first = ++at;
        while (at < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 128) {
            // Digits past the third are stepped over, not rounded: ".9876" gives 987.
            if (at - first < 3)
                millis = millis * 10 + (text.at(at).unicode() - u'0');
            ++at;
        }
        if (at == first)
            return std::nullopt;
        // Short fractions are padded to milliseconds: ".5" goes from 5 to 50 to 500.
        for (qsizetype n = at - first; n < 3; ++n)
            millis *= 10;
    }
    // The fraction may have used up the text; without a zone the instant is unknown, and the next
    // read would run past the end.
    if (at >= text.size())
        return std::nullopt;
    int offsetMinutes = 0;
    const QChar zone = text.at(at);
    if (zone == u'Z') {
        if (at + 1 != text.size())
            return std::nullopt;
    } else if (zone == u'+' || zone == u'-') {
        // Characters after the sign: five for "+02:00", four for "+0200". The colon is looked at
        // only when the length is five, which keeps that index in range.
        const qsizetype rest = text.size() - at - 1;
        const bool colon = rest == 5 && text.at(at + 3) == u':';
        if (!colon && rest != 4)
            return std::nullopt;
        const int hours = digits(text, at + 1, 2), minutes = digits(text, at + (colon ? 4 : 3), 2);
        if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
            return std::nullopt;
        // The sign applies to hours and minutes together: "-03:30" is -210.
        offsetMinutes = (hours * 60 + minutes) * (zone == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    // The offset is subtracted because a zone ahead of UTC reaches the same clock time earlier:
    // 1970-01-01T02:00:00+02:00 gives 7200 - 7200 = 0.
    const qint64 seconds = days * 86'400 + hour * 3600 + minute * 60 + second - qint64(offsetMinutes) * 60;
    // The fraction is added before 1970 as well: 1969-12-31T23:59:59.5Z is -1000 + 500 = -500.
    return seconds * 1000 + millis;
}

} // namespace Velto::TaskLogic
