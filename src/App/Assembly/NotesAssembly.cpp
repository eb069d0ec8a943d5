#include "App/Assembly/NotesAssembly.h"

#include "App/Assembly/CaptureAssembly.h"
#include "App/Assembly/SharedParts.h"
#include "Features/Shell/Navigation.h"
#include "App/NoteReadyNotifier.h"
#include "App/ObservationLoop.h"
#include "Auth/SessionStore.h"
#include "Core/Async/Tasks.h"
#include "Features/Ask/AskStore.h"
#include "Features/Capture/CallSource.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/ShapesStore.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Dialogs/FileSaveDialog.h"
#include "Features/Capture/NoteFolders.h"
#include "Platform/FileReveal/FileReveal.h"
#include "Platform/Services.h"

namespace Velto {

NotesAssembly::NotesAssembly(SharedParts &shared, CaptureAssembly &capture, NoteScreen &screen, Navigation &navigation)
    : m_navigation(navigation), m_workspace(*shared.workspace)
{
    Platform::Services &services = shared.services;
    {
        // Where a note came from when the service names no platform: the
        // local recording's source, else what its title names.
        LocalOrigins origins;
        origins.recording = [index = shared.callSources.get()](const QString &id) -> std::optional<NotePlatform> {
            if (const auto source = index->known(id))
                return source->platform;
            return std::nullopt;
        };
        origins.title = [](const QString &title) -> std::optional<NotePlatform> {
            if (const auto source = CallSource::fromTitle(title))
                return source->platform;
            return std::nullopt;
        };
        notes = std::make_unique<NotesStore>(shared.api(), shared.clock, std::move(origins));
        // A recording still kept on this computer plays from its file.
        notes->setLocalAudio(
            [folders = std::make_shared<NoteFolders>(*shared.clock),
             root = RecordingFiles(services.paths).root()](const QString &id) -> std::optional<QString> {
                const std::optional<QString> folder = folders->folder(id, root);
                if (!folder)
                    return std::nullopt;
                const std::optional<RecordingMeta> meta = RecordingFiles::readMeta(*folder);
                if (!meta || !meta->finalFile)
                    return std::nullopt;
                const QString file = RecordingFiles::fileIn(*folder, *meta->finalFile);
                return file.isEmpty() ? std::nullopt : std::optional(file);
            });
    }
    player = std::make_unique<AudioPlayer>();
    player->setLocalFolder(RecordingFiles(services.paths).root());
    shapes = std::make_unique<ShapesStore>(shared.api(), shared.clock, notes.get());
    noteReady = std::make_unique<NoteReadyNotifier>(&shared.notifications, &screen);
    noteReady->start();

    fileReveal = std::make_unique<Platform::DbusFileReveal>(*services.urlOpener);
    saveDialog = std::make_unique<Platform::FileSaveDialog>();
    NotesPageHost::Deps deps;
    deps.notes = notes.get();
    deps.uploads = capture.uploads.get();
    deps.player = player.get();
    deps.ask = shared.ask.get();
    deps.settings = shared.settings.get();
    deps.shapes = shapes.get();
    deps.clipboard = shared.clipboard.get();
    deps.opener = services.urlOpener.get();
    deps.reveal = fileReveal.get();
    deps.saveDialog = saveDialog.get();
    deps.clock = shared.clock;
    deps.recordingsRoot = RecordingFiles(services.paths).root();
    deps.callSources = shared.callSources.get();
    deps.navigation = &navigation;
    deps.api = [parts = &shared] { return parts->api(); };
    deps.webBase = shared.baseUrls.web;
    deps.me = [session = shared.session.get()] { return session->user(); };
    deps.integrations = shared.integrations.get();
    host = std::make_unique<NotesPageHost>(std::move(deps));

    loop = std::make_unique<ObservationLoop>([this, session = shared.session.get()] {
        const QStringList ready = noteReady->notesChanged(notes->notes(), notes->unheard());
        if (!ready.isEmpty())
            spawn(session->refreshUser());
    });
    loop->watch(notes.get(), &NotesStore::notesChanged);
    loop->watch(notes.get(), &NotesStore::unheardChanged);
}

NotesAssembly::~NotesAssembly() = default;

void NotesAssembly::openMemberNote(const QString &id)
{
    for (const MemberNote &note : m_workspace.memberNotes()) {
        if (note.id != id)
            continue;
        notes->remember(note.asNoteSummary());
        m_navigation.setNoteRequest(NoteRequest{note.id, std::nullopt, Page::admin});
        m_navigation.setPage(Page::notes);
        return;
    }
}

} // namespace Velto
