#pragma once

// What the Tasks page, its list and the add-task dialog show, decided from
// the store's values: the assignee filter and its options, the number
// tiles, the list's filters and which of its states shows, the list's rows
// (section headers and task rows in one list), the filter row's
// arrangement, and the dialog's meeting options and request body. Pure
// functions; whatever depends on the date takes the context.

#include "Features/Tasks/TaskLogic.h"
#include "Models/Bodies.h"
#include "Models/NoteSummary.h"
#include "Models/Tasks.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <optional>

namespace Velto::TasksPageRules {

/// One choice of a pill: its id and its label.
struct Option {
    QString id;
    QString label;
    bool operator==(const Option &) const = default;
};

/// The choices as a view's list binds them: {id, label} each.
QVariantList optionList(const QList<Option> &options);

/// The assignee value that keeps every task, and the one that keeps the
/// tasks nobody was given.
inline constexpr char16_t kAllAssignees[] = u"all";
inline constexpr char16_t kUnassigned[] = u"__unassigned__";

/// The tasks the assignee filter keeps, in order: every task for "all", the
/// blank ones for "__unassigned__", else those whose assignee (trimmed of
/// spaces and tabs) equals the value ignoring case.
QList<TaskItem> forAssignee(const QList<TaskItem> &tasks, const QString &assignee);
/// "All assignees", "Unassigned" while some task has no assignee (or a
/// blank one), then one entry per name whatever its case, sorted.
QList<Option> assigneeOptions(const QList<TaskItem> &tasks, const QLocale &locale = QLocale());

/// One number tile of the page.
struct Tile {
    QString symbol;
    QString label;
    QString value;
    std::optional<QString> hint;
    std::optional<double> progress;
    bool operator==(const Tile &) const = default;
};
/// Open, completed (with "+n this week" from one), overdue, completion.
QList<Tile> tiles(const TaskLogic::Counts &counts);

/// The list's filters; they live as long as the page.
struct ListFilters {
    QString status = QStringLiteral("all");
    QString priority = QStringLiteral("all");
    TaskLogic::GroupMode group = TaskLogic::GroupMode::meeting;
    QString query;
    bool operator==(const ListFilters &) const = default;
};
const QList<Option> &statusOptions();
const QList<Option> &priorityFilterOptions();
const QList<Option> &groupOptions();
/// The grouping a picked id names; by meeting for any other id.
TaskLogic::GroupMode groupFromId(const QString &id);
/// "Clear filters": status, priority and search back to their defaults,
/// the grouping kept.
ListFilters cleared(ListFilters filters);
/// The tasks the three filters keep, in order: status exactly, priority
/// exactly (a task without one goes under any priority but "all"), then
/// the search over the text, the owner and the meeting only.
QList<TaskItem> filtered(const QList<TaskItem> &tasks, const ListFilters &filters);

/// What the list shows in place of itself.
enum class ListState { error, list, noTasks, noMatch };
/// The load failed with nothing held: the error alone; tasks handed in:
/// the list (no match when every one is filtered out); else no tasks.
ListState listState(bool storeFailed, bool storeEmpty, bool tasksEmpty, bool groupsEmpty);
QString listStateName(ListState state);
/// The card shown in place of the list: its symbol, title, line and button.
struct StateCard {
    QString symbol;
    QString title;
    QString line;
    QString action;
    bool operator==(const StateCard &) const = default;
};
StateCard stateCard(ListState state);

/// One row of the list: a section's header or one task of it.
struct Row {
    enum class Kind { header, task };
    Kind kind = Kind::task;
    /// "h:" and the section's key, or "t:" and the task id: a row keeps
    /// its delegate while the rows around it come and go.
    QString key;
    QString section; ///< the section's key: a meeting header opens that note
    QString label;   ///< a header's title
    int count = 0;   ///< a header's number of tasks
    bool byMeeting = false;
    bool firstSection = false; ///< a header: no space above it
    TaskItem task;
    bool first = false; ///< a task: opens its section's card
    bool last = false;  ///< a task: closes the card, no hairline under it
    bool operator==(const Row &) const = default;
};
/// The headers and rows of the groups, in order.
QList<Row> rows(const QList<TaskLogic::Group> &groups, bool byMeeting);

/// The width the filter row needs on one line: three 150-wide pills, the
/// smallest gap and the 240-wide search field, 10 apart.
double wideFilterWidth();
/// The filter row's arrangement: the one-line form when it fits.
bool filtersOnOneLine(double available);

/// The add-task dialog's rules.
namespace AddTask {
/// "No priority", "High", "Medium", "Low".
const QList<Option> &priorityOptions();
/// The meeting filter field shows from nine meetings.
bool showsMeetingFilter(qsizetype meetings);
/// The picker's options: a placeholder while no meeting is chosen ("Select
/// a meeting" once fetched, "Loading meetings" before), then the meetings
/// whose title (trimmed of spaces and tabs, "Untitled recording" when
/// blank) holds the filter, ignoring case. The filter never changes the
/// chosen meeting.
QList<Option> meetingOptions(const QList<NoteSummary> &meetings, const QString &filter, const QString &noteId,
                             bool fetched);
bool canSubmit(const QString &text, const QString &noteId, bool saving);
/// The request: the text and assignee trimmed of spaces and tabs, a blank
/// assignee, no due day and "none" priority left out.
NewTaskBody body(const QString &noteId, const QString &text, const QString &assignee,
                 const std::optional<QString> &dueDate, const QString &priority);
/// The due button's text: the day as the controls write it, or "No due date".
QString dueText(const std::optional<QString> &dueDate, const TaskLogic::Context &context);
} // namespace AddTask

} // namespace Velto::TasksPageRules
