#pragma once

#include <memory>

namespace Velto {

class Navigation;
class AskPageHost;
class CaptureAssembly;
class DictationAssembly;
class NotesAssembly;
class SharedParts;
class SpotterController;
class SpotterHandovers;
class SpotterSettingsPane;

namespace Platform {
class EdgePanels;
class OpenDialog;
namespace Keys {
class HotKeys;
}
} // namespace Platform

/// Asking: the Ask page's host over the app's Ask store, and Spotter, the
/// floating assistant, with its panel, global keys, ears, screen reader and
/// settings pane. Spotter's settings open through `handovers`.
class AskAssembly {
public:
    AskAssembly(SharedParts &shared, CaptureAssembly &capture, NotesAssembly &notes, DictationAssembly &dictation,
                Navigation &navigation, SpotterHandovers &handovers);
    ~AskAssembly();
    AskAssembly(const AskAssembly &) = delete;
    AskAssembly &operator=(const AskAssembly &) = delete;

    std::unique_ptr<Platform::OpenDialog> openDialog;
    std::unique_ptr<AskPageHost> host;
    std::unique_ptr<SpotterController> spotter;
    // Spotter's global shortcuts and its floating panel.
    std::unique_ptr<Platform::Keys::HotKeys> spotterKeys;
    std::unique_ptr<Platform::EdgePanels> spotterPanels;
    std::unique_ptr<SpotterSettingsPane> spotterPane;
};

} // namespace Velto
