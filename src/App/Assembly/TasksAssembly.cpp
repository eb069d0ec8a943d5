/*
 * Builds the tasks store and then the page host over it, handing the host plain pointers and a
 * capturing callback, so the shared parts, the capture and notes assemblies and the navigation
 * must outlive this object.
 */
#include "App/Assembly/TasksAssembly.h"

#include "App/Assembly/CaptureAssembly.h"
#include "App/Assembly/NotesAssembly.h"
#include "App/Assembly/SharedParts.h"
#include "Features/Shell/Navigation.h"
#include "Auth/SessionStore.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Tasks/TasksPage.h"
#include "Features/Tasks/TasksStore.h"
#include "Platform/Services.h"

namespace Velto {

TasksAssembly::TasksAssembly(SharedParts &shared, CaptureAssembly &capture, NotesAssembly &notes,
                             Navigation &navigation)
{
    store = std::make_unique<TasksStore>(shared.api(), shared.clock);
    SessionStore *session = shared.session.get();
    host =
        std::make_unique<TasksPageHost>(TasksPageDeps{store.get(), notes.notes.get(), shared.services.urlOpener.get(),
                                                      shared.clock, [session] { return session->user(); }, &navigation,
                                                      [&capture] { capture.startRecording(); }, shared.baseUrls.web});
    // The host is the connection's context, so the connection ends when the host is destroyed.
    QObject::connect(session, &SessionStore::stateChanged, host.get(), &TasksPageHost::userChanged);
}

// Defined here because destroying the two unique_ptr members needs their complete types, which the
// header only forward-declares.
TasksAssembly::~TasksAssembly() = default;

} // namespace Velto
