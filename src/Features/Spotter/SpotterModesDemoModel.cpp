/*
 * Feeds the tour's modes demo from the live mode store. setTour() hands over the tour's
 * controller, setController() watches its store, and each store signal runs refresh(), which
 * updates the remembered prompt and emits changed(). A tap goes the other way through pick() to
 * the controller, and its effect comes back through the same store signals.
 */
#include "Features/Spotter/SpotterModesDemoModel.h"

#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterModes.h"
#include "Features/Spotter/SpotterTourModel.h"

#include <QtCore/QVariantMap>

#include <algorithm>

namespace Velto {

SpotterModesDemoModel::SpotterModesDemoModel(QObject *parent) : QObject(parent)
{
    // Connected before any outside listener can be, so the chip rows are already new when the view
    // reacts to the same signal.
    connect(this, &SpotterModesDemoModel::changed, this, [this] { m_chips.setRows(chips()); });
}

void SpotterModesDemoModel::setTour(SpotterTourModel *tour)
{
    if (m_tour == tour)
        return;
    m_tour = tour;
    emit tourChanged();
    setController(tour ? tour->controller() : nullptr);
}

void SpotterModesDemoModel::setController(SpotterController *controller)
{
    for (const QMetaObject::Connection &c : std::as_const(m_watching))
        disconnect(c);
    m_watching.clear();
    m_controller = controller;
    if (controller)
        m_watching = {
            connect(controller->modes(), &SpotterModeStore::modesChanged, this, &SpotterModesDemoModel::refresh),
            connect(controller->modes(), &SpotterModeStore::selectedIDChanged, this, &SpotterModesDemoModel::refresh),
        };
    // Taking the new controller's state as already shown, with no leaving prompt, keeps the switch
    // from looking like a change of selection.
    m_shownID = selectedID();
    m_shownPrompt = prompt();
    m_leavingPrompt.clear();
    emit changed();
}

void SpotterModesDemoModel::refresh()
{
    const QString id = selectedID();
    // The store has already moved on by now, so the old text can only come from m_shownPrompt.
    // Going from General to Meeting makes General's prompt the leaving one; editing the selected
    // mode's prompt keeps the id and leaves it alone.
    if (id != m_shownID)
        m_leavingPrompt = m_shownPrompt;
    m_shownID = id;
    m_shownPrompt = prompt();
    emit changed();
}

QList<SpotterModeChipRow> SpotterModesDemoModel::chips() const
{
    return modeChipRows(m_controller ? m_controller->modes() : nullptr);
}

QString SpotterModesDemoModel::prompt() const
{
    if (!m_controller || m_controller->modes()->modes().isEmpty())
        return {};
    return m_controller->modes()->selected().prompt;
}

QString SpotterModesDemoModel::selectedID() const
{
    return m_controller ? m_controller->modes()->selectedID() : QString();
}

void SpotterModesDemoModel::pick(const QString &id)
{
    if (!m_controller)
        return;
    // This copy of the list keeps the found mode valid while learnPick() runs, even if the store's
    // list changes meanwhile.
    const QList<SpotterMode> modes = m_controller->modes()->modes();
    const auto it = std::find_if(modes.cbegin(), modes.cend(), [&](const SpotterMode &m) { return m.id == id; });
    if (it != modes.cend())
        m_controller->learnPick(*it);
}

} // namespace Velto

#include "moc_SpotterModesDemoModel.cpp"
