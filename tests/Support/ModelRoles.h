#pragma once

// Reading a list model as its view's delegates do: a row's value of a role,
// by the role's name.

#include <QtCore/QAbstractItemModel>
#include <QtCore/QByteArray>
#include <QtCore/QVariant>

namespace Velto::Testing {

inline QVariant role(const QAbstractItemModel &model, int row, const QByteArray &name)
{
    const int id = model.roleNames().key(name, -1);
    return id < 0 ? QVariant() : model.data(model.index(row, 0), id);
}

} // namespace Velto::Testing
