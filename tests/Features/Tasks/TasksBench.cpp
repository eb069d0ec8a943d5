// What the Tasks page reruns on every render (groups in each mode, counts,
// the assignee options) and the merge of a reload, over 5,000 tasks of 300
// notes. Each should stay well under 2 ms. And one keystroke in the list's
// search: filter, group and hand the new rows to the list's model, which
// must stay under 16 ms.

#include "Features/Tasks/TaskLogic.h"
#include "Features/Tasks/TasksPage.h"
#include "Features/Tasks/TasksPageRules.h"
#include "Features/Tasks/TasksStore.h"

#include <benchmark/benchmark.h>

#include <QtCore/QRandomGenerator>
#include <QtCore/QTimeZone>

using namespace Velto;

namespace {

constexpr int kTasks = 5000;
constexpr int kNotes = 300;
// A fixed day keeps the due dates, completion times and context() in step, so the work measured
// does not change with the date of the run.
const QDate kToday(2025, 3, 5);

// Builds the same list on every call, because the generator's seed is fixed. The draws come from
// one sequence, so adding or moving a random.bounded() call changes the values of all later tasks.
QList<TaskItem> makeTasks()
{
    QRandomGenerator random(7);
    static const char *statuses[] = {"open", "in_progress", "in_review", "done", "blocked"};
    static const char *priorities[] = {"high", "medium", "low", "", "urgent"};
    QList<TaskItem> out;
    // Holds the next free index of each note. Tasks of different notes come interleaved, yet the
    // pair of note id and index stays unique, which is how a task is told from another.
    QList<int> perNote(kNotes, 0);
    for (int i = 0; i < kTasks; ++i) {
        const int note = int(random.bounded(kNotes));
        TaskItem t;
        // Pads the number to four digits, so note 7 becomes note_0007. merge() builds its kept ids
        // in the same form, and the two must agree for any note to be kept.
        t.noteId = QStringLiteral("note_%1").arg(note, 4, 10, QLatin1Char('0'));
        t.noteTitle = note % 9 == 0 ? QStringLiteral("  ") : QStringLiteral("Meeting %1").arg(note);
        t.index = perNote[note]++;
        t.text = QStringLiteral("Follow up on item %1 with the team").arg(i);
        if (random.bounded(4) != 0) {
            const int who = int(random.bounded(40));
            QString name = QStringLiteral("Person %1").arg(who);
            // Person 3 is written in capitals, person 5 with a space on both sides, and person 15
            // gets both, so names need trimming and case folding.
            if (who % 3 == 0)
                name = name.toUpper();
            if (who % 5 == 0)
                name = u' ' + name + u' ';
            t.assignee = name;
        }
        // Two thirds of the tasks fall due from 20 days before kToday to 39 days after it,
        // 2025-02-13 to 2025-04-13. Half of the rest carry text that is no ISO date, and the
        // others have no due date.
        if (random.bounded(3) != 0)
            t.dueDate = kToday.addDays(int(random.bounded(60)) - 20).toString(Qt::ISODate);
        else if (random.bounded(2) == 0)
            t.dueDate = QStringLiteral("next week");
        t.priority = QString::fromLatin1(priorities[random.bounded(5)]);
        t.status = QString::fromLatin1(statuses[random.bounded(5)]);
        // Only done tasks get a completion time, 0 to 13 days back. Odd tasks are written without
        // milliseconds and even ones with them, so both forms have to be parsed.
        if (t.status == u"done")
            t.completedAt = QDateTime(kToday.addDays(-int(random.bounded(14))), QTime(10, 0), QTimeZone::utc())
                                .toString(i % 2 ? Qt::ISODate : Qt::ISODateWithMs);
        t.noteCreatedAt = QDateTime(kToday.addDays(-note), QTime(9, 0), QTimeZone::utc()).toString(Qt::ISODateWithMs);
        out << t;
    }
    return out;
}

TaskLogic::Context context()
{
    const QTimeZone zone("Europe/Berlin");
    return {QLocale::c(), zone, QDateTime(kToday, QTime(15, 0), zone)};
}

User user()
{
    User u;
    u.email = QStringLiteral("person7@example.com");
    u.name = QStringLiteral("Person 7");
    return u;
}

void groups(benchmark::State &state)
{
    const QList<TaskItem> tasks = makeTasks();
    const auto mode = TaskLogic::allGroupModes().at(int(state.range(0)));
    const TaskLogic::Context now = context();
    const User me = user();
    for (auto _ : state)
        benchmark::DoNotOptimize(TaskLogic::groups(tasks, mode, me, now));
    state.SetLabel(TaskLogic::rawValue(mode).toStdString());
}
// DenseRange includes both ends, so the modes at 0, 1, 2 and 3 are run. allGroupModes() must hold
// at least four entries, since at() does not accept an index past the end.
BENCHMARK(groups)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void counts(benchmark::State &state)
{
    const QList<TaskItem> tasks = makeTasks();
    const TaskLogic::Context now = context();
    for (auto _ : state)
        benchmark::DoNotOptimize(TaskLogic::counts(tasks, now));
}
BENCHMARK(counts)->Unit(benchmark::kMicrosecond);

void assigneeOptions(benchmark::State &state)
{
    const QList<TaskItem> tasks = makeTasks();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (auto _ : state)
        benchmark::DoNotOptimize(TaskLogic::assigneeOptions(tasks, locale));
}
BENCHMARK(assigneeOptions)->Unit(benchmark::kMicrosecond);

// A reload while 20 notes have requests under way: the user reordered the
// list, the service changed some statuses, added tasks and dropped a few.
void merge(benchmark::State &state)
{
    const QList<TaskItem> server0 = makeTasks();
    QList<TaskItem> local = server0;
    QRandomGenerator random(11);
    for (int i = 0; i < 500; ++i)
        local.swapItemsAt(random.bounded(local.size()), random.bounded(local.size()));
    QList<TaskItem> server;
    for (int i = 0; i < server0.size(); ++i) {
        // Drops tasks 0, 97, 194 and so on up to 4947, which is 52 of the 5,000.
        if (i % 97 == 0)
            continue;
        TaskItem t = server0.at(i);
        if (i % 31 == 0)
            t.status = t.status == u"done" ? QStringLiteral("open") : QStringLiteral("done");
        server << t;
    }
    // The added tasks are copies of the first 50 with their index raised by 1000, far above the 17
    // or so tasks a note has on average, so they count as new ones.
    for (int i = 0; i < 50; ++i) {
        TaskItem t = server0.at(i);
        t.index += 1000;
        server << t;
    }
    QSet<QString> keeping;
    for (int n = 0; n < 20; ++n)
        keeping.insert(QStringLiteral("note_%1").arg(n * 15, 4, 10, QLatin1Char('0')));
    for (auto _ : state)
        benchmark::DoNotOptimize(TasksStore::merge(server, local, keeping));
}
BENCHMARK(merge)->Unit(benchmark::kMicrosecond);

// Typing "item 1", "item 12", "item 123" then erasing back, grouped by
// meeting: each step filters, groups and updates the rows model.
void keystroke(benchmark::State &state)
{
    const QList<TaskItem> tasks = makeTasks();
    const TaskLogic::Context now = context();
    const User me = user();
    // The last entry matches every task's text. The steps wrap around after six, and no entry
    // equals the one before it, so each pass changes the query.
    const QStringList typed{"item 1", "item 12", "item 123", "item 12", "item 1", "item "};
    TaskListRows model;
    TasksPageRules::ListFilters filters;
    // Fills the model before timing starts, so the first timed step updates existing rows as the
    // later ones do.
    model.setRows(TasksPageRules::rows(TaskLogic::groups(tasks, filters.group, me, now), true));
    qsizetype step = 0;
    for (auto _ : state) {
        filters.query = typed.at(step++ % typed.size());
        const QList<TaskItem> kept = TasksPageRules::filtered(TasksPageRules::forAssignee(tasks, "all"), filters);
        model.setRows(TasksPageRules::rows(TaskLogic::groups(kept, filters.group, me, now), true));
    }
}
BENCHMARK(keystroke)->Unit(benchmark::kMillisecond);

} // namespace
