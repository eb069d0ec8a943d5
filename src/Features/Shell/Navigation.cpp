/*
 * Keeps the main window's place and announces moves by signal. Each setter returns silently when
 * the value is unchanged, and otherwise stores it before emitting, so a slot reads the new state
 * and can set the same value back without a loop. The combined moves are built from these setters,
 * so one call can emit several signals in turn.
 */
#include "Features/Shell/Navigation.h"

namespace Velto {

void Navigation::setPage(Page page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

void Navigation::choosePage(Page page)
{
    if (m_page == page)
        emit pageChosenAgain(page);
    else
        setPage(page);
}

void Navigation::setOpenNoteID(std::optional<QString> id)
{
    if (m_openNoteID == id)
        return;
    m_openNoteID = std::move(id);
    emit openNoteIDChanged();
}

bool Navigation::noteOpen(const QString &id) const
{
    // An empty optional equals no string, so with no note open this is false even for an empty id.
    return m_page == Page::notes && m_openNoteID == id;
}

void Navigation::setNoteRequest(std::optional<NoteRequest> request)
{
    if (m_noteRequest == request)
        return;
    m_noteRequest = std::move(request);
    emit noteRequestChanged();
}

void Navigation::showNote(const QString &id, std::optional<qint64> moment)
{
    setPage(Page::notes);
    // The new token makes this differ from the last request, so asking for the same note twice
    // still emits noteRequestChanged.
    setNoteRequest(NoteRequest{id, moment, std::nullopt});
}

void Navigation::openNote(const QString &id)
{
    showNote(id);
    bringMainForward();
}

void Navigation::openTaskNote(const QString &id)
{
    setNoteRequest(NoteRequest{id, std::nullopt, Page::tasks});
    setPage(Page::notes);
}

void Navigation::forgetNote()
{
    setOpenNoteID(std::nullopt);
    setNoteRequest(std::nullopt);
}

void Navigation::setWantsKeyPicker(bool wants)
{
    if (m_wantsKeyPicker == wants)
        return;
    m_wantsKeyPicker = wants;
    emit wantsKeyPickerChanged();
}

bool Navigation::takeKeyPickerRequest()
{
    if (!m_wantsKeyPicker)
        return false;
    // Clearing the flag here makes the next call return false until the picker is wanted again.
    setWantsKeyPicker(false);
    return true;
}

void Navigation::setSettingsTab(SettingsTab tab)
{
    if (m_settingsTab == tab)
        return;
    m_settingsTab = tab;
    emit settingsTabChanged();
}

void Navigation::openSettings(SettingsTab tab)
{
    setSettingsTab(tab);
    setPage(Page::settings);
}

void Navigation::focusAsk()
{
    if (m_page == Page::notes && m_openNoteID) {
        emit noteAskFocusRequested();
        return;
    }
    setPage(Page::ask);
    emit askComposerFocusRequested();
}

} // namespace Velto

#include "moc_Navigation.cpp"
