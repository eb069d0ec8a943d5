/*
 * Turns tasks, counts and filter values into what a page can draw: pill options, tiles, narrowed
 * task lists, list rows, state cards and a request body. Tasks pass through forAssignee and
 * filtered, which only drop entries and keep their order, and once grouped they are flattened by
 * rows. The option ids matter as much as their labels, because the filters compare them directly
 * with the values the tasks hold. Nothing is remembered between calls except some constant option
 * lists, built on first use and returned by reference.
 */
#include "Features/Tasks/TasksPageRules.h"

#include "Models/NoteSummary.h"
#include "Models/TextUnits.h"

namespace Velto::TasksPageRules {

QVariantList optionList(const QList<Option> &options)
{
    QVariantList out;
    out.reserve(options.size());
    for (const Option &o : options)
        out.append(QVariantMap{{QStringLiteral("id"), o.id}, {QStringLiteral("label"), o.label}});
    return out;
}

namespace {

// An absent assignee and one of blanks alone both come out empty, so callers need a single isEmpty
// test for "nobody".
QString blankTrimmed(const std::optional<QString> &text)
{
    return TextUnits::trimBlanks(text.value_or(QString()));
}

constexpr double kPillWidth = 150;
constexpr double kSearchWidth = 240;
constexpr double kSmallestGap = 12;
constexpr double kSpacing = 10;

} // namespace

QList<TaskItem> forAssignee(const QList<TaskItem> &tasks, const QString &assignee)
{
    // The two special values are matched exactly, before case is ignored: "ALL" would be looked up
    // as a person's name.
    if (assignee == QStringView(kAllAssignees))
        return tasks;
    const bool unassigned = assignee == QStringView(kUnassigned);
    // Only the case is folded here. The tasks' names are trimmed but this value is not, so one
    // with a leading space matches nothing, while an empty one keeps the unassigned tasks.
    const QString wanted = assignee.toLower();
    QList<TaskItem> kept;
    for (const TaskItem &task : tasks) {
        const QString name = blankTrimmed(task.assignee);
        if (unassigned ? name.isEmpty() : name.toLower() == wanted)
            kept << task;
    }
    return kept;
}

QList<Option> assigneeOptions(const QList<TaskItem> &tasks, const QLocale &locale)
{
    QList<Option> options{{QString::fromUtf16(kAllAssignees), QStringLiteral("All assignees")}};
    for (const TaskItem &task : tasks)
        if (blankTrimmed(task.assignee).isEmpty()) {
            // One blank assignee is enough to offer the entry, so the search stops there and the
            // entry cannot appear twice.
            options << Option{QString::fromUtf16(kUnassigned), QStringLiteral("Unassigned")};
            break;
        }
    // The qualifier matters: this calls the TaskLogic function that yields the names, not this
    // function again.
    for (const QString &name : TaskLogic::assigneeOptions(tasks, locale))
        options << Option{name, name};
    return options;
}

QList<Tile> tiles(const TaskLogic::Counts &counts)
{
    const int pct = counts.completionPct();
    // The last two fields of a tile are its hint and progress, and {} leaves them unset. With
    // doneThisWeek at 3 the hint reads "+3 this week". The completion tile shows 45 as "45%" and
    // 0.45; dividing by 100 instead of 100.0 would give 0 for everything below 100.
    return {
        {QStringLiteral("checklist"), QStringLiteral("Open tasks"), QString::number(counts.open), {}, {}},
        {QStringLiteral("checkmark.circle"),
         QStringLiteral("Completed"),
         QString::number(counts.done),
         counts.doneThisWeek >= 1
             ? std::optional(u'+' + QString::number(counts.doneThisWeek) + QStringLiteral(" this week"))
             : std::nullopt,
         {}},
        {QStringLiteral("exclamationmark.triangle"),
         QStringLiteral("Overdue"),
         QString::number(counts.overdue),
         {},
         {}},
        {QStringLiteral("target"), QStringLiteral("Completion"), QString::number(pct) + u'%', {}, pct / 100.0},
    };
}

const QList<Option> &statusOptions()
{
    // Filled once, on the first call, so the returned reference stays valid. The ids are the
    // lanes' own, which filtered compares with a task's status.
    static const QList<Option> options = [] {
        QList<Option> o{{QStringLiteral("all"), QStringLiteral("All statuses")}};
        for (const TaskLogic::Lane &lane : TaskLogic::lanes())
            o << Option{lane.id, lane.label};
        return o;
    }();
    return options;
}

const QList<Option> &priorityFilterOptions()
{
    // Apart from "all", these ids are compared as they stand with a task's priority, so they must
    // keep the spelling the tasks use.
    static const QList<Option> options{{QStringLiteral("all"), QStringLiteral("All priorities")},
                                       {QStringLiteral("high"), QStringLiteral("High")},
                                       {QStringLiteral("medium"), QStringLiteral("Medium")},
                                       {QStringLiteral("low"), QStringLiteral("Low")}};
    return options;
}

const QList<Option> &groupOptions()
{
    static const QList<Option> options{{QStringLiteral("meeting"), QStringLiteral("By meeting")},
                                       {QStringLiteral("owner"), QStringLiteral("By owner")},
                                       {QStringLiteral("due"), QStringLiteral("By due date")},
                                       {QStringLiteral("priority"), QStringLiteral("By priority")}};
    return options;
}

TaskLogic::GroupMode groupFromId(const QString &id)
{
    // An unknown id is replaced without any report, so a misspelt id in groupOptions would show up
    // only as the wrong grouping.
    return TaskLogic::groupModeFromRaw(id).value_or(TaskLogic::GroupMode::meeting);
}

ListFilters cleared(ListFilters filters)
{
    // The filters came in by value, so the caller's own copy is untouched until it stores the
    // result.
    filters.status = QStringLiteral("all");
    filters.priority = QStringLiteral("all");
    filters.query.clear();
    return filters;
}

QList<TaskItem> filtered(const QList<TaskItem> &tasks, const ListFilters &filters)
{
    const bool anyStatus = filters.status == u"all";
    const bool anyPriority = filters.priority == u"all";
    QList<TaskItem> kept;
    for (const TaskItem &task : tasks) {
        if (!anyStatus && task.status != filters.status)
            continue;
        if (!anyPriority && task.priority != filters.priority)
            continue;
        if (!TaskLogic::matchesQuery(filters.query, {task.text, task.assignee, task.noteTitle}))
            continue;
        kept << task;
    }
    return kept;
}

ListState listState(bool storeFailed, bool storeEmpty, bool tasksEmpty, bool groupsEmpty)
{
    // The order of the tests decides. A failed load with tasks still held is not an error here: if
    // those tasks are all filtered out, the answer is noMatch.
    if (storeFailed && storeEmpty)
        return ListState::error;
    if (tasksEmpty)
        return ListState::noTasks;
    return groupsEmpty ? ListState::noMatch : ListState::list;
}

QString listStateName(ListState state)
{
    switch (state) {
    case ListState::error: return QStringLiteral("error");
    case ListState::noTasks: return QStringLiteral("noTasks");
    case ListState::noMatch: return QStringLiteral("noMatch");
    case ListState::list: break;
    }
    return QStringLiteral("list");
}

StateCard stateCard(ListState state)
{
    // The list state needs no card but still gets the "No tasks yet" one, so the function returns
    // a filled card for each state.
    switch (state) {
    case ListState::error:
        return {QStringLiteral("checklist"), QStringLiteral("Couldn't load tasks"),
                QStringLiteral("Something went wrong. Check your connection and try again."), QStringLiteral("Retry")};
    case ListState::noMatch:
        return {QStringLiteral("magnifyingglass"), QStringLiteral("No matching tasks"),
                QStringLiteral("No tasks match your current filters."), QStringLiteral("Clear filters")};
    case ListState::noTasks:
    case ListState::list: break;
    }
    return {QStringLiteral("checklist"), QStringLiteral("No tasks yet"),
            QStringLiteral("Action items extracted from your meetings show up here. You can also add one manually."),
            QStringLiteral("Record")};
}

QList<Row> rows(const QList<TaskLogic::Group> &groups, bool byMeeting)
{
    QList<Row> out;
    qsizetype total = groups.size();
    // One row per header plus one per task: two groups holding 3 and 1 tasks need 6 rows.
    for (const TaskLogic::Group &g : groups)
        total += g.items.size();
    out.reserve(total);
    for (qsizetype s = 0; s < groups.size(); ++s) {
        const TaskLogic::Group &g = groups[s];
        Row header;
        header.kind = Row::Kind::header;
        // The prefixes keep a header and a task apart even when a group's key equals a task's id.
        header.key = QStringLiteral("h:") + g.key;
        header.section = g.key;
        header.label = g.label;
        header.count = int(g.items.size());
        header.byMeeting = byMeeting;
        header.firstSection = s == 0;
        out << header;
        for (qsizetype i = 0; i < g.items.size(); ++i) {
            // A new Row is already of kind task, so only headers set the kind. A group without
            // tasks gives its header alone.
            Row row;
            row.key = QStringLiteral("t:") + g.items[i].id();
            row.section = g.key;
            row.byMeeting = byMeeting;
            row.task = g.items[i];
            row.first = i == 0;
            // A section with a single task has both first and last set.
            row.last = i == g.items.size() - 1;
            out << row;
        }
    }
    return out;
}

double wideFilterWidth()
{
    // Five items in a row have four spaces between them: 450 + 12 + 240 + 40 = 742. A width of
    // exactly 742 still counts as fitting.
    return 3 * kPillWidth + kSmallestGap + kSearchWidth + 4 * kSpacing;
}

bool filtersOnOneLine(double available)
{
    return available >= wideFilterWidth();
}

namespace AddTask {

const QList<Option> &priorityOptions()
{
    static const QList<Option> options{{QStringLiteral("none"), QStringLiteral("No priority")},
                                       {QStringLiteral("high"), QStringLiteral("High")},
                                       {QStringLiteral("medium"), QStringLiteral("Medium")},
                                       {QStringLiteral("low"), QStringLiteral("Low")}};
    return options;
}

bool showsMeetingFilter(qsizetype meetings)
{
    return meetings >= 9;
}

QList<Option> meetingOptions(const QList<NoteSummary> &meetings, const QString &filter, const QString &noteId,
                             bool fetched)
{
    // A filter of blanks alone becomes empty and keeps every meeting.
    const QString query = TextUnits::trimBlanks(filter).toLower();
    QList<Option> options;
    // The placeholder's empty id equals the unset noteId, and it is added before filtering, so it
    // stays whatever is typed.
    if (noteId.isEmpty())
        options << Option{QString(), fetched ? QStringLiteral("Select a meeting") : QStringLiteral("Loading meetings")};
    for (const NoteSummary &note : meetings) {
        // The filter is tested against the title as displayed, so typing "untitled" also finds
        // meetings whose own title is blank.
        const QString title = TaskLogic::meetingTitle(note.title);
        if (!query.isEmpty() && !title.toLower().contains(query))
            continue;
        options << Option{note.id, title};
    }
    return options;
}

bool canSubmit(const QString &text, const QString &noteId, bool saving)
{
    // Text of blanks alone does not count, and while a save is running a second submit is refused.
    return !noteId.isEmpty() && !TextUnits::trimBlanks(text).isEmpty() && !saving;
}

NewTaskBody body(const QString &noteId, const QString &text, const QString &assignee,
                 const std::optional<QString> &dueDate, const QString &priority)
{
    NewTaskBody b;
    b.noteId = noteId;
    b.text = TextUnits::trimBlanks(text);
    const QString who = TextUnits::trimBlanks(assignee);
    if (!who.isEmpty())
        b.assignee = who;
    b.dueDate = dueDate;
    // "none" exists only as a choice in the dialog; it leaves the field unset instead of being
    // sent as a priority.
    if (priority != u"none")
        b.priority = priority;
    return b;
}

QString dueText(const std::optional<QString> &dueDate, const TaskLogic::Context &context)
{
    return TaskLogic::formatDue(dueDate, context).value_or(QStringLiteral("No due date"));
}

} // namespace AddTask

} // namespace Velto::TasksPageRules
