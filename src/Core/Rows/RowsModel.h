#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <functional>
#include <utility>

namespace Velto {

/// The rows a view repeats, each role one field of a row, so a delegate
/// names what it shows (`required property string title`) rather than
/// reading a map. A list of the same length changes the rows in place, so
/// delegates stay, with whatever they keep (a hover, a focus); another
/// length starts the model over.
template <typename Row>
class RowsModel : public QAbstractListModel {
public:
    struct Role {
        QByteArray name;
        std::function<QVariant(const Row &)> read;
    };

    explicit RowsModel(QList<Role> roles, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_roles(std::move(roles))
    {
    }

    void setRows(QList<Row> rows)
    {
        if (rows.size() != m_rows.size()) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        if (rows == m_rows)
            return;
        m_rows = std::move(rows);
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }
    const QList<Row> &rows() const { return m_rows; }

    /// A row's value of the role named `role`, as a delegate reads it.
    QVariant value(int row, const QByteArray &role) const
    {
        for (qsizetype i = 0; i < m_roles.size(); ++i)
            if (m_roles[i].name == role)
                return data(index(row), int(Qt::UserRole + 1 + i));
        return {};
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // In qsizetype: a role near INT_MIN must not overflow an int.
        const qsizetype field = qsizetype(role) - (qsizetype(Qt::UserRole) + 1);
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || field < 0
            || field >= m_roles.size())
            return {};
        return m_roles[field].read(m_rows[index.row()]);
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (qsizetype i = 0; i < m_roles.size(); ++i)
            names.insert(int(Qt::UserRole + 1 + i), m_roles[i].name);
        return names;
    }

private:
    QList<Role> m_roles;
    QList<Row> m_rows;
};

} // namespace Velto
