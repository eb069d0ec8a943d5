/*
 * Passes each palette command straight to the store or controller that carries it out and keeps no
 * state of its own beyond the quit callback. The parts are held as references, so they must
 * outlive this host.
 */
#include "App/PaletteHost.h"

#include "App/Assembly/CaptureAssembly.h"
#include "Auth/SessionStore.h"
#include "Core/Async/Tasks.h"
#include "Features/Ask/AskStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"

#include <QtCore/QPointer>

namespace Velto {

void PaletteHost::startRecording()
{
    m_parts.capture.startRecording();
}
void PaletteHost::stopRecording()
{
    m_parts.capture.stopRecording();
}
void PaletteHost::toggleSidebar()
{
    m_parts.settings.setSidebarCollapsed(!m_parts.settings.sidebarCollapsed());
}
void PaletteHost::newAskChat()
{
    m_parts.ask.newChat();
}

CommandHost::SpotterState PaletteHost::spotter() const
{
    // What the tray menu offers: only where a press would open the panel.
    const SpotterController &spotter = m_parts.spotter;
    const bool signedIn = m_parts.session.state() == SessionStore::State::SignedIn;
    return {signedIn && spotter.allowed() && m_parts.settings.spotterOn(), spotter.visible()};
}

void PaletteHost::toggleSpotter()
{
    SpotterController &spotter = m_parts.spotter;
    // Only visibility decides here; the sign-in and settings checks are made in spotter().
    if (spotter.visible())
        spotter.hide();
    else
        spotter.show();
}

bool PaletteHost::trayShown() const
{
    return m_parts.settings.trayShown();
}

void PaletteHost::signOut()
{
    // The session loop does the rest once the session is gone.
    spawn([](QPointer<SessionStore> session) -> QCoro::Task<> {
        // The guarded pointer is a parameter, not a capture, because parameters live in the
        // coroutine's frame while the lambda object is gone after this statement.
        if (session)
            co_await session->signOut();
    }(&m_parts.session));
}

void PaletteHost::quit()
{
    // Until setQuit() has handed over a callback, quitting does nothing.
    if (m_quit)
        m_quit();
}

} // namespace Velto
