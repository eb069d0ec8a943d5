#include "App/Assembly/SessionSteps.h"

#include "Features/Shell/Navigation.h"
#include "App/NoteReadyNotifier.h"
#include "App/ObservationLoop.h"
#include "Auth/SessionStore.h"
#include "Core/Async/Tasks.h"
#include "Features/Ask/AskStore.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/ShapesStore.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Shell/Page.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Tasks/TasksStore.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Uploads/UploadGate.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/UserDefaults.h"

namespace Velto {

SessionSteps::SessionSteps(Parts parts) : m_parts(parts)
{
    m_loop = std::make_unique<ObservationLoop>([this] { turn(); });
    m_loop->watch(&m_parts.session, &SessionStore::stateChanged);
}

SessionSteps::~SessionSteps() = default;

int SessionSteps::runs() const
{
    return m_loop->runs();
}

void SessionSteps::turn()
{
    const auto user = m_parts.session.user();
    if (m_parts.session.state() != SessionStore::State::SignedIn || !user) {
        signedOutSteps();
        return;
    }
    if (m_signedInAs != user->id) {
        // Another user signed in with no signed-out turn between (both
        // changes came within one turn): the last user's state goes first.
        if (m_signedInAs)
            signedOutSteps();
        m_signedInAs = user->id;
        m_parts.dictation.start();
        spawn(m_parts.spotter.signedIn());
        m_parts.uploads.gate().signIn(user->id);
        m_parts.uploads.kick();
        spawn(m_parts.workspace.load());
    }
    // The server learns once per user and run that the first-run flow was
    // finished on this machine.
    if (m_parts.defaults && m_parts.defaults->boolValue(QStringLiteral("onboardingDone")) && user->onboarded == false)
        m_parts.onboarding.markCompleted(user->id);
}

void SessionSteps::signedOutSteps()
{
    if (m_signedInAs)
        forgetUser();
    m_signedInAs.reset();
    m_parts.onboarding.reset();
    m_parts.uploads.gate().setSignedIn(false);
    if (m_parts.dictation.armed())
        m_parts.dictation.stop();
    m_parts.dictation.watchSignedOut();
    m_parts.spotter.signedOut();
    m_parts.workspace.reset();
    m_parts.integrations.reset();
    m_parts.tasks.reset();
    m_parts.shapes.reset();
    m_parts.ask.reset();
    if (Pages::isWorkspacePage(m_parts.navigation.page()))
        m_parts.navigation.setPage(Page::notes);
}

void SessionSteps::forgetUser()
{
    // What only a signed-in user's session fills. Cleared when leaving that
    // user rather than on every signed-out turn, so that a notes refresh or
    // a ready-note watch begun while the session is still being restored
    // survives the restore.
    m_parts.notes.reset();
    m_parts.command.reset();
    m_parts.noteReady.forgetWatched();
    m_parts.noteReady.setShowing(std::nullopt);
    m_parts.navigation.forgetNote();
}

} // namespace Velto
