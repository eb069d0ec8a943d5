#pragma once

// The task rules every task view shares: lanes and their labels, due days
// and their buckets, search, ownership, grouping and the page's numbers.
// Pure functions; whatever depends on the date is handed "now" and the
// zone that makes today (DateLabels::Context; its locale is not read: due
// days are written in fixed US English).

#include "Models/DateLabels.h"
#include "Models/Tasks.h"
#include "Models/User.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>
#include <optional>

namespace Velto::TaskLogic {

using Context = DateLabels::Context;

/// One status lane of the board.
struct Lane {
    QString id;
    QString label;
};
/// "open" To Do, "in_progress" In Progress, "in_review" In Review, "done"
/// Completed, in board order.
const QList<Lane> &lanes();
/// The lane's label; any other status is its own label.
QString statusLabel(const QString &status);

/// How far off a due day is: before today, today, 1 to 7 days ahead, later.
enum class Due { overdue, today, soon, later };

/// The due day of a due text: its first ten characters as "yyyy-MM-dd";
/// invalid when absent or unreadable (a phrase such as "next week").
QDate dueDay(const std::optional<QString> &due);
/// "Mar 5" within now's year, else "Mar 5, 2027"; none without a due day.
std::optional<QString> formatDue(const std::optional<QString> &due, const Context &context);
/// Calendar days from today to the due day (negative when past).
std::optional<int> daysUntil(const std::optional<QString> &due, const Context &context);
std::optional<Due> dueStatus(const std::optional<QString> &due, const Context &context);

/// Whether any of `texts` contains the query, both lower-cased; a query of
/// only spaces and tabs matches everything, a missing text nothing.
bool matchesQuery(const QString &query, std::initializer_list<std::optional<QString>> texts);

/// Whether an assignee names the signed-in user: equal to, inside or around
/// the user's name, address, the address before "@" or the first name
/// (candidates of one character or less are not used).
bool isMine(const std::optional<QString> &assignee, const std::optional<User> &user);

enum class GroupMode { meeting, owner, due, priority };
/// "meeting", "owner", "due", "priority".
QString rawValue(GroupMode mode);
std::optional<GroupMode> groupModeFromRaw(const QString &raw);
/// Every mode in order.
const QList<GroupMode> &allGroupModes();

/// One group of the list.
struct Group {
    QString key;
    QString label;
    QList<TaskItem> items;
    bool operator==(const Group &) const = default;
};

/// The tasks grouped by `mode`:
/// - meeting: one group per note, keyed by its id, labelled by its first
///   task's title (else "Untitled recording"), newest note first by the greatest
///   creation text of its tasks, ties in order of first appearance;
/// - owner: "mine", then "others";
/// - due: overdue, today, this week, later (each by due text, stable), then
///   those without a due day;
/// - priority: high, medium, low, then no or any other priority.
/// Empty groups are left out; tasks keep their order within a group unless
/// said otherwise.
QList<Group> groups(const QList<TaskItem> &tasks, GroupMode mode, const std::optional<User> &user,
                    const Context &context);

/// The numbers at the top of the Tasks page.
struct Counts {
    int open = 0;
    int done = 0;
    int overdue = 0;
    int doneThisWeek = 0;
    /// done / (open + done) as a whole percentage, halves away from zero;
    /// 0 without tasks.
    int completionPct() const;
    bool operator==(const Counts &) const = default;
};
/// Done tasks and those completed within the last 604,800 seconds; every
/// other status is open, and overdue when its due day is past.
Counts counts(const QList<TaskItem> &tasks, const Context &context);

/// The assignees, trimmed, one per lower-cased form (the first met wins),
/// sorted ignoring case by `locale`'s collation.
QStringList assigneeOptions(const QList<TaskItem> &tasks, const QLocale &locale = QLocale());

/// The title a meeting goes by on the Tasks page (its group, its chip, the
/// add-task picker): trimmed of spaces and tabs (line breaks stay),
/// "Untitled recording" (the name every untitled recording has) when
/// nothing is left.
QString meetingTitle(const std::optional<QString> &title);

/// A completion time written as an internet date and time (zone required),
/// with or without fractions; milliseconds since the epoch, or none.
std::optional<qint64> completedAtMs(const QString &text);

} // namespace Velto::TaskLogic
