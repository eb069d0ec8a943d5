#pragma once

#include "Features/Shell/SettingsTab.h"
#include "Features/Shell/Page.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// What the palette steers outside its own stores: the root object's
/// navigation and actions. The root object implements it; tests record
/// the calls.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    virtual Page page() const = 0;
    virtual void setPage(Page page) = 0;
    virtual SettingsTab settingsTab() const = 0;
    virtual void setSettingsTab(SettingsTab tab) = 0;
    /// Asks the notes page to open `id`, at `startMs` when given.
    virtual void requestNote(const QString &id, std::optional<qint64> startMs) = 0;
    virtual void setWantsKeyPicker(bool wants) = 0;
    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    virtual void toggleSidebar() = 0;
    virtual void newAskChat() = 0;
    /// Checks whether dictated words would land in the field that has the
    /// focus once the palette is gone, and shows the answer.
    virtual void checkDictation() = 0;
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
