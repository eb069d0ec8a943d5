/*
 * Splits a note's action items into open and done rows and keeps two list models in step with the
 * store. refresh() is the centre: store signals, a change of note, ticks and the done toggle all
 * lead to it, and it regroups the items and updates the rows. The rows hold positions only and ask
 * the section for an item's data when they are read. Ticks go the other way, through save() to the
 * store, whose signals bring later changes back to refresh().
 */
#include "Features/Notes/ActionItemsSection.h"

#include "Core/Async/Tasks.h"
#include "Features/Notes/NotesStore.h"

namespace Velto {

// ---- rows ----

ActionItemRows::ActionItemRows(ActionItemsSection *section) : QAbstractListModel(section), m_section(section) {}

int ActionItemRows::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be a row, has no children.
    return parent.isValid() ? 0 : int(m_indexes.size());
}

QVariant ActionItemRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_indexes.size())
        return {};
    const int at = m_indexes.at(index.row());
    switch (role) {
    case IndexRole: return at;
    case ItemRole: return m_section->itemData(at);
    case PendingRole: return m_section->pending(at);
    case ErrorRole: return m_section->error(at);
    default: return {};
    }
}

QHash<int, QByteArray> ActionItemRows::roleNames() const
{
    return {{IndexRole, "itemIndex"}, {ItemRole, "item"}, {PendingRole, "pending"}, {ErrorRole, "error"}};
}

void ActionItemRows::setIndexes(const QList<int> &indexes)
{
    // Both lists keep the note's order, so rows that stay are never moved:
    // take out the ones that went, put in the ones that came.
    const QSet<int> wanted(indexes.cbegin(), indexes.cend());
    // Runs backwards so that a removal doesn't shift the rows still to be checked.
    for (qsizetype i = m_indexes.size() - 1; i >= 0; --i) {
        if (wanted.contains(m_indexes.at(i)))
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_indexes.removeAt(i);
        endRemoveRows();
    }
    const QSet<int> kept(m_indexes.cbegin(), m_indexes.cend());
    // Going up, every row before j is already in place, so j is the right position to insert at.
    // From [0,2,3] to [0,1,3]: item 2 is removed, leaving [0,3], then item 1 goes in at row 1.
    // This needs both lists in ascending order without duplicates, as group() makes them.
    for (qsizetype j = 0; j < indexes.size(); ++j) {
        if (kept.contains(indexes.at(j)))
            continue;
        beginInsertRows({}, int(j), int(j));
        m_indexes.insert(j, indexes.at(j));
        endInsertRows();
    }
    // The rows that stayed may show another state of their item.
    if (!m_indexes.isEmpty())
        emit dataChanged(index(0), index(int(m_indexes.size()) - 1), {ItemRole, PendingRole, ErrorRole});
}

// ---- section ----

ActionItemsSection::ActionItemsSection(QObject *parent)
    : QObject(parent), m_open(new ActionItemRows(this)), m_done(new ActionItemRows(this))
{
}

ActionItemsSection::Groups ActionItemsSection::group(const QList<ActionItem> &items, const QSet<int> &tickedHere)
{
    Groups groups;
    for (int i = 0; i < items.size(); ++i) {
        // With items 1 and 2 done and only 1 ticked here, out of three, the open list is [0,1] and
        // the done list [2].
        if (!items.at(i).isDone() || tickedHere.contains(i))
            groups.open << i;
        else
            groups.done << i;
    }
    return groups;
}

QString ActionItemsSection::countText(qint64 openCount)
{
    return openCount == 0 ? QStringLiteral("all done") : QString::number(openCount) + QStringLiteral(" open");
}

QVariantMap ActionItemsSection::itemMap(const ActionItem &item, const DateLabels::Context &context)
{
    // An empty QVariant reaches QML as undefined.
    const auto text = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
    return {{QStringLiteral("text"), item.text},
            {QStringLiteral("assignee"), text(item.assignee)},
            {QStringLiteral("dueHint"), text(item.dueHint)},
            {QStringLiteral("dueDate"), text(item.dueDate)},
            {QStringLiteral("status"), text(item.status)},
            {QStringLiteral("startMs"), item.startMs ? QVariant(double(*item.startMs)) : QVariant()},
            {QStringLiteral("isMine"), item.isMine()},
            {QStringLiteral("dueLabel"), text(item.dueLabel(context))},
            {QStringLiteral("dueIsToday"), item.dueIsToday(context)}};
}

void ActionItemsSection::setStore(NotesStore *store)
{
    if (m_store == store)
        return;
    // Without this the former store would go on triggering refreshes of a section that no longer
    // shows it.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_store = store;
    if (store) {
        for (auto signal :
             {&NotesStore::detailsChanged, &NotesStore::pendingTasksChanged, &NotesStore::taskErrorsChanged})
            m_links << connect(store, signal, this, &ActionItemsSection::refresh);
    }
    refresh();
}

void ActionItemsSection::setNoteId(const QString &id)
{
    // Setting the same note again must not lose what was ticked or close the done group.
    if (m_noteId == id)
        return;
    // Another note: nothing ticked here yet, the done group closed.
    m_noteId = id;
    m_tickedHere.clear();
    m_showDone = false;
    refresh();
}

QList<ActionItem> ActionItemsSection::items() const
{
    // Without a store or a note the section acts as an empty one: no rows, and the count reads
    // "all done". The store pointer turns null by itself when the store is destroyed.
    if (!m_store || m_noteId.isEmpty())
        return {};
    const std::optional<NoteDetail> detail = m_store->detail(m_noteId);
    return detail ? detail->actionItemList() : QList<ActionItem>();
}

std::optional<ActionItem> ActionItemsSection::item(int index) const
{
    const QList<ActionItem> all = items();
    // The position comes from a row and the note may have become shorter since, so it is checked
    // against the current items.
    if (index < 0 || index >= all.size())
        return std::nullopt;
    return all.at(index);
}

QVariantMap ActionItemsSection::itemData(int index) const
{
    const std::optional<ActionItem> it = item(index);
    return it ? itemMap(*it, m_context ? m_context() : DateLabels::Context{}) : QVariantMap();
}

bool ActionItemsSection::pending(int index) const
{
    return m_store && m_store->pendingTasks().contains(NotesStore::taskKey(m_noteId, index));
}

QVariant ActionItemsSection::error(int index) const
{
    if (!m_store)
        return {};
    // Kept in a local so that the iterator and the end it is compared with belong to the same
    // container.
    const auto errors = m_store->taskErrors();
    const auto it = errors.constFind(NotesStore::taskKey(m_noteId, index));
    return it == errors.cend() ? QVariant() : QVariant(*it);
}

QString ActionItemsSection::count() const
{
    return m_count;
}

void ActionItemsSection::refresh()
{
    const QList<ActionItem> all = items();
    // Counts by the item's state, not by the size of the open group: an item ticked here keeps its
    // open row but no longer counts as open.
    qint64 open = 0;
    for (const ActionItem &it : all)
        open += it.isDone() ? 0 : 1;
    const Groups groups = group(all, m_tickedHere);
    const QString count = countText(open);
    // Compared before the members are overwritten. They are then set before the rows change, so
    // that whoever reacts to the rows reads the new groups and count.
    const bool changedGroups = groups != m_groups || count != m_count;
    m_groups = groups;
    m_count = count;
    m_open->setIndexes(groups.open);
    // A collapsed group has no rows, while its size stays available from the stored groups.
    m_done->setIndexes(m_showDone ? groups.done : QList<int>());
    if (changedGroups)
        emit changed();
}

void ActionItemsSection::toggle(int index)
{
    if (m_readOnly && m_readOnly())
        return;
    if (!item(index))
        return;
    // Marked before saving, because the refresh in save() would otherwise move a newly done item
    // to the done group. An undone item stays marked as well, so ticking it again keeps its place.
    m_tickedHere.insert(index);
    save(index);
}

void ActionItemsSection::retry(int index)
{
    if (!m_store)
        return;
    // Cleared first, so the old message doesn't stand beside the new attempt.
    m_store->clearTaskError(m_noteId, index);
    save(index);
}

void ActionItemsSection::save(int index)
{
    const std::optional<ActionItem> it = item(index);
    if (!m_store || !it) {
        // The item is gone or there is no store; refreshing brings the rows in line with that.
        refresh();
        return;
    }
    // The new state comes from the item as it shows now, a save under way
    // included.
    spawn(m_store->setTask(m_noteId, index, !it->isDone()));
    // Shows the state the store has right now, without waiting for the save to finish.
    refresh();
}

void ActionItemsSection::flipShowDone()
{
    m_showDone = !m_showDone;
    refresh();
    // refresh() announces only changed groups or a changed count, and a flip alone alters neither.
    emit changed();
}

} // namespace Velto

#include "moc_ActionItemsSection.cpp"
