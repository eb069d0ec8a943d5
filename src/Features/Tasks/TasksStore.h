#pragma once

#include "Backend/APIClient.h"
#include "Models/Bodies.h"
#include "Models/NoteSummary.h"
#include "Models/Tasks.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <deque>
#include <functional>
#include <optional>

namespace Velto::Platform {
class Clock;
}

namespace Velto {

/// The user's tasks and every change to them. Changes show at once and are
/// sent afterwards; a failed one is undone (only while the task still shows
/// it) and leaves a sentence in lastError. A task is addressed by its note
/// and its index there, and a delete renumbers the later tasks of the note,
/// so one note's requests go out one at a time in the order they were made
/// while notes don't wait for each other. Each queued request names its
/// task by an identity of the store's own: the index it sends is worked out
/// when it goes, from the deletes of that note that succeeded before it, so
/// a failed delete never sends a later request to a neighbour.
///
/// The list keeps the user's own order across reloads. reset() (sign-out)
/// cancels everything under way: a request queued before it is never sent
/// and nothing that was under way changes the store afterwards.
class TasksStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool notesLoaded READ notesLoaded NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
public:
    /// `clock` stamps the completion time of tasks moved to done.
    TasksStore(APIClient api, Platform::Clock *clock, QObject *parent = nullptr);
    ~TasksStore() override;

    /// The tasks in the order shown.
    const QList<TaskItem> &tasks() const { return m_items; }
    /// The ready notes a task may be added to, in the service's order.
    const QList<NoteSummary> &meetings() const { return m_meetings; }
    /// The first load has ended, well or not.
    bool loaded() const { return m_loaded; }
    /// The first load failed and nothing is shown yet.
    bool failed() const { return m_failed; }
    /// The meetings were fetched once (since the last reset), well or not.
    bool notesLoaded() const { return m_notesLoaded; }
    /// The sentence of the last failed change or add, until cleared.
    std::optional<QString> lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    void clearError() { setLastError(std::nullopt); }
    /// Requests of `note` queued or under way.
    bool hasOutstanding(const QString &note) const { return m_chains.contains(note); }
    /// Requests of every note queued or under way.
    int outstanding() const;

    /// Fetches the list and merges it in: notes with requests under way, or
    /// changed since this load began, keep what is shown. Only the first
    /// load reports a failure (failed()); later ones keep the list quietly.
    QCoro::Task<> load();
    /// Shows the loading state again and loads.
    QCoro::Task<> retry();
    /// Fetches the first hundred notes once and keeps the ready ones; a
    /// failure leaves none.
    QCoro::Task<> loadNotes();
    /// Adds a task, then reloads (the new task comes last). False on
    /// failure, with its sentence in lastError.
    QCoro::Task<bool> create(NewTaskBody body);

    /// Moves `task` to `status` in front of the task `before` names (by id),
    /// else at the end of the list; a move within its lane is local only.
    /// Moving to "done" stamps the completion time, away from it clears it.
    /// True when a request was queued.
    bool move(const TaskItem &task, const QString &status, const std::optional<QString> &before = std::nullopt);
    /// Sets or clears (none or empty) the priority. True when queued.
    bool setPriority(const TaskItem &task, const std::optional<QString> &priority);
    /// Sets or clears (none or empty) the due day "yyyy-MM-dd". True when queued.
    bool setDueDate(const TaskItem &task, const std::optional<QString> &day);
    /// Removes the task; the later tasks of its note move up one index. A
    /// failed delete puts it back where it was. True when queued.
    bool remove(const TaskItem &task);

    /// Empties the lists and flags, clears the sentence and cancels every
    /// request under way or queued (sign-out).
    void reset();

    /// `server` merged into `local`: notes in `keeping` stay as `local` has
    /// them; other tasks keep the local order while their status is the
    /// same; new tasks and those whose status the service changed follow in
    /// the service's order; tasks the service dropped go.
    static QList<TaskItem> merge(const QList<TaskItem> &server, const QList<TaskItem> &local,
                                 const QSet<QString> &keeping);

signals:
    void changed();
    void itemsChanged();
    void meetingsChanged();
    void lastErrorChanged();

private:
    using Undo = std::function<bool(TaskItem &)>;
    /// One queued request: a change (edit set) or a delete of the task the
    /// store knows as `key`.
    struct Op {
        quint64 key = 0;
        std::optional<TaskEdit> edit;
        Undo undo;
        TaskItem removed;       ///< a delete: the task as it was
        qsizetype position = 0; ///< a delete: where it stood in the list
    };
    /// One note's requests while any is queued or under way.
    struct Chain {
        std::deque<Op> ops;         ///< the front one is under way
        QHash<quint64, int> origin; ///< each task's index on the service when the chain began
        QList<int> deletedThere;    ///< origins of deletes that succeeded
        QSet<quint64> deletedHere;  ///< tasks deleted on screen (queued or done)
    };

    Chain &chainFor(const QString &note);
    void enqueue(const QString &note, Op op);
    QCoro::Task<> runChain(QString note, CancelToken token);
    void finish(const QString &note, const Op &op, std::exception_ptr failure);
    void renumber(const QString &note, const Chain &chain, QList<TaskItem> &items, const QList<quint64> &keys) const;
    bool edit(const TaskItem &task, TaskEdit change, const std::function<bool(const TaskItem &)> &unchanged,
              const std::function<void(TaskItem &)> &apply, const std::function<Undo(const TaskItem &)> &undoFor);

    qsizetype positionOf(const QString &id) const;
    qsizetype positionOfKey(quint64 key) const;
    void assign(QList<TaskItem> items, QList<quint64> keys);
    void setFlags(bool loaded, bool failed, bool notesLoaded);
    void setLastError(std::optional<QString> error);
    QString stamp() const;

    APIClient m_api;
    Platform::Clock *m_clock = nullptr;
    QList<TaskItem> m_items;
    QList<quint64> m_keys; ///< the store's identity of each task, beside m_items
    quint64 m_nextKey = 0;
    QList<NoteSummary> m_meetings;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_notesLoaded = false;
    bool m_notesLoading = false;
    std::optional<QString> m_lastError;
    QHash<QString, Chain> m_chains;
    /// When each note's last request ended, on m_tick; kept while loads run.
    QHash<QString, quint64> m_changedAt;
    quint64 m_tick = 0;
    int m_loadsRunning = 0;
    /// Cancelled by reset() and on destruction; everything under way holds its token.
    CancelSource m_cancel;
};

} // namespace Velto
