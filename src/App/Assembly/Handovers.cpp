#include "App/Assembly/Handovers.h"

#include "App/AppModel.h"
#include "App/NoteReadyNotifier.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Uploads/UploadCenter.h"

namespace Velto {

void AppHandovers::recordingSaved(const QString &)
{
    // A saved recording goes up at once; the first one asks whether its note
    // may be announced when ready.
    m_app.uploads()->kick();
    spawn(m_app.noteReady()->askIfNeeded());
}

void AppHandovers::uploaded(const QString &noteId)
{
    NoteReadyNotifier *notifier = m_app.noteReady();
    if (!notifier->told.contains(noteId))
        notifier->watching.insert(noteId);
    spawn(m_app.notes()->refresh());
}

void AppHandovers::openNote(const QString &id)
{
    m_app.setPage(Page::notes);
    m_app.setNoteRequest(NoteRequest{id, std::nullopt, std::nullopt});
    m_app.callOpenMain();
}

bool AppHandovers::noteOpen(const QString &id) const
{
    return m_app.m_page == Page::notes && m_app.m_openNoteID == id;
}

void AppHandovers::openSpotterSettings()
{
    m_app.setPage(Page::settings);
    m_app.setSettingsTab(SettingsTab::spotter);
    m_app.callOpenMain();
}

void AppHandovers::updateChosen()
{
    m_app.updateIsland()->hide();
    m_app.updates()->openWelcome();
    m_app.callOpenMain();
}

void AppHandovers::laterChosen()
{
    m_app.updates()->dismiss();
    m_app.updateIsland()->hide();
}

Page AppHandovers::page() const
{
    return m_app.page();
}

void AppHandovers::setPage(Page page)
{
    m_app.setPage(page);
}

void AppHandovers::setOpenNoteID(std::optional<QString> id)
{
    m_app.setOpenNoteID(std::move(id));
}

std::optional<NoteRequest> AppHandovers::noteRequest() const
{
    return m_app.noteRequest();
}

void AppHandovers::setNoteRequest(std::optional<NoteRequest> request)
{
    m_app.setNoteRequest(std::move(request));
}

void AppHandovers::showNote(const QString &id, std::optional<qint64> moment)
{
    m_app.setPage(Page::notes);
    m_app.setNoteRequest(NoteRequest{id, moment, std::nullopt});
}

void AppHandovers::openTaskNote(const QString &id)
{
    m_app.openTaskNote(id);
}

SettingsTab AppHandovers::settingsTab() const
{
    return m_app.settingsTab();
}

void AppHandovers::setSettingsTab(SettingsTab tab)
{
    m_app.setSettingsTab(tab);
}

bool AppHandovers::takeKeyPickerRequest()
{
    if (!m_app.wantsKeyPicker())
        return false;
    m_app.setWantsKeyPicker(false);
    return true;
}

void AppHandovers::startRecording()
{
    m_app.startRecording();
}

void AppHandovers::checkDictationHere()
{
    m_app.checkDictationHere();
}

} // namespace Velto
