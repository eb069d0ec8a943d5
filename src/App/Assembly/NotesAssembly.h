#pragma once

#include <memory>

namespace Velto {

class AppNavigation;
class AudioPlayer;
class CaptureAssembly;
class NoteReadyNotifier;
class NoteScreen;
class NotesPageHost;
class NotesStore;
class ShapesStore;
class SharedParts;

namespace Platform {
class FileReveal;
class SaveDialog;
} // namespace Platform

/// The notes: their store, the shapes drawn on them, the player of their
/// recordings, the notes page's host, and the notice of a note just ready,
/// whose click opens the note on `screen`.
class NotesAssembly {
public:
    NotesAssembly(SharedParts &shared, CaptureAssembly &capture, NoteScreen &screen, AppNavigation &navigation);
    ~NotesAssembly();
    NotesAssembly(const NotesAssembly &) = delete;
    NotesAssembly &operator=(const NotesAssembly &) = delete;

    std::unique_ptr<NotesStore> notes;
    std::unique_ptr<AudioPlayer> player;
    std::unique_ptr<ShapesStore> shapes;
    std::unique_ptr<NoteReadyNotifier> noteReady;
    // The notes page's revealing and saving, and what its pages share.
    std::unique_ptr<Platform::FileReveal> fileReveal;
    std::unique_ptr<Platform::SaveDialog> saveDialog;
    std::unique_ptr<NotesPageHost> host;
};

} // namespace Velto
