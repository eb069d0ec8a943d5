#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Spotter/SpotterTourModel.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class SpotterKeyMap;

/// The last step's cheat sheet: the keys worth remembering, read live from
/// the user's shortcuts (a shortcut changed in Settings shows at once).
class SpotterCheatSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The card's model, whose controller holds the shortcuts.
    Q_PROPERTY(Velto::SpotterTourModel *tour READ tour WRITE setTour NOTIFY tourChanged)
    /// Six cells (roles keys, text), filled two to a row.
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
public:
    struct Row {
        QString keys;
        QString text;
        bool operator==(const Row &) const = default;
    };

    explicit SpotterCheatSheetModel(QObject *parent = nullptr);

    SpotterTourModel *tour() const { return m_tour; }
    void setTour(SpotterTourModel *tour);
    /// The shortcuts read (none: every action's default).
    void setKeys(SpotterKeyMap *keys);

    /// Show or hide, ask, listen and a new chat as the tour's controller
    /// names them (else by the user's shortcuts, each action's default where
    /// none is set), then the fixed keys that move the panel and close it.
    QList<Row> rows() const;
    QAbstractListModel *rowsModel() { return &m_rows; }

signals:
    void tourChanged();
    void changed();

private:
    QPointer<SpotterTourModel> m_tour;
    QPointer<SpotterKeyMap> m_keys;
    QMetaObject::Connection m_watching;
    QMetaObject::Connection m_labels;
    RowsModel<Row> m_rows{{
        {"keys", [](const Row &r) { return QVariant(r.keys); }},
        {"text", [](const Row &r) { return QVariant(r.text); }},
    }};
};

} // namespace Velto
