/*
 * Builds the cheat sheet's rows from the current shortcuts and rebuilds them when those change.
 * Setting a tour hooks up two sources, the controller's labels and its key map; either one emits
 * changed, and the constructor's handler answers by putting a fresh rows() into the row model.
 */
#include "Features/Spotter/SpotterCheatSheetModel.h"

#include "Features/Spotter/SpotterLearnFlow.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterShortcut.h"
#include "Features/Spotter/SpotterTourModel.h"

#include <QtCore/QVariantMap>
#include <QtGui/QKeySequence>

namespace Velto {

SpotterCheatSheetModel::SpotterCheatSheetModel(QObject *parent) : QObject(parent)
{
    connect(this, &SpotterCheatSheetModel::changed, this, [this] { m_rows.setRows(rows()); });
    m_rows.setRows(rows());
}

void SpotterCheatSheetModel::setTour(SpotterTourModel *tour)
{
    if (m_tour == tour)
        return;
    m_tour = tour;
    // Dropped before the new tour is hooked up, else the old controller would go on refreshing the
    // sheet. On the first call the connection is empty and disconnecting it does nothing.
    disconnect(m_labels);
    // The controller names the keys as anything holds them (or that none
    // does); its labels follow the desktop's answers too.
    if (SpotterController *c = tour ? tour->controller() : nullptr)
        m_labels = connect(c, &SpotterController::labelsChanged, this, &SpotterCheatSheetModel::changed);
    emit tourChanged();
    // With no tour this passes null and still emits changed, so the rows fall back to the default
    // shortcuts.
    setKeys(tour && tour->controller() ? tour->controller()->keys() : nullptr);
}

void SpotterCheatSheetModel::setKeys(SpotterKeyMap *keys)
{
    disconnect(m_watching);
    m_keys = keys;
    if (keys)
        m_watching = connect(keys, &SpotterKeyMap::keysChanged, this, &SpotterCheatSheetModel::changed);
    emit changed();
}

QList<SpotterCheatSheetModel::Row> SpotterCheatSheetModel::rows() const
{
    const SpotterController *controller = m_tour ? m_tour->controller() : nullptr;
    const auto label = [&](SpotterAction action) {
        // The controller comes first because its label may be the desktop's words or "No key",
        // which the key map does not know.
        if (controller)
            return controller->label(action);
        return (m_keys ? m_keys->shortcut(action) : SpotterKeyMap::defaultShortcut(action)).label();
    };
    // The panel's move keys as the tour's move step teaches them; neither
    // they nor Escape can be changed.
    SpotterLearnFlow moving;
    moving.step = SpotterLearnFlow::Step::move;
    // A throwaway flow set to the move step gives the key text; should it have none, the cell
    // stays empty.
    const QString moveKeys = moving.copy({}, {}, {}).press.value_or(QString());
    return {
        {label(SpotterAction::toggle), QStringLiteral("Show or hide")},
        {label(SpotterAction::ask), QStringLiteral("Ask, or help with the screen")},
        {label(SpotterAction::listen), QStringLiteral("Listen or stop")},
        {label(SpotterAction::newChat), QStringLiteral("New chat, while Spotter has focus")},
        {moveKeys, QStringLiteral("Move Spotter, while it has focus")},
        {QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText),
         QStringLiteral("Close the card, then hide Spotter")},
    };
}

} // namespace Velto

#include "moc_SpotterCheatSheetModel.cpp"
