#include "App/PaletteHost.h"

#include "App/AppModel.h"
#include "Auth/SessionStore.h"
#include "Features/Ask/AskStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"

#include <QtCore/QPointer>

namespace Velto {

Page PaletteHost::page() const { return m_app.page(); }
void PaletteHost::setPage(Page page) { m_app.setPage(page); }
SettingsTab PaletteHost::settingsTab() const { return m_app.settingsTab(); }
void PaletteHost::setSettingsTab(SettingsTab tab) { m_app.setSettingsTab(tab); }

void PaletteHost::requestNote(const QString &id, std::optional<qint64> startMs)
{
    m_app.setNoteRequest(NoteRequest{id, startMs, std::nullopt, QUuid::createUuid()});
}

void PaletteHost::setWantsKeyPicker(bool wants) { m_app.setWantsKeyPicker(wants); }
void PaletteHost::startRecording() { m_app.startRecording(); }
void PaletteHost::stopRecording() { m_app.stopRecording(); }
void PaletteHost::toggleSidebar() { m_app.toggleSidebar(); }
void PaletteHost::newAskChat() { m_app.ask()->newChat(); }
void PaletteHost::checkDictation() { m_app.checkDictationHere(); }

CommandHost::SpotterState PaletteHost::spotter() const
{
    // What the tray menu offers: only where a press would open the panel.
    const SpotterController *spotter = m_app.spotter();
    const bool signedIn = m_app.session()->state() == SessionStore::State::SignedIn;
    return {signedIn && spotter->allowed() && m_app.settings()->spotterOn(), spotter->visible()};
}

void PaletteHost::toggleSpotter()
{
    SpotterController *spotter = m_app.spotter();
    if (spotter->visible())
        spotter->hide();
    else
        spotter->show();
}

bool PaletteHost::trayShown() const { return m_app.settings()->trayShown(); }

void PaletteHost::signOut()
{
    // The session loop does the rest once the session is gone.
    spawn([](QPointer<SessionStore> session) -> QCoro::Task<> {
        if (session)
            co_await session->signOut();
    }(m_app.session()));
}

void PaletteHost::quit()
{
    if (m_quit)
        m_quit();
}

} // namespace Velto
