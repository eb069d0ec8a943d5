#pragma once

namespace Velto {

/// What the palette acts on outside its own stores and the main window's
/// navigation (which it takes as it is): the recording, the sidebar, Ask,
/// Spotter, the session and quitting. The app's PaletteHost implements it;
/// tests record the calls.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    virtual void toggleSidebar() = 0;
    virtual void newAskChat() = 0;
    /// Whether Spotter can be opened now (signed in, switched on, allowed)
    /// and whether its panel shows; a host without Spotter offers none.
    struct SpotterState {
        bool offered = false;
        bool visible = false;
    };
    virtual SpotterState spotter() const { return {}; }
    /// Shows the Spotter panel, or hides it while it shows.
    virtual void toggleSpotter() {}
    /// Whether the desktop shows tray icons; a host that can't tell says yes.
    virtual bool trayShown() const { return true; }
    virtual void signOut() = 0;
    /// The application's own quit path, which may still ask to keep a
    /// recording.
    virtual void quit() = 0;
};

} // namespace Velto
