#pragma once

#include "Features/Command/CommandHost.h"

#include <functional>

namespace Velto {

class AppModel;

/// The palette's way into the root object: its pages, note requests and
/// actions. Quitting goes through the application's own quit path, which
/// main hands over.
class PaletteHost final : public CommandHost {
public:
    explicit PaletteHost(AppModel &app) : m_app(app) {}

    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

    Page page() const override;
    void setPage(Page page) override;
    SettingsTab settingsTab() const override;
    void setSettingsTab(SettingsTab tab) override;
    void requestNote(const QString &id, std::optional<qint64> startMs) override;
    void setWantsKeyPicker(bool wants) override;
    void startRecording() override;
    void stopRecording() override;
    void toggleSidebar() override;
    void newAskChat() override;
    void checkDictation() override;
    SpotterState spotter() const override;
    void toggleSpotter() override;
    bool trayShown() const override;
    void signOut() override;
    void quit() override;

private:
    AppModel &m_app;
    std::function<void()> m_quit;
};

} // namespace Velto
