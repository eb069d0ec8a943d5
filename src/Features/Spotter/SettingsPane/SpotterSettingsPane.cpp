/*
 * Backs the Spotter settings tab: it turns what the controller, its settings and its mode store
 * hold into texts and rows, and passes each user action back to them. Change signals of those
 * objects are relayed as the pane's own, and the two row models refill from those. Mode edits go
 * into a draft first and from there to the store, while the store's selection decides which mode
 * the draft copies. Without a controller the getters fall back to empty, false or default values.
 */
#include "Features/Spotter/SettingsPane/SpotterSettingsPane.h"

#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Models/TextUnits.h"

namespace Velto {

QString SpotterSettingsPane::shortcutTitle(SpotterAction action)
{
    switch (action) {
    case SpotterAction::toggle: return QStringLiteral("Show or hide");
    case SpotterAction::listen: return QStringLiteral("Start or stop listening");
    case SpotterAction::ask: return QStringLiteral("Ask, or help with what's on screen");
    case SpotterAction::newChat: return QStringLiteral("New chat");
    }
    return {};
}

QString SpotterSettingsPane::notesCaption(qsizetype count)
{
    // Closes the bracket that notesLead leaves open: a count of 120 appends 120, a slash, the
    // store's limit and the closing bracket.
    return notesLead + QString::number(count) + QLatin1Char('/') + QString::number(SpotterModeStore::notesLimit)
           + QLatin1Char(')');
}

SpotterSettingsPane::SpotterSettingsPane(SpotterController *spotter, Platform::Keys::LocalKeyMonitor &monitor,
                                         SpotterKeyRecorder::Count count, QObject *parent)
    : QObject(parent), m_spotter(spotter), m_recorder(monitor, std::move(count))
{
    connect(&m_recorder, &SpotterKeyRecorder::recordingChanged, this, &SpotterSettingsPane::shortcutsChanged);
    connect(this, &SpotterSettingsPane::modesChanged, this, [this] { m_chips.setRows(chips()); });
    connect(this, &SpotterSettingsPane::shortcutsChanged, this, [this] { m_shortcuts.setRows(shortcuts()); });
    m_chips.setRows(chips());
    // Filled before the check for a controller, so the shortcut rows exist even without one, with
    // titles but empty labels and buttons.
    m_shortcuts.setRows(shortcuts());
    if (!spotter)
        return;
    // The loop variable takes one type from the list, so each signal named here must have the same
    // signature; one with other parameters needs its own connect.
    for (auto signal :
         {&SpotterController::allowedChanged, &SpotterController::visibleChanged, &SpotterController::learnedChanged})
        connect(spotter, signal, this, &SpotterSettingsPane::changed);
    if (Settings *s = spotter->settings()) {
        for (auto signal : {&Settings::spotterOnChanged, &Settings::spotterScreenChanged,
                            &Settings::spotterAutoAnswerChanged, &Settings::spotterKeepNoteChanged})
            connect(s, signal, this, &SpotterSettingsPane::changed);
    }
    // The shortcut rows go with Spotter switched off, and so does a
    // recording into one of them.
    connect(this, &SpotterSettingsPane::changed, this, [this] {
        if (!on())
            m_recorder.stop();
    });
    connect(spotter->keys(), &SpotterKeyMap::keysChanged, this, &SpotterSettingsPane::shortcutsChanged);
    // Who holds the keys (and what the desktop bound) decides the rows too.
    connect(spotter, &SpotterController::labelsChanged, this, &SpotterSettingsPane::shortcutsChanged);
    SpotterModeStore *modes = spotter->modes();
    connect(modes, &SpotterModeStore::modesChanged, this, &SpotterSettingsPane::modesChanged);
    connect(modes, &SpotterModeStore::selectedIDChanged, this, &SpotterSettingsPane::modesChanged);
    // Keyed by the selection: another mode (picked here, in the panel or on
    // the tour, added, or in place of a deleted one) gets a fresh editor.
    connect(modes, &SpotterModeStore::selectedIDChanged, this, &SpotterSettingsPane::freshDraft);
    // The first copy is taken by hand, since selectedIDChanged tells of later selections alone.
    m_draft = modes->selected();
}

SpotterSettingsPane::~SpotterSettingsPane()
{
    // Stopped in the destructor's body, while the row models and the weak controller pointer still
    // exist: ending a recording refills the rows and takes the global shortcuts back.
    m_recorder.stop();
}

bool SpotterSettingsPane::pickable(SpotterAction action) const
{
    // Where the desktop holds a key, or nothing can, none picked here acts.
    return m_spotter && m_spotter->pickable(action);
}

Settings *SpotterSettingsPane::settings() const
{
    return m_spotter ? m_spotter->settings() : nullptr;
}

SpotterModeStore *SpotterSettingsPane::store() const
{
    return m_spotter ? m_spotter->modes() : nullptr;
}

bool SpotterSettingsPane::on() const
{
    const Settings *s = settings();
    // Access and the switch must both hold. The handler of changed in the constructor relies on
    // this to end a recording when either goes.
    return m_spotter && m_spotter->allowed() && s && s->spotterOn();
}

QString SpotterSettingsPane::panelButton() const
{
    return m_spotter && m_spotter->visible() ? QStringLiteral("Hide") : QStringLiteral("Show");
}

QString SpotterSettingsPane::guideButton() const
{
    return m_spotter && m_spotter->learned() ? QStringLiteral("Again") : QStringLiteral("Start");
}

bool SpotterSettingsPane::readScreen() const
{
    return settings() && settings()->spotterScreen();
}

void SpotterSettingsPane::setReadScreen(bool on)
{
    if (Settings *s = settings())
        s->setSpotterScreen(on);
}

bool SpotterSettingsPane::autoAnswer() const
{
    return settings() && settings()->spotterAutoAnswer();
}

void SpotterSettingsPane::setAutoAnswer(bool on)
{
    if (Settings *s = settings())
        s->setSpotterAutoAnswer(on);
}

bool SpotterSettingsPane::keepNote() const
{
    return settings() && settings()->spotterKeepNote();
}

void SpotterSettingsPane::setKeepNote(bool on)
{
    if (Settings *s = settings())
        s->setSpotterKeepNote(on);
}

QList<SpotterModeChipRow> SpotterSettingsPane::chips() const
{
    return modeChipRows(store());
}

void SpotterSettingsPane::setDraftName(const QString &name)
{
    // An equal value ends here, so a view that writes back the name draftChanged just gave it
    // causes no second store and no endless round of signals. The other draft setters keep the
    // same rule.
    if (m_draft.name == name)
        return;
    m_draft.name = name;
    edited();
}

void SpotterSettingsPane::setDraftPrompt(const QString &prompt)
{
    if (m_draft.prompt == prompt)
        return;
    m_draft.prompt = prompt;
    edited();
}

void SpotterSettingsPane::setDraftNotes(const QString &notes)
{
    if (m_draft.notes == notes)
        return;
    m_draft.notes = notes;
    edited();
}

void SpotterSettingsPane::setDraftUseScreen(bool on)
{
    if (m_draft.useScreen == on)
        return;
    m_draft.useScreen = on;
    edited();
}

QString SpotterSettingsPane::notesCaption() const
{
    // Counts what a reader sees as characters, not QString's UTF-16 units: an emoji stored as two
    // units counts as one.
    return notesCaption(TextUnits::graphemeCount(m_draft.notes));
}

bool SpotterSettingsPane::canDelete() const
{
    // The store keeps its last mode, so a button would do nothing there.
    return !m_draft.builtIn && store() && store()->modes().size() > 1;
}

QList<SpotterShortcutLine> SpotterSettingsPane::shortcuts() const
{
    QList<SpotterShortcutLine> out;
    const std::optional<SpotterAction> recording = m_recorder.recording();
    for (SpotterAction action : spotterActions) {
        // An empty optional equals no action, so with nothing being recorded this is false for
        // each row.
        const bool now = recording == action;
        out << SpotterShortcutLine{rawValue(action),
                                   shortcutTitle(action),
                                   now ? recordingNote : QString(),
                                   m_spotter ? m_spotter->label(action) : QString(),
                                   now                ? QStringLiteral("Cancel")
                                   : pickable(action) ? QStringLiteral("Change")
                                                      : QString(),
                                   now};
    }
    return out;
}

void SpotterSettingsPane::setOn(bool on)
{
    if (m_spotter)
        m_spotter->setOn(on);
}

void SpotterSettingsPane::togglePanel()
{
    if (!m_spotter)
        return;
    if (m_spotter->visible())
        m_spotter->hide();
    else
        m_spotter->show();
}

void SpotterSettingsPane::startGuide()
{
    if (m_spotter)
        m_spotter->startLearning();
}

void SpotterSettingsPane::pick(const QString &id)
{
    if (SpotterModeStore *modes = store())
        modes->setSelectedID(id);
}

void SpotterSettingsPane::addMode()
{
    if (SpotterModeStore *modes = store())
        modes->add();
}

void SpotterSettingsPane::deleteMode()
{
    // Goes by the draft's id; it matches the store's selection because freshDraft() copies the
    // mode anew on each change of it.
    if (SpotterModeStore *modes = store())
        modes->remove(m_draft.id);
}

void SpotterSettingsPane::resetTemplates()
{
    SpotterModeStore *modes = store();
    if (!modes)
        return;
    const QString before = modes->selectedID();
    modes->resetTemplates();
    // A built-in mode in the editor shows its shipped texts, so the next
    // keystroke does not write the old ones back. (Another selection got
    // its fresh editor already.)
    if (modes->selectedID() == before && m_draft.builtIn)
        freshDraft();
}

void SpotterSettingsPane::change(SpotterAction action)
{
    if (!m_spotter)
        return;
    // A recording for another row ends first: its end holds the shortcuts
    // again, so they are let go only after it, and stay let go while this
    // one records.
    m_recorder.stop();
    m_spotter->releaseKeys();
    // The callback runs when the recording is over. It holds its own weak pointer to the
    // controller and nothing of the pane, and armKeys() grabs the shortcuts as the key map has
    // them by then.
    m_recorder.start(action, m_spotter->keys(), [spotter = m_spotter] {
        if (spotter)
            spotter->armKeys();
    });
}

void SpotterSettingsPane::shortcutButton(const QString &raw)
{
    // A name matching no action falls out of the loop with nothing done. The recording row is
    // tested first, so Cancel works there even if the action has meanwhile stopped being pickable.
    for (SpotterAction action : spotterActions) {
        if (rawValue(action) != raw)
            continue;
        if (m_recorder.recording() == action)
            m_recorder.stop();
        else if (pickable(action))
            change(action);
        return;
    }
}

void SpotterSettingsPane::resetKeys()
{
    if (!m_spotter)
        return;
    // Ended before the reset, because the end of a recording grabs the keys again from the map,
    // which still has the old shortcuts at that point; the controller then resets the map and
    // grabs the defaults.
    m_recorder.stop();
    m_spotter->resetKeys();
}

void SpotterSettingsPane::leave()
{
    m_recorder.stop();
}

void SpotterSettingsPane::freshDraft()
{
    if (SpotterModeStore *modes = store())
        m_draft = modes->selected();
    emit draftChanged();
}

void SpotterSettingsPane::edited()
{
    // The store's modesChanged refreshes the chips but leaves the draft alone, as freshDraft()
    // follows the selection and not the texts. Typing is thus not overwritten by its own save.
    if (SpotterModeStore *modes = store())
        modes->update(m_draft);
    emit draftChanged();
}

} // namespace Velto

#include "moc_SpotterSettingsPane.cpp"
