#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Spotter/SpotterModes.h"
#include "Features/Spotter/SpotterTourModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class SpotterController;

/// The modes step's demo: the user's Spotter modes as chips, the selected
/// one lit, and the selected mode's prompt below. The only demo with a
/// control: picking a chip really selects that mode, and the tour names it.
class SpotterModesDemoModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The card's model, whose controller holds the modes.
    Q_PROPERTY(Velto::SpotterTourModel *tour READ tour WRITE setTour NOTIFY tourChanged)
    /// The chips in the store's order (roles modeId, name, selected).
    Q_PROPERTY(QAbstractListModel *chips READ chipsModel CONSTANT)
    /// The prompt of the selected mode (the first mode when the selected id
    /// names none); empty without modes.
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    /// What identifies the prompt line: a new selection replaces it.
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY changed)
    /// The prompt the last new selection replaced, on its way out.
    Q_PROPERTY(QString leavingPrompt READ leavingPrompt NOTIFY changed)
public:
    explicit SpotterModesDemoModel(QObject *parent = nullptr);

    SpotterTourModel *tour() const { return m_tour; }
    void setTour(SpotterTourModel *tour);
    void setController(SpotterController *controller);

    QList<SpotterModeChipRow> chips() const;
    QAbstractListModel *chipsModel() { return &m_chips; }
    QString prompt() const;
    QString selectedID() const;
    QString leavingPrompt() const { return m_leavingPrompt; }

    /// The chip of mode `id` was tapped: that mode becomes the selected one
    /// (picking the selected mode again changes nothing but the tour's
    /// pick). An id no longer in the store does nothing.
    Q_INVOKABLE void pick(const QString &id);

signals:
    void tourChanged();
    void changed();

private:
    void refresh();

    QPointer<SpotterTourModel> m_tour;
    QPointer<SpotterController> m_controller;
    QList<QMetaObject::Connection> m_watching;
    QString m_shownID;
    QString m_shownPrompt;
    QString m_leavingPrompt;
    SpotterModeChips m_chips;
};

} // namespace Velto
