#pragma once

// Reading a list model as its view's delegates do: a row's value of a role,
// by the role's name.

#include <QtCore/QAbstractItemModel>
#include <QtCore/QByteArray>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <initializer_list>

namespace Velto::Testing {

inline QVariant role(const QAbstractItemModel &model, int row, const QByteArray &name)
{
    const int id = model.roleNames().key(name, -1);
    return id < 0 ? QVariant() : model.data(model.index(row, 0), id);
}

/// Every row as a map of the named roles.
inline QVariantList rowMaps(const QAbstractItemModel &model, std::initializer_list<QByteArray> names)
{
    QVariantList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QVariantMap map;
        for (const QByteArray &name : names)
            map.insert(QString::fromUtf8(name), role(model, row, name));
        rows << map;
    }
    return rows;
}

} // namespace Velto::Testing
