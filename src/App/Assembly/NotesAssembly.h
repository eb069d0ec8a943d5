#pragma once

#include <QtCore/QString>

#include <memory>

namespace Velto {

class Navigation;
class AudioPlayer;
class CaptureAssembly;
class NoteReadyNotifier;
class NoteScreen;
class NotesPageHost;
class NotesStore;
class ObservationLoop;
class ShapesStore;
class SharedParts;
class WorkspaceStore;

namespace Platform {
class FileReveal;
class SaveDialog;
} // namespace Platform

/// The notes: their store, the shapes drawn on them, the player of their
/// recordings, the notes page's host (which follows `navigation`), and the
/// notice of a note just ready, whose click opens the note on `screen`,
/// kept in step with the notes list by a loop of its own.
class NotesAssembly {
public:
    NotesAssembly(SharedParts &shared, CaptureAssembly &capture, NoteScreen &screen, Navigation &navigation);
    ~NotesAssembly();
    NotesAssembly(const NotesAssembly &) = delete;
    NotesAssembly &operator=(const NotesAssembly &) = delete;

    /// Opens a member's note from the admin dashboard: the notes store
    /// remembers its summary, a fresh request names the dashboard as the way
    /// back, and the notes page shows. Nothing for a note the workspace
    /// store does not list.
    void openMemberNote(const QString &id);

    std::unique_ptr<NotesStore> notes;
    std::unique_ptr<AudioPlayer> player;
    std::unique_ptr<ShapesStore> shapes;
    std::unique_ptr<NoteReadyNotifier> noteReady;
    // The notes page's revealing and saving, and what its pages share.
    std::unique_ptr<Platform::FileReveal> fileReveal;
    std::unique_ptr<Platform::SaveDialog> saveDialog;
    std::unique_ptr<NotesPageHost> host;
    // Tells the notifier of each change of the list; the user is read again
    // once a note became ready.
    std::unique_ptr<ObservationLoop> loop;

private:
    Navigation &m_navigation;
    WorkspaceStore &m_workspace;
};

} // namespace Velto
