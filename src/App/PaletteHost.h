#pragma once

#include "Features/Command/CommandHost.h"

#include <functional>

namespace Velto {

class AskStore;
class CaptureAssembly;
class SessionStore;
class Settings;
class SpotterController;

/// What running the palette's items acts through beside the main window's
/// navigation: the recording, the sidebar, Ask, Spotter and the session.
/// Quitting goes through the application's own quit path, which main hands
/// over.
class PaletteHost final : public CommandHost {
public:
    struct Parts {
        CaptureAssembly &capture;
        Settings &settings;
        AskStore &ask;
        SpotterController &spotter;
        SessionStore &session;
    };
    explicit PaletteHost(Parts parts) : m_parts(parts) {}

    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

    void startRecording() override;
    void stopRecording() override;
    void toggleSidebar() override;
    void newAskChat() override;
    SpotterState spotter() const override;
    void toggleSpotter() override;
    bool trayShown() const override;
    void signOut() override;
    void quit() override;

private:
    Parts m_parts;
    std::function<void()> m_quit;
};

} // namespace Velto
