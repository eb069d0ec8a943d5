#include "App/Assembly/PaletteAssembly.h"

#include "App/Assembly/AskAssembly.h"
#include "App/Assembly/CaptureAssembly.h"
#include "App/Assembly/DictationAssembly.h"
#include "App/Assembly/NotesAssembly.h"
#include "App/Assembly/SharedParts.h"
#include "App/PaletteHost.h"
#include "App/QuitQuestion.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Records/DictationFixtures.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Services.h"

namespace Velto {

PaletteAssembly::PaletteAssembly(SharedParts &shared, CaptureAssembly &capture, NotesAssembly &notes,
                                 DictationAssembly &dictation, AskAssembly &ask, Navigation &navigation)
{
    // What the palette lists and reads; its keys go through the same
    // application-local filter as the key pickers.
    Platform::Services &services = shared.services;
    const DictationFiles dictationFiles(services.paths);
    host = std::make_unique<PaletteHost>(
        PaletteHost::Parts{capture, *shared.settings, *shared.ask, *ask.spotter, *shared.session});
    quitQuestion = std::make_unique<QuitQuestion>();
    fixtures = std::make_unique<DictationFixtureStore>(dictationFiles, nullptr, shared.dictationLog.get());
    CommandStore::Deps deps;
    deps.notes = notes.notes.get();
    deps.dictation = dictation.store.get();
    deps.capture = capture.capture.get();
    deps.settings = shared.settings.get();
    deps.workspace = shared.workspace.get();
    deps.autostart = &shared.autostart;
    deps.dictationRoot = dictationFiles.root();
    // "the web" for an address with no name a user would know (the
    // stand-in's 127.0.0.1).
    deps.webHost = Backend::webPlace(shared.baseUrls.web);
    deps.tile = [index = shared.callSources.get()](const NoteSummary &n) {
        return CallSource::tile(n.id, n.meetingPlatform, n.source, n.title, index);
    };
    deps.keys = shared.localKeys.get();
    deps.clock = shared.clock;
    deps.navigation = &navigation;
    deps.host = host.get();
    deps.clipboard = shared.clipboard.get();
    deps.urlOpener = services.urlOpener.get();
    deps.webBase = shared.baseUrls.web;
    deps.trace = [controller = dictation.controller.get()] { return controller ? controller->trace() : nullptr; };
    deps.fixtures = fixtures.get();
    store = std::make_unique<CommandStore>(shared.api(), std::move(deps));
}

PaletteAssembly::~PaletteAssembly() = default;

} // namespace Velto
