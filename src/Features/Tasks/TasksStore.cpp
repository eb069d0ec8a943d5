/*
 * Holds the task list, shows each change at once and then sends it to the service, undoing it if
 * the request fails. Requests for one note go out one at a time through a chain, because the
 * service addresses a task by its index in the note and a delete shifts the later ones. m_keys
 * runs in step with m_items and gives each task a local key that survives such shifts. Loads merge
 * the service's answer into the shown list but leave notes with unsettled changes alone.
 * Coroutines check the store and their cancel token after each wait, before touching state.
 */
#include "Features/Tasks/TasksStore.h"

#include "Backend/Endpoints.h"
#include "Core/Async/Tasks.h"
#include "Platform/Clock.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTasksStore, "velto.tasks")

namespace Velto {

namespace {

// The one status that carries a completion time; moving to any other clears it.
const QString kDone = QStringLiteral("done");

QString addFailed()
{
    return QStringLiteral("Could not add that task.");
}
QString updateFailed()
{
    return QStringLiteral("Could not update that task.");
}
QString deleteFailed()
{
    return QStringLiteral("Could not delete that task.");
}

// An empty priority or day is none.
std::optional<QString> orNone(const std::optional<QString> &value)
{
    // Stored and requested values both pass through here before they are compared, so going from
    // an empty string to no value is no change and sends nothing.
    return value && !value->isEmpty() ? value : std::nullopt;
}

// A task's id without building its text: merging a reload looks up every
// task three times.
struct TaskKey {
    QString note;
    int index = 0;
    bool operator==(const TaskKey &) const = default;
};

// Covers both fields that == compares, so equal keys hash alike, as QHash requires.
size_t qHash(const TaskKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.note, key.index);
}

TaskKey keyOf(const TaskItem &task)
{
    return {task.noteId, task.index};
}

struct Merged {
    QList<TaskItem> items;
    /// For each merged task, the local task it continues, or -1 (new).
    QList<qsizetype> fromLocal;
};

// Contents come from the service, order from the local list. With A, B, C shown and C, A, B, D
// answered, where B's status differs, the first pass takes A and C and the second adds B and D.
// The result is A, C, B, D with fromLocal 0, 2, 1, -1.
Merged mergeLists(const QList<TaskItem> &server, const QList<TaskItem> &local, const QSet<QString> &keeping)
{
    // The notes kept as shown replace what the service says of them.
    QList<TaskItem> list;
    // Runs in step with list: -1 for a row from the service, otherwise the row's position in
    // local.
    QList<qsizetype> origin;
    if (keeping.isEmpty()) {
        list = server;
        origin.fill(-1, server.size());
    } else {
        list.reserve(server.size() + local.size());
        origin.reserve(server.size() + local.size());
        for (const TaskItem &task : server) {
            if (!keeping.contains(task.noteId)) {
                list.append(task);
                origin.append(-1);
            }
        }
        // Only the local rows of a kept note are taken, so a task deleted here does not return
        // while the service still lists it. The passes below put these rows back in their local
        // order.
        for (qsizetype i = 0; i < local.size(); ++i) {
            if (keeping.contains(local.at(i).noteId)) {
                list.append(local.at(i));
                origin.append(i);
            }
        }
    }
    QHash<TaskKey, qsizetype> byId;
    byId.reserve(list.size());
    for (qsizetype p = 0; p < list.size(); ++p)
        byId.insert(keyOf(list.at(p)), p); // a later duplicate replaces an earlier one
    Merged out;
    out.items.reserve(list.size());
    out.fromLocal.reserve(list.size());
    // Whether an id was taken, marked at the position its id indexes.
    QList<bool> taken(list.size(), false);
    QHash<TaskKey, qsizetype> localById;
    localById.reserve(local.size());
    // Local order first, for tasks whose status the service agrees with.
    for (qsizetype i = 0; i < local.size(); ++i) {
        const TaskKey id = keyOf(local.at(i));
        // Recorded even when the task is skipped below: the second pass needs it to recognise a
        // task whose status changed as the same one, so that it keeps its key.
        localById.insert(id, i);
        const auto it = byId.constFind(id);
        if (it == byId.constEnd() || taken.at(*it) || list.at(*it).status != local.at(i).status)
            continue;
        out.items.append(list.at(*it));
        out.fromLocal.append(origin.at(*it) >= 0 ? origin.at(*it) : i);
        taken[*it] = true;
    }
    // Then the rest in the service's order.
    for (qsizetype p = 0; p < list.size(); ++p) {
        const TaskKey id = keyOf(list.at(p));
        // Rows that share an id all lead to the same mark, so an id comes out only once.
        const qsizetype at = byId.value(id);
        if (taken.at(at))
            continue;
        out.items.append(list.at(p));
        out.fromLocal.append(origin.at(p) >= 0 ? origin.at(p) : localById.value(id, -1));
        taken[at] = true;
    }
    return out;
}

} // namespace

TasksStore::TasksStore(APIClient api, Platform::Clock *clock, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_clock(clock)
{
}

TasksStore::~TasksStore()
{
    // Requests still waiting see their token cancelled and end without touching the store.
    m_cancel.cancel();
}

int TasksStore::outstanding() const
{
    int n = 0;
    // The request now being sent is counted too, since finish takes it off the queue only after
    // its answer.
    for (const Chain &chain : m_chains)
        n += int(chain.ops.size());
    return n;
}

QList<TaskItem> TasksStore::merge(const QList<TaskItem> &server, const QList<TaskItem> &local,
                                  const QSet<QString> &keeping)
{
    return mergeLists(server, local, keeping).items;
}

// ---- loads ----

QCoro::Task<> TasksStore::load()
{
    // Two guards are needed after a wait: self tells whether the store still exists, and the token
    // whether reset has emptied it since.
    QPointer<TasksStore> self(this);
    const CancelToken token = m_cancel.token();
    const quint64 started = ++m_tick;
    ++m_loadsRunning;
    std::optional<TaskList> answer;
    try {
        answer = co_await m_api.send(Endpoints::tasks(), token);
    } catch (const Cancelled &) {
        // The counter is not lowered here, because reset sets it to zero itself; lowering it as
        // well would take it below zero.
        co_return;
    } catch (const std::exception &e) {
        qCInfo(lcTasksStore) << "task list failed:" << e.what();
    }
    if (!self || token.isCancelled())
        co_return;
    --m_loadsRunning;
    if (answer) {
        // Notes with requests under way, and notes whose last request ended
        // after this load left (its answer may predate that change), stay
        // as shown.
        QSet<QString> keeping;
        for (auto it = m_chains.cbegin(); it != m_chains.cend(); ++it)
            keeping.insert(it.key());
        // If this load started at tick 5, a note whose request ended at tick 6 stays as shown,
        // while one that ended at tick 4 takes the service's version.
        for (auto it = m_changedAt.cbegin(); it != m_changedAt.cend(); ++it)
            if (it.value() > started)
                keeping.insert(it.key());
        Merged merged = mergeLists(answer->items, m_items, keeping);
        QList<quint64> keys;
        keys.reserve(merged.items.size());
        // A task that continues a local one keeps its key, so queued requests still find it. This
        // reads the old m_keys and must therefore come before assign replaces them.
        for (qsizetype from : merged.fromLocal)
            keys.append(from >= 0 ? m_keys.at(from) : ++m_nextKey);
        assign(std::move(merged.items), std::move(keys));
        setFlags(true, false, m_notesLoaded);
    } else if (!m_loaded) {
        // Loaded is set on failure too, as the first attempt is over. From then on a failing
        // reload changes neither the list nor the flags.
        setFlags(true, true, m_notesLoaded);
    }
    if (m_loadsRunning == 0)
        m_changedAt.clear(); // no load left that began before these
}

QCoro::Task<> TasksStore::retry()
{
    // With loaded cleared, the coming attempt counts as a first one again, so another failure is
    // reported.
    setFlags(false, false, m_notesLoaded);
    return load();
}

QCoro::Task<> TasksStore::loadNotes()
{
    // Later calls return at once, both while the fetch runs and after it has ended, until reset
    // clears the two flags.
    if (m_notesLoaded || m_notesLoading)
        co_return;
    QPointer<TasksStore> self(this);
    const CancelToken token = m_cancel.token();
    m_notesLoading = true;
    QList<NoteSummary> ready;
    try {
        const NotesList list = co_await m_api.send(Endpoints::notes(100, std::nullopt, false), token);
        for (const NoteSummary &note : list.items)
            if (note.noteStatus() == NoteStatus::ready)
                ready.append(note);
    } catch (const Cancelled &) {
        co_return;
    } catch (const std::exception &e) {
        qCInfo(lcTasksStore) << "meeting list failed:" << e.what();
    }
    if (!self || token.isCancelled())
        co_return;
    m_notesLoading = false;
    if (m_meetings != ready) {
        m_meetings = std::move(ready);
        emit meetingsChanged();
    }
    // Set after the meetings are stored, so whoever reacts to the flag already finds the new list.
    setFlags(m_loaded, m_failed, true);
}

QCoro::Task<bool> TasksStore::create(NewTaskBody body)
{
    QPointer<TasksStore> self(this);
    const CancelToken token = m_cancel.token();
    try {
        co_await m_api.send(Endpoints::createTask<CreatedTask>(body), token);
    } catch (const Cancelled &) {
        co_return false;
    } catch (const std::exception &e) {
        if (self && !token.isCancelled())
            setLastError(words(e, addFailed()));
        co_return false;
    }
    if (!self || token.isCancelled())
        co_return false;
    // The new task is not inserted by hand; the reload brings it in with the index the service
    // gave it. The result is true even if that reload fails, because the task was created by then.
    co_await load();
    co_return self && !token.isCancelled();
}

// ---- changes ----

bool TasksStore::move(const TaskItem &task, const QString &status, const std::optional<QString> &before)
{
    // The caller's copy may be out of date, so it serves only to find the task; the stored one is
    // what gets changed.
    const qsizetype from = positionOf(task.id());
    if (from < 0)
        return false;
    TaskItem moved = m_items.at(from);
    const QString oldStatus = moved.status;
    const std::optional<QString> oldCompletedAt = moved.completedAt;
    const bool changes = oldStatus != status;
    if (changes) {
        moved.status = status;
        moved.completedAt = status == kDone ? std::optional(stamp()) : std::nullopt;
    }
    QList<TaskItem> items = m_items;
    QList<quint64> keys = m_keys;
    const quint64 key = keys.at(from);
    items.removeAt(from);
    keys.removeAt(from);
    // The target is looked up after the task is taken out, so its position needs no correction:
    // moving A before C in A, B, C leaves B, C, finds C at 1 and gives B, A, C. Without a target,
    // or with one that is not found, the task goes to the end. Naming the task itself has the same
    // effect.
    qsizetype to = items.size();
    if (before) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i).id() == *before) {
                to = i;
                break;
            }
        }
    }
    items.insert(to, moved);
    keys.insert(to, key);
    if (!changes) {
        // Order within a lane is this computer's alone.
        assign(std::move(items), std::move(keys));
        return false;
    }
    // Must come before enqueue, which would otherwise create a chain with no recorded indexes.
    chainFor(moved.noteId);
    assign(std::move(items), std::move(keys));
    Op op;
    op.key = key;
    op.edit = TaskEdit{TaskEdit::Status{status}};
    // Captures by value, since it runs long after this call has returned. It restores the status
    // and the completion time but not the place in the list.
    op.undo = [status, oldStatus, oldCompletedAt](TaskItem &t) {
        if (t.status != status)
            return false; // moved again since: the later move stands
        t.status = oldStatus;
        t.completedAt = oldCompletedAt;
        return true;
    };
    enqueue(moved.noteId, std::move(op));
    return true;
}

bool TasksStore::setPriority(const TaskItem &task, const std::optional<QString> &priority)
{
    const std::optional<QString> p = orNone(priority);
    // The three functions test for a change, apply it and build its undo. They may capture by
    // reference because edit calls them before it returns; the undo they hand back outlives the
    // call and so holds copies.
    return edit(
        task, TaskEdit{TaskEdit::Priority{p}}, [&](const TaskItem &t) { return orNone(t.priority) == p; },
        [&](TaskItem &t) { t.priority = p; },
        [&](const TaskItem &was) -> Undo {
            return [p, old = was.priority](TaskItem &t) {
                if (orNone(t.priority) != p)
                    return false;
                t.priority = old;
                return true;
            };
        });
}

bool TasksStore::setDueDate(const TaskItem &task, const std::optional<QString> &day)
{
    const std::optional<QString> d = orNone(day);
    return edit(
        task, TaskEdit{TaskEdit::DueDate{d}}, [&](const TaskItem &t) { return orNone(t.dueDate) == d; },
        [&](TaskItem &t) { t.dueDate = d; },
        [&](const TaskItem &was) -> Undo {
            // Works on whatever the task holds when the failure arrives, and returns false without
            // touching it if the day is no longer the one set here.
            return [d, old = was.dueDate](TaskItem &t) {
                if (orNone(t.dueDate) != d)
                    return false;
                t.dueDate = old;
                return true;
            };
        });
}

bool TasksStore::edit(const TaskItem &task, TaskEdit change, const std::function<bool(const TaskItem &)> &unchanged,
                      const std::function<void(TaskItem &)> &apply,
                      const std::function<Undo(const TaskItem &)> &undoFor)
{
    const qsizetype at = positionOf(task.id());
    if (at < 0 || unchanged(m_items.at(at)))
        return false;
    // A copy, because assign replaces the list and the undo needs the values from before the
    // change.
    const TaskItem was = m_items.at(at);
    chainFor(was.noteId);
    QList<TaskItem> items = m_items;
    apply(items[at]);
    Op op;
    op.key = m_keys.at(at);
    op.edit = std::move(change);
    op.undo = undoFor(was);
    // The keys are passed on unchanged, as an edit neither moves nor removes a task.
    assign(std::move(items), m_keys);
    enqueue(was.noteId, std::move(op));
    return true;
}

bool TasksStore::remove(const TaskItem &task)
{
    const qsizetype at = positionOf(task.id());
    if (at < 0)
        return false;
    const TaskItem removed = m_items.at(at);
    // Fetched while the task is still listed, so that a new chain records its index too; the
    // request needs it after the task is gone from the list.
    Chain &chain = chainFor(removed.noteId);
    QList<TaskItem> items = m_items;
    QList<quint64> keys = m_keys;
    const quint64 key = keys.at(at);
    items.removeAt(at);
    keys.removeAt(at);
    // renumber works from this set, so the key has to be in it first. Deleting the second of four
    // tasks then leaves the shown indexes 0, 1 and 2.
    chain.deletedHere.insert(key);
    renumber(removed.noteId, chain, items, keys);
    assign(std::move(items), std::move(keys));
    Op op;
    op.key = key;
    op.removed = removed;
    // The place in the whole list, not the index within the note, used to put the task back if the
    // delete fails.
    op.position = at;
    enqueue(removed.noteId, std::move(op));
    return true;
}

// ---- the request chains ----

TasksStore::Chain &TasksStore::chainFor(const QString &note)
{
    // An existing chain keeps the indexes it started with. The shown ones may already have shifted
    // for deletes the service has not handled yet, so they cannot be recorded again midway.
    auto it = m_chains.find(note);
    if (it != m_chains.end())
        return *it;
    // With nothing under way for the note, what is shown is what the
    // service holds: each task's index is its index there.
    Chain chain;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).noteId == note)
            chain.origin.insert(m_keys.at(i), m_items.at(i).index);
    return *m_chains.insert(note, std::move(chain));
}

void TasksStore::enqueue(const QString &note, Op op)
{
    Chain &chain = m_chains[note];
    chain.ops.push_back(std::move(op));
    // A longer queue already has a runner that will reach this request; a second one would send
    // requests for the note side by side and upset the indexes.
    if (chain.ops.size() == 1)
        spawn(runChain(note, m_cancel.token()));
}

QCoro::Task<> TasksStore::runChain(QString note, CancelToken token)
{
    QPointer<TasksStore> self(this);
    for (;;) {
        if (token.isCancelled())
            co_return;
        const auto it = m_chains.constFind(note);
        if (it == m_chains.constEnd() || it->ops.empty())
            co_return;
        // A copy, since the queue can grow or be cleared while the request is under way.
        const Op op = it->ops.front();
        // The index on the service now: the task's index when the chain
        // began, less the deletes before it that went through.
        const int origin = it->origin.value(op.key);
        // deletedThere holds original indexes as well. With an origin of 5 and deletes of 2 and 7
        // gone through, the request goes to 4. A delete that failed is not in the list and shifts
        // nothing, so the index is worked out just before each request is sent, not when it is
        // queued.
        const int index = origin
                          - int(std::count_if(it->deletedThere.cbegin(), it->deletedThere.cend(),
                                              [origin](int d) { return d < origin; }));
        std::exception_ptr failure;
        try {
            if (op.edit) {
                const Endpoint<Empty> endpoint = Endpoints::editTask(note, index, *op.edit);
                co_await m_api.send(endpoint, token);
            } else {
                const Endpoint<Empty> endpoint = Endpoints::deleteTask(note, index);
                co_await m_api.send(endpoint, token);
            }
        } catch (const Cancelled &) {
            co_return;
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
        if (!self || token.isCancelled())
            co_return;
        finish(note, op, failure);
    }
}

void TasksStore::finish(const QString &note, const Op &op, std::exception_ptr failure)
{
    Chain &chain = m_chains[note];
    // An operation without an edit is a delete.
    if (!op.edit) {
        if (!failure) {
            chain.deletedThere.append(chain.origin.value(op.key));
        } else {
            setLastError(words(failure, deleteFailed()));
            // Back where it stood, and the note's later tasks one index up.
            chain.deletedHere.remove(op.key);
            QList<TaskItem> items = m_items;
            QList<quint64> keys = m_keys;
            // The list may have become shorter meanwhile: a position of 7 in a list of 5 puts the
            // task at the end.
            const qsizetype at = std::min(op.position, items.size());
            items.insert(at, op.removed);
            keys.insert(at, op.key);
            renumber(note, chain, items, keys);
            assign(std::move(items), std::move(keys));
        }
    } else if (failure) {
        setLastError(words(failure, updateFailed()));
        // Undone only while the task is still there and still shows this change.
        const qsizetype at = positionOfKey(op.key);
        if (at >= 0) {
            TaskItem copy = m_items.at(at);
            // The undo works on a copy, so a refused one leaves the shown list untouched.
            if (op.undo && op.undo(copy)) {
                QList<TaskItem> items = m_items;
                items[at] = copy;
                assign(std::move(items), m_keys);
            }
        }
    }
    // Removed only once the outcome is settled; until then the queue is not empty and enqueue
    // starts no second runner.
    chain.ops.pop_front();
    // Stamped after success and failure alike, so that a load already under way does not overwrite
    // the note with an older answer.
    m_changedAt.insert(note, ++m_tick);
    // Dropping the empty chain makes the next change record the indexes afresh, now that shown and
    // served ones agree again.
    if (chain.ops.empty())
        m_chains.remove(note);
}

void TasksStore::renumber(const QString &note, const Chain &chain, QList<TaskItem> &items,
                          const QList<quint64> &keys) const
{
    QList<int> gone;
    for (quint64 key : chain.deletedHere)
        gone.append(chain.origin.value(key));
    // The binary search below needs the indexes in order.
    std::sort(gone.begin(), gone.end());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).noteId != note)
            continue;
        const auto origin = chain.origin.constFind(keys.at(i));
        if (origin == chain.origin.constEnd())
            continue;
        // Subtracts the number of deleted tasks that stood before this one: with 1 and 3 gone,
        // origin 4 becomes 2, origin 2 becomes 1 and origin 0 stays. Starting from the origin and
        // not from the current index makes it harmless to run again after each delete or restore.
        items[i].index = *origin - int(std::lower_bound(gone.cbegin(), gone.cend(), *origin) - gone.cbegin());
    }
}

// ---- state ----

void TasksStore::reset()
{
    // Tokens already handed out stay cancelled, and the new source serves later requests. The tick
    // and key counters are not set back, so a key from before the reset is not given to a later
    // task.
    m_cancel.cancel();
    m_cancel = CancelSource();
    m_chains.clear();
    m_changedAt.clear();
    m_loadsRunning = 0;
    m_notesLoading = false;
    assign({}, {});
    if (!m_meetings.isEmpty()) {
        m_meetings.clear();
        emit meetingsChanged();
    }
    setFlags(false, false, false);
    setLastError(std::nullopt);
}

qsizetype TasksStore::positionOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id() == id)
            return i;
    return -1;
}

qsizetype TasksStore::positionOfKey(quint64 key) const
{
    // The result is also the position in m_items, and -1 if the task is gone.
    return m_keys.indexOf(key);
}

void TasksStore::assign(QList<TaskItem> items, QList<quint64> keys)
{
    // Keys are replaced even when the tasks compare equal, as their pairing may still differ. Both
    // lists are in place before the signal, so a listener never sees them out of step.
    m_keys = std::move(keys);
    if (items == m_items)
        return;
    m_items = std::move(items);
    emit itemsChanged();
}

void TasksStore::setFlags(bool loaded, bool failed, bool notesLoaded)
{
    // Callers pass the current value for a flag they do not mean to change, and a change of
    // several flags gives one signal.
    if (loaded == m_loaded && failed == m_failed && notesLoaded == m_notesLoaded)
        return;
    m_loaded = loaded;
    m_failed = failed;
    m_notesLoaded = notesLoaded;
    emit changed();
}

void TasksStore::setLastError(std::optional<QString> error)
{
    // The same message twice in a row signals only once, unless it was cleared in between.
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    emit lastErrorChanged();
}

QString TasksStore::stamp() const
{
    // Without a clock the system time is used. Either way the text is in UTC, in whole seconds,
    // and ends in Z.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    return now.toUTC().toString(Qt::ISODate);
}

} // namespace Velto

#include "moc_TasksStore.cpp"
