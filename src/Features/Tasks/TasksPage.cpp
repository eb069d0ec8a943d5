/*
 * Feeds the Tasks page: it takes the store's tasks, narrows them by assignee, and derives the
 * tiles, the board's tasks and the grouped rows of the list. Changes run through two steps.
 * refresh recomputes what depends on the store, the user or the assignee and ends in refreshList,
 * which redoes the list and its state and is enough alone when just the mode or a list filter
 * changes. The host supplies the services, any of which may be absent, and rows reach the views
 * through a model that is edited in place by key.
 */
#include "Features/Tasks/TasksPage.h"

#include "Core/Async/Tasks.h"
#include "Features/Notes/NoteText.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Shell/Navigation.h"
#include "Features/Tasks/TaskBoard.h"
#include "Features/Tasks/TaskViews.h"
#include "Platform/Clock.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QSet>

namespace Velto {

namespace {

/// Beyond this many moves a new list is one reset: a regrouping moves
/// nearly every row, and rebuilding the rows in view is cheaper then.
constexpr int kMostMoves = 32;

} // namespace

// --- TasksPageHost

TasksPageHost::TasksPageHost(TasksPageDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

std::optional<User> TasksPageHost::user() const
{
    // Calling an empty std::function throws, so a missing callback counts as nobody signed in.
    return m_deps.user ? m_deps.user() : std::nullopt;
}

// Reads the clock on each call, so "now" is as fresh as the last refresh that asked for it.
// Without a clock the context keeps its default.
TaskLogic::Context TasksPageHost::context() const
{
    TaskLogic::Context context;
    if (m_deps.clock)
        context.now = m_deps.clock->now();
    return context;
}

void TasksPageHost::openNote(const QString &noteId)
{
    if (noteId.isEmpty())
        return;
    // Without a notes store no note counts as held, so the web page is used. If there is no opener
    // either, nothing happens.
    if (!m_deps.notes || !m_deps.notes->summary(noteId)) {
        if (m_deps.opener)
            m_deps.opener->open(NoteText::webURL(noteId, m_deps.webBase));
        return;
    }
    if (m_deps.navigation)
        m_deps.navigation->openTaskNote(noteId);
}

void TasksPageHost::record()
{
    if (m_deps.record)
        m_deps.record();
}

// --- TaskListRows

void TaskListRows::setRows(QList<TasksPageRules::Row> next)
{
    // The keys of the new list decide which old rows stay. Keys have to be unique within a list,
    // because rows are matched by key alone.
    QSet<QString> nextKeys;
    nextKeys.reserve(next.size());
    for (const auto &row : next)
        nextKeys.insert(row.key);
    // Rows that went, a run at a time from the end.
    for (qsizetype end = m_rows.size(); end > 0;) {
        if (nextKeys.contains(m_rows[end - 1].key)) {
            --end;
            continue;
        }
        // Widens the run downwards while the rows before it are gone too. With old rows A B C D
        // and new rows A D, D stays, then C and B leave together as rows 1 to 2. Working from the
        // end keeps the indexes still to be visited valid.
        qsizetype start = end - 1;
        while (start > 0 && !nextKeys.contains(m_rows[start - 1].key))
            --start;
        beginRemoveRows({}, int(start), int(end - 1));
        m_rows.remove(start, end - start);
        endRemoveRows();
        end = start;
    }
    // Taken after the removals, so a key of the new list that is not in here belongs to a new row.
    QSet<QString> kept;
    kept.reserve(m_rows.size());
    for (const auto &row : m_rows)
        kept.insert(row.key);
    // Then each place in order: kept, moved up from later, or new (a run
    // of new rows goes in at once).
    int moves = 0;
    // Before each pass the first i rows already match the new list. Say A C D remain and the new
    // list is A D E C: A matches, D moves from 2 to 1 giving A D C, E is inserted at 2, and C is
    // then in place at 3. No separate trimming is needed at the end, since rows not in the new
    // list are already gone.
    for (qsizetype i = 0; i < next.size();) {
        if (!kept.contains(next[i].key)) {
            qsizetype j = i;
            while (j < next.size() && !kept.contains(next[j].key))
                ++j;
            beginInsertRows({}, int(i), int(j - 1));
            // Opens the gap with blank rows and fills it before endInsertRows, so views never read
            // the blanks.
            m_rows.insert(i, j - i, TasksPageRules::Row());
            std::copy(next.cbegin() + i, next.cbegin() + j, m_rows.begin() + i);
            endInsertRows();
            i = j;
            continue;
        }
        // Row i exists here: a kept key that is not yet placed is still at i or later.
        if (m_rows[i].key != next[i].key) {
            // The 33rd move gives up on single steps. The rows are consistent at this point, so a
            // reset can replace them whole, and the return is needed because next has been moved
            // from.
            if (++moves > kMostMoves) {
                beginResetModel();
                m_rows = std::move(next);
                endResetModel();
                return;
            }
            // The search has no end check. It stops because the key was kept and, being unique,
            // cannot lie among the rows already placed.
            qsizetype at = i + 1;
            while (m_rows[at].key != next[i].key)
                ++at;
            // For a move upwards the destination is the row it lands in front of, which is i
            // itself. Moving down would need a different number.
            beginMoveRows({}, int(at), int(at), {}, int(i));
            m_rows.move(at, i);
            endMoveRows();
        }
        // Runs after a move as well, since a row can change place and values at once. No roles are
        // named, so views reread them all for this row.
        if (!(m_rows[i] == next[i])) {
            m_rows[i] = next[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
        ++i;
    }
}

int TaskListRows::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TaskListRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TasksPageRules::Row &row = m_rows[index.row()];
    const bool header = row.kind == TasksPageRules::Row::Kind::header;
    switch (role) {
    case KindRole: return header ? QStringLiteral("header") : QStringLiteral("task");
    case RowKeyRole: return row.key;
    case SectionRole: return row.section;
    case LabelRole: return row.label;
    case CountRole: return row.count;
    case ByMeetingRole: return row.byMeeting;
    case FirstSectionRole: return row.firstSection;
    // Headers carry no task, so they answer with an empty map and an empty id instead of values
    // from a blank task.
    case TaskRole: return header ? QVariantMap() : TaskViews::toMap(row.task);
    case TaskIdRole: return header ? QString() : row.task.id();
    case FirstRole: return row.first;
    case LastRole: return row.last;
    default: return {};
    }
}

// These are the names QML delegates bind to. A new role needs its place in the enum, in data and
// here.
QHash<int, QByteArray> TaskListRows::roleNames() const
{
    return {{KindRole, "kind"},
            {RowKeyRole, "rowKey"},
            {SectionRole, "section"},
            {LabelRole, "label"},
            {CountRole, "count"},
            {ByMeetingRole, "byMeeting"},
            {FirstSectionRole, "firstSection"},
            {TaskRole, "task"},
            {TaskIdRole, "taskId"},
            {FirstRole, "first"},
            {LastRole, "last"}};
}

// --- TasksPageModel

TasksPageModel::TasksPageModel(QObject *parent) : QObject(parent), m_rows(new TaskListRows(this))
{
    // Runs without a host, so the options and tiles are built from an empty list before the
    // services arrive.
    refresh();
}

QObject *TasksPageModel::hostObject() const
{
    return m_host;
}

void TasksPageModel::setHostObject(QObject *host)
{
    // An object of another type becomes null here, which clears the host.
    setHost(qobject_cast<TasksPageHost *>(host));
}

void TasksPageModel::setHost(TasksPageHost *host)
{
    if (host == m_host)
        return;
    if (m_host) {
        disconnect(m_host, nullptr, this, nullptr);
        // The old store is reached through m_host, so its signals have to be cut before m_host
        // changes. Otherwise the old store would go on refreshing this page.
        if (TasksStore *s = store())
            disconnect(s, nullptr, this, nullptr);
    }
    m_host = host;
    if (m_host) {
        connect(m_host, &TasksPageHost::userChanged, this, &TasksPageModel::refresh);
        if (TasksStore *s = store()) {
            connect(s, &TasksStore::itemsChanged, this, &TasksPageModel::refresh);
            connect(s, &TasksStore::changed, this, &TasksPageModel::refresh);
            connect(s, &TasksStore::lastErrorChanged, this, &TasksPageModel::lastErrorChanged);
        }
    }
    emit hostChanged();
    // The error text is read from the store, so a new host can change it without the store
    // signalling anything.
    emit lastErrorChanged();
    // Shows what the store already holds before the load is started.
    refresh();
    // A page is made anew each time it is shown: it loads the list once it
    // has its services.
    if (m_host)
        load();
}

TasksStore *TasksPageModel::store() const
{
    return m_host ? m_host->store() : nullptr;
}

QStringList TasksPageModel::modes()
{
    return {QStringLiteral("List"), QStringLiteral("Kanban")};
}

// Names outside modes are ignored. The tasks, tiles and board do not depend on the mode, so
// redoing the list is enough.
void TasksPageModel::setMode(const QString &mode)
{
    if (mode == m_mode || !modes().contains(mode))
        return;
    m_mode = mode;
    emit modeChanged();
    refreshList();
}

void TasksPageModel::setAssignee(const QString &assignee)
{
    if (assignee == m_assignee)
        return;
    m_assignee = assignee;
    emit assigneeChanged();
    // The tiles and the board follow the assignee too, so this needs the full refresh, unlike the
    // list filters.
    refresh();
}

QVariantList TasksPageModel::assigneeOptions() const
{
    return TasksPageRules::optionList(m_options);
}

bool TasksPageModel::loaded() const
{
    const TasksStore *s = store();
    return s && s->loaded();
}

void TasksPageModel::setAdding(bool adding)
{
    if (adding == m_adding)
        return;
    m_adding = adding;
    emit addingChanged();
}

void TasksPageModel::setStatus(const QString &status)
{
    if (status == m_filters.status)
        return;
    m_filters.status = status;
    emit filtersChanged();
    refreshList();
}

void TasksPageModel::setPriority(const QString &priority)
{
    if (priority == m_filters.priority)
        return;
    m_filters.priority = priority;
    emit filtersChanged();
    refreshList();
}

void TasksPageModel::pickGroup(const QString &id)
{
    // Compared after the conversion, so an unknown id picked while already grouped by meeting
    // signals nothing.
    const TaskLogic::GroupMode mode = TasksPageRules::groupFromId(id);
    if (mode == m_filters.group)
        return;
    m_filters.group = mode;
    emit filtersChanged();
    refreshList();
}

void TasksPageModel::setQuery(const QString &query)
{
    if (query == m_filters.query)
        return;
    m_filters.query = query;
    emit filtersChanged();
    refreshList();
}

QVariantList TasksPageModel::statusOptions()
{
    return TasksPageRules::optionList(TasksPageRules::statusOptions());
}

QVariantList TasksPageModel::priorityOptions()
{
    return TasksPageRules::optionList(TasksPageRules::priorityFilterOptions());
}

QVariantList TasksPageModel::groupOptions()
{
    return TasksPageRules::optionList(TasksPageRules::groupOptions());
}

void TasksPageModel::clearFilters()
{
    const TasksPageRules::ListFilters next = TasksPageRules::cleared(m_filters);
    if (next == m_filters)
        return;
    // Assigned in one go, so the views get one signal and the list is rebuilt once, not once per
    // filter.
    m_filters = next;
    emit filtersChanged();
    refreshList();
}

bool TasksPageModel::filtersOnOneLine(double width)
{
    return TasksPageRules::filtersOnOneLine(width);
}

QString TasksPageModel::lastError() const
{
    const TasksStore *s = store();
    return s ? s->lastErrorText() : QString();
}

QVariantMap TasksPageModel::stateCard() const
{
    const TasksPageRules::StateCard card = TasksPageRules::stateCard(m_listState);
    return {{QStringLiteral("symbol"), card.symbol},
            {QStringLiteral("title"), card.title},
            {QStringLiteral("line"), card.line},
            {QStringLiteral("action"), card.action}};
}

bool TasksPageModel::showsFilters() const
{
    using TasksPageRules::ListState;
    return m_listState == ListState::list || m_listState == ListState::noMatch;
}

void TasksPageModel::runStateAction()
{
    // Acts on the state held now, the same one stateCard describes, so button and action agree. In
    // the list state there is nothing to do.
    switch (m_listState) {
    case TasksPageRules::ListState::error: retry(); break;
    case TasksPageRules::ListState::noMatch: clearFilters(); break;
    case TasksPageRules::ListState::noTasks: record(); break;
    case TasksPageRules::ListState::list: break;
    }
}

void TasksPageModel::attachBoard(QObject *board)
{
    // Anything but a TaskBoard leaves no board attached. A real one gets the tasks at once, as it
    // would otherwise wait for the next refresh.
    m_board = qobject_cast<TaskBoard *>(board);
    if (m_board)
        m_board->setTasks(m_tasks);
}

void TasksPageModel::load()
{
    if (TasksStore *s = store())
        spawn(s->load());
}

void TasksPageModel::retry()
{
    if (TasksStore *s = store())
        spawn(s->retry());
}

void TasksPageModel::clearError()
{
    if (TasksStore *s = store())
        s->clearError();
}

void TasksPageModel::openNote(const QString &noteId)
{
    if (m_host)
        m_host->openNote(noteId);
}

void TasksPageModel::record()
{
    if (m_host)
        m_host->record();
}

void TasksPageModel::refresh()
{
    const TasksStore *s = store();
    // Stands in for the store's list when there is no store. Being static, it outlives the
    // reference below.
    static const QList<TaskItem> none;
    const QList<TaskItem> &all = s ? s->tasks() : none;
    m_tasks = TasksPageRules::forAssignee(all, m_assignee);
    // Built from the whole list, not the narrowed one. Otherwise picking one assignee would remove
    // the others from the choices.
    m_options = TasksPageRules::assigneeOptions(all);
    const TaskLogic::Context context = m_host ? m_host->context() : TaskLogic::Context();
    m_tiles.setRows(TasksPageRules::tiles(TaskLogic::counts(m_tasks, context)));
    if (m_board)
        m_board->setTasks(m_tasks);
    // Sent once tasks, options, tiles and board are up to date, because views reread on this
    // signal. It also announces loaded, which has no signal of its own.
    emit tasksChanged();
    refreshList();
}

void TasksPageModel::refreshList()
{
    using TasksPageRules::ListState;
    const TasksStore *s = store();
    QList<TaskLogic::Group> groups;
    // The board needs no grouping; the list's state is decided again on
    // the switch to it.
    if (!m_tasks.isEmpty() && listMode()) {
        const TaskLogic::Context context = m_host ? m_host->context() : TaskLogic::Context();
        groups = TaskLogic::groups(TasksPageRules::filtered(m_tasks, m_filters), m_filters.group,
                                   m_host ? m_host->user() : std::nullopt, context);
    }
    // An empty store and an assignee without tasks are passed apart. Groups stay empty in Kanban
    // mode, so they count as a missing match in list mode only: five tasks and a search that fits
    // none pass false, false, false, true when nothing failed.
    const ListState state = TasksPageRules::listState(s && s->failed(), !s || s->tasks().isEmpty(), m_tasks.isEmpty(),
                                                      listMode() && groups.isEmpty());
    const bool showsRows = listMode() && state == ListState::list;
    // Outside the list state the rows are emptied. They are set before listChanged goes out, so a
    // view reacting to the new state finds them ready.
    m_rows->setRows(showsRows ? TasksPageRules::rows(groups, m_filters.group == TaskLogic::GroupMode::meeting)
                              : QList<TasksPageRules::Row>());
    if (state != m_listState) {
        m_listState = state;
        emit listChanged();
    }
}

} // namespace Velto

#include "moc_TasksPage.cpp"
