#pragma once

#include "Core/Rows/RowsModel.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

namespace Velto {

/// One figure tile of the members and admin pages.
struct PageTile {
    QString symbol;
    QString label;
    QString value;
    /// The line under the figure; none shows none.
    std::optional<QString> hint;
    bool operator==(const PageTile &) const = default;
};

inline PageTile tile(const QString &symbol, const QString &label, const QString &value, std::optional<QString> hint)
{
    return {symbol, label, value, std::move(hint)};
}

/// The tiles as their views repeat them: roles symbol, label, value and
/// hint (null when there is none).
class PageTileRows : public RowsModel<PageTile> {
public:
    explicit PageTileRows(QObject *parent = nullptr)
        : RowsModel<PageTile>({{"symbol", [](const PageTile &t) { return QVariant(t.symbol); }},
                               {"label", [](const PageTile &t) { return QVariant(t.label); }},
                               {"value", [](const PageTile &t) { return QVariant(t.value); }},
                               {"hint", [](const PageTile &t) { return t.hint ? QVariant(*t.hint) : QVariant(); }}},
                              parent)
    {
    }
};

} // namespace Velto
