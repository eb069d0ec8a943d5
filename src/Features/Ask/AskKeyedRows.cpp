/*
 * Brings the model from its current rows to a new list with the smallest signals it can, so views
 * keep the delegates of rows that stay. Rows with vanished keys go first, then one pass inserts,
 * moves or updates row by row, then surplus rows are cut.
 */
#include "Features/Ask/AskKeyedRows.h"

#include <QtCore/QSet>

namespace Velto {

void AskKeyedRows::setLooks(const QList<QVariantMap> &looks)
{
    const int before = count();
    QSet<QString> wanted;
    for (const QVariantMap &look : looks)
        wanted.insert(keyOf(look));
    // Rows whose key is gone leave, last first.
    for (int i = count() - 1; i >= 0; --i) {
        if (!wanted.contains(keyOf(m_looks[i]))) {
            beginRemoveRows({}, i, i);
            m_looks.removeAt(i);
            endRemoveRows();
        }
    }
    // Rows before i already match looks. From A, B, C to C, A: B has been removed, C moves from 1
    // to 0, and A is then found at 1.
    for (int i = 0; i < looks.size(); ++i) {
        const QString key = keyOf(looks[i]);
        int at = -1;
        for (int j = i; j < count(); ++j) {
            if (keyOf(m_looks[j]) == key) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_looks.insert(i, looks[i]);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_looks.move(at, i);
            endMoveRows();
        }
        // Equal looks stay silent, so unchanged delegates are not refreshed.
        if (m_looks[i] != looks[i]) {
            m_looks[i] = looks[i];
            emit dataChanged(index(i), index(i));
        }
    }
    // Two looks of one key: the later ones were inserted, the rest trail.
    if (count() > looks.size()) {
        beginRemoveRows({}, int(looks.size()), count() - 1);
        m_looks.resize(looks.size());
        endRemoveRows();
    }
    // Compared once at the end, so one row out and one in emits nothing.
    if (count() != before)
        emit countChanged();
}

QVariant AskKeyedRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != LookRole)
        return {};
    return m_looks[index.row()];
}

} // namespace Velto

#include "moc_AskKeyedRows.cpp"
