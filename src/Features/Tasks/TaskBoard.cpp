/*
 * Runs the board's drag and drop and keeps four list models, one per lane, in step with the tasks.
 * Views report measured frames, dragged and ended pass pointer positions through BoardRules, and a
 * changed slot goes to setDrag, which calls relayout to rebuild the lanes' rows. setEntries turns
 * the new rows into small model changes. A drop clears the drag and then asks the store to move
 * the task; changed tasks come back through itemsChanged.
 */
#include "Features/Tasks/TaskBoard.h"

#include "Core/Wiring/Follow.h"
#include "Design/Theme.h"
#include "Features/Tasks/TaskLogic.h"
#include "Features/Tasks/TaskViews.h"
#include "Features/Tasks/TasksStore.h"
#include "Platform/Cursor/CursorStack.h"

#include <QtCore/QSet>

#include <algorithm>

namespace Velto {

void BoardPointer::setAt(QPointF at)
{
    if (at == m_at)
        return;
    m_at = at;
    emit atChanged();
}

BoardLane::BoardLane(QString id, QString label, QObject *parent)
    : QAbstractListModel(parent), m_id(std::move(id)), m_label(std::move(label))
{
}

QColor BoardLane::dot() const
{
    if (m_id == u"open")
        return QColor::fromRgbF(1, 1, 1, 0.25f);
    if (m_id == u"in_progress")
        return QColor::fromRgbF(1, 1, 1, 0.70f);
    if (m_id == u"in_review")
        return QColor::fromRgbF(1, 1, 1, 0.45f);
    return Design::Theme::primary();
}

// The gap is a row but not a task, so it isn't counted.
int BoardLane::count() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const BoardRules::Entry &e) { return e.kind == BoardRules::Entry::Kind::card; }));
}

void BoardLane::setEntries(const QList<BoardRules::Entry> &next)
{
    const int before = count();
    const bool wasEmpty = m_entries.isEmpty();
    // Rows that went, then each place in order: kept, moved up from later,
    // or new. Rows are named by their ids, so a card keeps its delegate.
    QSet<QString> nextIds;
    for (const auto &e : next)
        nextIds.insert(e.id());
    // Goes from the end so that a removal doesn't shift the rows still to be checked.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (!nextIds.contains(m_entries[i].id())) {
            beginRemoveRows({}, int(i), int(i));
            m_entries.removeAt(i);
            endRemoveRows();
        }
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QString id = next[i].id();
        qsizetype at = -1;
        // Rows before i already match next, so the search starts at i. Going from A, B, C to C, A:
        // B was removed above, C is found at 1 and moved to 0, and A is then in place at 1.
        for (qsizetype j = i; j < m_entries.size(); ++j)
            if (m_entries[j].id() == id) {
                at = j;
                break;
            }
        if (at < 0) {
            beginInsertRows({}, int(i), int(i));
            m_entries.insert(i, next[i]);
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The row moves up, since at is greater than i here. beginMoveRows refuses a
            // destination at the moved row or right after it.
            beginMoveRows({}, int(at), int(at), {}, int(i));
            m_entries.move(at, i);
            endMoveRows();
        }
        if (!(m_entries[i] == next[i])) {
            m_entries[i] = next[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    // Emptiness is checked apart from the count, since a gap entering an empty lane leaves the
    // count at 0 while the lane now has a row.
    if (count() != before || m_entries.isEmpty() != wasEmpty)
        emit countChanged();
}

void BoardLane::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    emit targetedChanged();
}

int BoardLane::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant BoardLane::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const BoardRules::Entry &e = m_entries[index.row()];
    const bool gap = e.kind == BoardRules::Entry::Kind::gap;
    switch (role) {
    case KeyRole: return e.id();
    case GapRole: return gap;
    case TaskRole: return gap ? QVariantMap() : TaskViews::toMap(e.task);
    case TaskIdRole: return gap ? QString() : e.task.id();
    case DimmedRole: return e.dimmed;
    case GapHeightRole: return e.height;
    default: return {};
    }
}

QHash<int, QByteArray> BoardLane::roleNames() const
{
    return {{KeyRole, "key"},       {GapRole, "isGap"},     {TaskRole, "task"},
            {TaskIdRole, "taskId"}, {DimmedRole, "dimmed"}, {GapHeightRole, "gapHeight"}};
}

TaskBoard::TaskBoard(QObject *parent) : QObject(parent), m_pointer(new BoardPointer(this))
{
    const auto &lanes = TaskLogic::lanes();
    // Needs at least four lanes from TaskLogic, and keeps their order.
    for (int i = 0; i < 4; ++i)
        m_lanes[i] = new BoardLane(lanes[i].id, lanes[i].label, this);
    m_rows.setRows(BoardRules::rows(m_width));
}

TaskBoard::~TaskBoard()
{
    // A board that goes mid-drag leaves no closed hand behind.
    if (m_handShown && m_cursors)
        m_cursors->pop();
}

QObject *TaskBoard::storeObject() const
{
    return m_store.data();
}

void TaskBoard::setStoreObject(QObject *store)
{
    setStore(qobject_cast<TasksStore *>(store));
}

void TaskBoard::setStore(TasksStore *store)
{
    // Once setTasks has handed in a list, store changes no longer replace it.
    const auto itemsChanged = [this] {
        if (m_followsStore)
            relayout();
    };
    if (!Velto::follow(this, m_store, store, itemsChanged, &TasksStore::itemsChanged))
        return;
    relayout();
    emit storeChanged();
}

QObject *TaskBoard::cursorsObject() const
{
    return m_cursors.data();
}

void TaskBoard::setCursorsObject(QObject *cursors)
{
    setCursors(qobject_cast<Platform::CursorStack *>(cursors));
}

void TaskBoard::setCursors(Platform::CursorStack *cursors)
{
    if (cursors == m_cursors)
        return;
    m_cursors = cursors;
    emit cursorsChanged();
}

void TaskBoard::setTasks(QList<TaskItem> tasks)
{
    m_followsStore = false;
    m_tasks = std::move(tasks);
    relayout();
}

void TaskBoard::setWidth(double width)
{
    if (width == m_width)
        return;
    // widthChanged is sent only when the lanes per row change: going from 900 to 1000 stays at
    // four and is stored silently, while 900 to 800 drops to two and rebuilds the rows.
    const bool rowsChange = BoardRules::lanesPerRow(width) != BoardRules::lanesPerRow(m_width);
    m_width = width;
    if (rowsChange) {
        m_rows.setRows(BoardRules::rows(m_width));
        emit widthChanged();
    }
}

QList<QObject *> TaskBoard::lanes() const
{
    return {m_lanes.begin(), m_lanes.end()};
}

BoardLane *TaskBoard::lane(const QString &id) const
{
    for (BoardLane *l : m_lanes)
        if (l->laneId() == id)
            return l;
    return nullptr;
}

QVariantMap TaskBoard::dragTask() const
{
    return m_drag ? TaskViews::toMap(m_drag->task) : QVariantMap();
}

QSizeF TaskBoard::dragSize() const
{
    return m_drag ? m_drag->size : QSizeF();
}

QSizeF TaskBoard::dragGrab() const
{
    return m_drag ? m_drag->grab : QSizeF();
}

void TaskBoard::recordLane(const QString &lane, const QRectF &frame)
{
    QRectF &kept = m_geometry.lanes[lane];
    if (kept == frame)
        return;
    kept = frame;
    if (BoardLane *l = this->lane(lane))
        emit l->moved();
}

void TaskBoard::recordCard(const QString &lane, const QString &taskId, const QRectF &frame, QObject *by)
{
    const QString key = BoardRules::cardKey(lane, taskId);
    m_geometry.cards.insert(key, frame);
    m_cardWriters.insert(key, by);
}

void TaskBoard::forgetCard(const QString &lane, const QString &taskId, QObject *by)
{
    const QString key = BoardRules::cardKey(lane, taskId);
    // A card's new delegate can record its frame before the old one is torn down. The late call
    // from the old one must not erase the newer frame, so only the last writer may remove it.
    if (m_cardWriters.value(key) != by)
        return;
    m_geometry.cards.remove(key);
    m_cardWriters.remove(key);
}

void TaskBoard::recordGap(const QString &lane, const QRectF &frame, QObject *by)
{
    m_geometry.gaps.insert(lane, frame);
    m_gapWriters.insert(lane, by);
}

void TaskBoard::forgetGap(const QString &lane, QObject *by)
{
    // The same last-writer rule as for cards, here for a gap row that was replaced within its
    // lane.
    if (m_gapWriters.value(lane) != by)
        return;
    m_geometry.gaps.remove(lane);
    m_gapWriters.remove(lane);
}

void TaskBoard::dragged(QPointF start, QPointF current)
{
    if (!m_drag) {
        // The pick is made from where the gesture began, not where the pointer is now. If no card
        // lies there, nothing changes.
        const auto pick = BoardRules::pickUp(start, m_tasks, m_geometry);
        if (!pick)
            return;
        // Set before the drag is announced, so a view that reacts to dragChanged finds the
        // pointer's current position.
        m_pointer->setAt(current);
        const QPointF grab = start - pick->frame.topLeft();
        if (m_cursors) {
            m_cursors->pushClosedHand();
            m_handShown = true;
        }
        setDrag(BoardRules::CardDrag{pick->task, pick->frame.size(), QSizeF(grab.x(), grab.y()), std::nullopt});
    }
    m_pointer->setAt(current);
    const auto slot = BoardRules::slot(current, *m_drag, m_tasks, m_geometry);
    // Moves within one slot just update the pointer; the lanes are rebuilt when the slot changes.
    if (slot != m_drag->slot) {
        auto next = *m_drag;
        next.slot = slot;
        setDrag(next);
    }
}

void TaskBoard::ended(QPointF at)
{
    if (!m_drag)
        return;
    auto slot = BoardRules::slot(at, *m_drag, m_tasks, m_geometry);
    // A release over no lane falls back to the slot still shown from the last move. If that is
    // empty too, the card is let go without a move.
    if (!slot)
        slot = m_drag->slot;
    letGo(slot);
}

void TaskBoard::setPressing(bool pressing)
{
    m_pressing = pressing;
    if (pressing)
        return;
    // Queued, so an ended call made in the same round of event handling drops the card first and
    // leaves no drag here. Without one, the drag is called off with no move. A press begun
    // meanwhile sets m_pressing again, and the check then does nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_pressing && m_drag)
                letGo(std::nullopt);
        },
        Qt::QueuedConnection);
}

void TaskBoard::letGo(const std::optional<BoardRules::Slot> &slot)
{
    if (m_handShown) {
        m_handShown = false;
        if (m_cursors)
            m_cursors->pop();
    }
    // Copied out because setDrag clears m_drag.
    const TaskItem task = m_drag->task;
    // The drag is cleared before the move, so a relayout brought on by itemsChanged no longer
    // draws the gap.
    setDrag(std::nullopt);
    if (slot && m_store)
        m_store->move(task, slot->lane, slot->before);
}

void TaskBoard::setDrag(std::optional<BoardRules::CardDrag> drag)
{
    m_drag = std::move(drag);
    // The lanes are rebuilt before the signal, so listeners find rows that match the new drag.
    relayout();
    emit dragChanged();
}

void TaskBoard::relayout()
{
    if (m_followsStore)
        m_tasks = m_store ? m_store->tasks() : QList<TaskItem>();
    for (BoardLane *l : m_lanes) {
        QList<TaskItem> mine;
        // laneOf gives every task a lane, so one with an unknown status still gets a card.
        for (const TaskItem &t : m_tasks)
            if (BoardRules::laneOf(t) == l->laneId())
                mine.append(t);
        l->setEntries(BoardRules::entries(l->laneId(), mine, m_drag));
        l->setTargeted(m_drag && m_drag->slot && m_drag->slot->lane == l->laneId());
    }
}

} // namespace Velto

#include "moc_TaskBoard.cpp"
