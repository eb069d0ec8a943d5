#pragma once

#include <memory>

class QObject;

namespace Velto {

class AskAssembly;
class CaptureAssembly;
class CommandStore;
class DictationAssembly;
class DictationFixtureStore;
class Navigation;
class NotesAssembly;
class PaletteHost;
class QuitQuestion;
class SharedParts;

/// The command palette: its store, what running its items acts through
/// (the navigation, the recording, the sidebar, Ask, Spotter and the
/// session), the dictation fixtures it lists, and the question quitting asks
/// while a recording runs. It reads every feature, so it is made after them
/// and gone before them.
class PaletteAssembly {
public:
    PaletteAssembly(SharedParts &shared, CaptureAssembly &capture, NotesAssembly &notes, DictationAssembly &dictation,
                    AskAssembly &ask, Navigation &navigation);
    ~PaletteAssembly();
    PaletteAssembly(const PaletteAssembly &) = delete;
    PaletteAssembly &operator=(const PaletteAssembly &) = delete;

    // What the store acts through and lists, made before it and gone after
    // it.
    std::unique_ptr<PaletteHost> host;
    std::unique_ptr<QuitQuestion> quitQuestion;
    std::unique_ptr<DictationFixtureStore> fixtures;
    std::unique_ptr<CommandStore> store;
};

} // namespace Velto
