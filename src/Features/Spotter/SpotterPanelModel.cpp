/*
 * Turns the state behind the Spotter panel into what the view shows. Signals from the controller,
 * its store, modes, keys, ears, settings and proactive engine lead to refresh(), which collects
 * facts(), has SpotterLook::of() decide the look, and emits changed() only when something shown
 * differs. The panel's controls call back into the controller and the objects it holds, and do not
 * touch the look themselves; results return through those signals.
 */
#include "Features/Spotter/SpotterPanelModel.h"

#include "Features/Settings/Store/Settings.h"
#include "Core/Async/Tasks.h"
#include "Features/Spotter/SpotterController.h"

#include <QtCore/QVariantMap>

namespace Velto {

SpotterPanelModel::SpotterPanelModel(SpotterController *controller, QObject *parent)
    : SpotterPanelModel(controller, AskViewKit::Deps{}, parent)
{
}

// The tour and cards models are created even without a controller, so their constant properties
// always have an object; only the wiring is skipped.
SpotterPanelModel::SpotterPanelModel(SpotterController *controller, AskViewKit::Deps kit, QObject *parent)
    : QObject(parent), m_controller(controller), m_tour(new SpotterTourModel(controller, this)),
      m_cards(new ProactiveCardsModel(kit, this))
{
    if (!controller)
        return;
    const auto again = [this] { refresh(); };
    connect(controller, &SpotterController::expandedChanged, this, again);
    connect(controller, &SpotterController::learnChanged, this, again);
    connect(controller, &SpotterController::focusTokenChanged, this, &SpotterPanelModel::focusTokenChanged);
    connect(controller, &SpotterController::scrollRequested, this, &SpotterPanelModel::scrollRequested);
    SpotterStore *store = controller->store();
    for (auto signal : {&SpotterStore::questionChanged, &SpotterStore::answerChanged, &SpotterStore::phaseChanged,
                        &SpotterStore::usedChanged, &SpotterStore::forgottenChanged})
        connect(store, signal, this, again);
    // inputChanged is sent on its own because refresh() stays silent when typing leaves the look
    // as it was, and the text field still has to follow the store.
    connect(store, &SpotterStore::inputChanged, this, [this] {
        refresh();
        emit inputChanged();
    });
    connect(controller->modes(), &SpotterModeStore::modesChanged, this, again);
    connect(controller->modes(), &SpotterModeStore::selectedIDChanged, this, again);
    connect(controller->keys(), &SpotterKeyMap::keysChanged, this, again);
    connect(controller, &SpotterController::labelsChanged, this, again);
    // What is heard: the strip, the live dot, Listen or Stop and the ears' sentence.
    connect(controller, &SpotterController::listeningChanged, this, again);
    connect(controller, &SpotterController::canListenChanged, this, again);
    SpotterEars *ears = controller->ears();
    for (auto signal : {&SpotterEars::turnsChanged, &SpotterEars::partialsChanged, &SpotterEars::errorChanged})
        connect(ears, signal, this, again);
    if (Settings *settings = controller->settings())
        connect(settings, &Settings::spotterScreenChanged, this, again);
    // The engine can be replaced or go away, so the new one is wired up before the facts are read
    // from it.
    connect(controller, &SpotterController::proactiveChanged, this, [this] {
        watchProactive();
        refresh();
    });
    watchProactive();
    refresh();
}

void SpotterPanelModel::watchProactive()
{
    // Drops the previous engine's connections first, or it would go on triggering refreshes. On
    // the first run the handles are empty and disconnecting them does nothing.
    for (const auto &connection : {m_proactiveOn, m_proactiveCards, m_proactiveProblem})
        disconnect(connection);
    ProactiveEngine *engine = m_controller ? m_controller->proactive() : nullptr;
    // Also passed on when null, so the cards model lets go of an engine that is gone.
    m_cards->setEngine(engine);
    if (!engine)
        return;
    const auto again = [this] { refresh(); };
    m_proactiveOn = connect(engine, &ProactiveEngine::isOnChanged, this, again);
    m_proactiveCards = connect(engine, &ProactiveEngine::cardsChanged, this, again);
    m_proactiveProblem = connect(engine, &ProactiveEngine::problemChanged, this, again);
}

SpotterFacts SpotterPanelModel::facts() const
{
    SpotterFacts f;
    if (!m_controller)
        return f;
    const SpotterController &c = *m_controller;
    const SpotterStore &s = *c.store();
    const SpotterMode mode = c.modes()->selected();
    f.expanded = c.expanded();
    f.learning = c.learning();
    f.listening = c.listening();
    f.phase = s.phase();
    f.input = s.input();
    f.question = s.question();
    f.answer = s.answer();
    f.usedScreen = s.usedScreen();
    f.usedMeeting = s.usedMeeting();
    f.screenApp = s.screenApp();
    f.modeName = mode.name;
    f.modeUsesScreen = mode.useScreen;
    // Without settings the screen counts as switched off.
    f.screenSetting = c.settings() && c.settings()->spotterScreen();
    f.toggleLabel = c.label(SpotterAction::toggle);
    // An action without a key gets an empty label here, whereas the toggle's label is taken as it
    // is.
    f.listenLabel = c.hasKey(SpotterAction::listen) ? c.label(SpotterAction::listen) : QString();
    f.askLabel = c.hasKey(SpotterAction::ask) ? c.label(SpotterAction::ask) : QString();
    f.turns = s.turns();
    if (const ProactiveEngine *engine = c.proactive()) {
        f.proactiveOn = engine->isOn();
        f.proactiveCount = int(engine->cards().size());
        f.proactiveCards = f.proactiveCount > 0;
        f.proactiveProblem = engine->problem();
    }
    f.canListen = c.canListen();
    f.earsError = c.ears()->errorText();
    f.partials = c.ears()->partials();
    return f;
}

void SpotterPanelModel::refresh()
{
    const SpotterFacts f = facts();
    SpotterLook look = SpotterLook::of(f);
    // The mode name and the answer are kept beside the look, so they are compared separately;
    // otherwise a change in them alone could go unnoticed.
    if (look == m_look && f.modeName == m_modeName && f.answer == m_answer)
        return;
    m_look = std::move(look);
    m_modeName = f.modeName;
    m_answer = f.answer;
    // The rows and all the members are in place before changed() goes out, because the view reads
    // them back through the getters as soon as it hears it.
    m_rows.setRows(m_look.rows);
    emit changed();
}

QString SpotterPanelModel::input() const
{
    return m_controller ? m_controller->store()->input() : QString();
}

void SpotterPanelModel::setInput(const QString &input)
{
    if (m_controller)
        m_controller->store()->setInput(input);
}

int SpotterPanelModel::focusToken() const
{
    return m_controller ? m_controller->focusToken() : 0;
}

QVariantList SpotterPanelModel::modeRows() const
{
    // A snapshot with no change signal of its own, so a menu has to ask again each time it opens.
    QVariantList out;
    if (!m_controller)
        return out;
    const QString selected = m_controller->modes()->selectedID();
    for (const SpotterMode &mode : m_controller->modes()->modes())
        out << QVariantMap{{QStringLiteral("id"), mode.id},
                           {QStringLiteral("name"), mode.name},
                           {QStringLiteral("checked"), mode.id == selected}};
    return out;
}

void SpotterPanelModel::selectMode(const QString &id)
{
    // The id is passed on unchecked; one that names no mode makes selected() fall back to the
    // first.
    if (m_controller)
        m_controller->modes()->setSelectedID(id);
}

void SpotterPanelModel::editModes()
{
    if (m_controller)
        m_controller->showSettings();
}

void SpotterPanelModel::toggleOpen()
{
    if (!m_controller)
        return;
    if (m_controller->expanded())
        m_controller->collapse();
    else
        m_controller->open(true);
}

void SpotterPanelModel::ask()
{
    if (m_controller)
        m_controller->ask();
}

void SpotterPanelModel::toggleListening()
{
    if (m_controller)
        spawn(m_controller->toggleListening());
}

void SpotterPanelModel::stop()
{
    if (m_controller)
        m_controller->store()->stop();
}

void SpotterPanelModel::contentHeight(qreal height)
{
    if (m_controller)
        m_controller->setOpenHeight(height);
}

void SpotterPanelModel::hide()
{
    if (m_controller)
        m_controller->hide();
}

void SpotterPanelModel::setProactiveOn(bool on)
{
    // The engine is optional even with a controller. The switch is not flipped here but follows
    // the engine's isOnChanged, so it never shows a position the engine did not take.
    if (m_controller && m_controller->proactive())
        m_controller->proactive()->setOn(on);
}

void SpotterPanelModel::openCards()
{
    if (m_controller)
        m_controller->open(false);
}

} // namespace Velto

#include "moc_SpotterPanelModel.cpp"
