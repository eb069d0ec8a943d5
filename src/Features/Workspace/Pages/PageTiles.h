#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

namespace Velto {

/// One figure tile of the members and admin pages, as their views bind it.
inline QVariantMap tile(const QString &symbol, const QString &label, const QString &value, const QVariant &hint)
{
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("hint"), hint}};
}

} // namespace Velto
