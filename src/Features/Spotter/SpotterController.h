#pragma once

#include "Backend/APIClient.h"
#include "Features/Spotter/SpotterModes.h"
#include "Features/Spotter/SpotterShortcut.h"
#include "Features/Spotter/SpotterStore.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <optional>

namespace Velto {

class CaptureStore;
class Settings;
namespace Platform {
class UserDefaults;
}

/// The guided tour of Spotter, at its step.
struct SpotterLearnFlow {
    int step = 0;
    bool operator==(const SpotterLearnFlow &) const = default;
};

/// The floating assistant.
///
/// This build has no Spotter panel, global shortcuts or access check:
/// signedIn() does not ask the service, so `allowed` stays false and no
/// shortcut is armed; show() and hide() only move `visible`.
class SpotterController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool allowed READ allowed NOTIFY allowedChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool learned READ learned NOTIFY learnedChanged)
    Q_PROPERTY(bool learning READ learning NOTIFY learnChanged)
public:
    /// `settings` says whether Spotter is switched on.
    SpotterController(Settings *settings, CaptureStore *capture, APIClient api, Platform::UserDefaults *defaults,
                      QObject *parent = nullptr);
    ~SpotterController() override;

    /// Called when the user asks for Spotter's settings; set by the root object.
    std::function<void()> showSettings = [] {};

    bool allowed() const { return m_allowed; }
    bool visible() const { return m_visible; }
    bool learned() const { return m_learned; }
    std::optional<SpotterLearnFlow> learn() const { return m_learn; }
    bool learning() const { return m_learn.has_value(); }
    void setLearn(std::optional<SpotterLearnFlow> flow);
    SpotterKeyMap *keys() const { return m_keys; }
    SpotterModeStore *modes() const { return m_modes; }
    SpotterStore *store() const { return m_store; }
    /// The front window's reader the questions use (none: no window is
    /// read); the controller keeps it.
    void setScreen(std::unique_ptr<SpotterScreen> screen);
    SpotterScreen *screen() const { return m_screen.get(); }

    /// On sign-in: refreshes Spotter's access.
    QCoro::Task<> signedIn();
    /// On sign-out: withdraws access, ends the tour, hides the panel and
    /// ends the exchange.
    void signedOut();

    Q_INVOKABLE void show();
    Q_INVOKABLE void hide();
    /// Shows the panel expanded to its card.
    Q_INVOKABLE void open(bool focus);
    /// Opens the guided tour when Spotter is allowed and switched on, the
    /// tour was never finished and is not showing, and "onboardingDone" is
    /// true; otherwise does nothing.
    Q_INVOKABLE void offerGuide();

signals:
    void allowedChanged();
    void visibleChanged();
    void learnedChanged();
    void learnChanged();

private:
    void setVisible(bool visible);

    QPointer<Settings> m_settings;
    QPointer<CaptureStore> m_capture;
    APIClient m_api;
    Platform::UserDefaults *m_defaults = nullptr;
    SpotterKeyMap *m_keys;
    SpotterModeStore *m_modes;
    SpotterStore *m_store;
    std::unique_ptr<SpotterScreen> m_screen;
    bool m_allowed = false;
    bool m_visible = false;
    bool m_learned = false;
    std::optional<SpotterLearnFlow> m_learn;
};

} // namespace Velto
