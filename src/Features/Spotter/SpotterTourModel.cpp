/*
 * Turns the controller's tour state and shortcut labels into the look the card shows. Signals from
 * the controller and its key map lead to refresh(), which works everything out anew and emits
 * changed() if something differs. The buttons only call the controller and never change the look
 * themselves.
 */
#include "Features/Spotter/SpotterTourModel.h"

#include "Features/Spotter/SpotterController.h"

namespace Velto {

SpotterTourModel::SpotterTourModel(SpotterController *controller, QObject *parent)
    : QObject(parent), m_controller(controller), m_kit(new SpotterDemoKit(this))
{
    m_welcomeTiles.setRows(SpotterLearnLook::welcomeTiles());
    // Without a controller the look keeps its defaults and step and phase stay -1; only the
    // welcome tiles, which need none, are filled.
    if (!controller)
        return;
    connect(controller, &SpotterController::learnChanged, this, &SpotterTourModel::refresh);
    connect(controller->keys(), &SpotterKeyMap::keysChanged, this, &SpotterTourModel::refresh);
    connect(controller, &SpotterController::labelsChanged, this, &SpotterTourModel::refresh);
    refresh();
}

void SpotterTourModel::refresh()
{
    std::optional<SpotterLearnFlow> flow;
    SpotterLearnLook::Labels labels;
    // The pointer clears itself when the controller is destroyed; the look is then made from no
    // flow and empty labels.
    if (m_controller) {
        flow = m_controller->learn();
        // A key nothing delivers is left out: the tour's sentences say the
        // way without it rather than embed "No key".
        const auto key = [&](SpotterAction action) {
            return m_controller->hasKey(action) ? m_controller->label(action) : QString();
        };
        // Keys a user picks in Velto are Velto's; else the desktop's.
        const auto holder = m_controller->pickable(SpotterAction::toggle) ? SpotterLearnFlow::KeyHolder::velto
                                                                          : SpotterLearnFlow::KeyHolder::desktop;
        labels = {key(SpotterAction::toggle), key(SpotterAction::ask), key(SpotterAction::listen), holder};
    }
    SpotterLearnLook look = SpotterLearnLook::of(flow, labels);
    const int step = flow ? int(flow->step) : -1;
    const int phase = flow ? int(flow->phase) : -1;
    // Step and phase are compared as well, since they are properties of their own and changed() is
    // the only signal that announces them.
    if (look == m_look && step == m_step && phase == m_phase)
        return;
    m_look = std::move(look);
    m_step = step;
    m_phase = phase;
    emit changed();
}

QList<int> SpotterTourModel::marks() const
{
    QList<int> out;
    for (SpotterLearnLook::Mark mark : m_look.marks)
        out << int(mark);
    return out;
}

SpotterController *SpotterTourModel::controller() const
{
    return m_controller;
}

void SpotterTourModel::pressMain()
{
    // The button's meaning comes from the look last shown, so a press does what the card offered.
    if (!m_controller || !m_look.shown)
        return;
    if (m_look.main == SpotterLearnLook::Main::finish)
        m_controller->finishLearning();
    else
        m_controller->learnNext();
}

void SpotterTourModel::pressBack()
{
    if (m_controller && m_look.back)
        m_controller->learnBack();
}

void SpotterTourModel::skip()
{
    // Ends the tour from any step, with the same call the main button makes on the last one.
    if (m_controller && m_look.shown)
        m_controller->finishLearning();
}

} // namespace Velto

#include "moc_SpotterTourModel.cpp"
