#include "App/Assembly/Handovers.h"

#include "Features/Shell/Navigation.h"
#include "Core/Async/Tasks.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Uploads/UploadCenter.h"

namespace Velto {

void AppHandovers::receive(UploadCenter *uploads, NoteReadyNotifier *notifier, NotesStore *notes)
{
    m_uploads = uploads;
    m_notifier = notifier;
    m_notes = notes;
}

void AppHandovers::recordingSaved(const QString &id)
{
    // A saved recording goes up at once; the first one asks whether its note
    // may be announced when ready.
    if (m_uploads)
        m_uploads->saved(id);
    if (m_notifier)
        spawn(m_notifier->askIfNeeded());
}

void AppHandovers::uploaded(const QString &noteId)
{
    if (m_notifier)
        m_notifier->watchUpload(noteId);
    if (m_notes)
        spawn(m_notes->refresh());
}

void AppHandovers::openNote(const QString &id)
{
    m_navigation.openNote(id);
}

bool AppHandovers::noteOpen(const QString &id) const
{
    return m_navigation.noteOpen(id);
}

void AppHandovers::openSpotterSettings()
{
    m_navigation.openSettings(SettingsTab::spotter);
    m_navigation.bringMainForward();
}

} // namespace Velto
