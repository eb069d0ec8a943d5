#pragma once

#include "Core/Async/Tasks.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>

namespace Velto {

class CaptureStore;
class ClickDiagnostics;
class DictationLog;

/// What quitting needs to know of the current recording.
class RecordingGuard : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, starting, running, stopping };
    using QObject::QObject;
    virtual Phase phase() const = 0;
    /// Ends a running or paused recording at once, keeping what was recorded.
    virtual void stopForQuit() = 0;
signals:
    void phaseChanged();
};

/// The guard over the app's capture store.
class CaptureGuard final : public RecordingGuard {
    Q_OBJECT
public:
    explicit CaptureGuard(CaptureStore *capture, QObject *parent = nullptr);
    Phase phase() const override;
    void stopForQuit() override;

private:
    QPointer<CaptureStore> m_capture;
};
namespace Platform {
class ApplicationHost;
class Clock;
class TrayHost;
class UserDefaults;
} // namespace Platform

/// The application's life around its windows: closing the last main window
/// leaves the app running in the tray, or quits when "keepRunning" is false
/// or the desktop shows no tray (an app running without window or icon
/// could not be found again); quitting while a recording runs asks first,
/// and a quit refused after the window closed brings the window back;
/// relaunching brings the window back too.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    /// The diagnostics write the dictation log `log`, which must outlive this object.
    AppDelegate(Platform::ApplicationHost *host, Platform::UserDefaults *defaults, Platform::Clock *clock,
                DictationLog &log, QObject *parent = nullptr);
    ~AppDelegate() override;

    /// Installs the close observation and starts the diagnostics.
    void didFinishLaunching(const QStringList &arguments);
    /// Whether quitting may go ahead now; asks while a recording is active.
    /// After "Stop and save" it returns once the recording is saved.
    QCoro::Task<bool> shouldTerminate();
    /// Every quit goes here: asks shouldTerminate(), then ends the app.
    void requestQuit();
    /// The same quit, for a caller that needs to know whether it went ahead:
    /// false when it was refused (or another quit is already asking).
    QCoro::Task<bool> quit();
    /// The user launched the app again: it becomes regular and comes forward.
    bool shouldHandleReopen();

    /// The recording that guards quitting; none: quitting never asks.
    void setRecording(RecordingGuard *recording) { m_recording = recording; }
    /// The desktop's tray host; none: a tray counts as shown.
    void setTray(Platform::TrayHost *tray);
    /// Asks the quit question (message, informative text, buttons) and
    /// gives 1000 for the first button, 1001 for the second, and so on;
    /// unset, the host's own alert asks.
    using Ask = std::function<QCoro::Task<int>(QString message, QString informative, QStringList buttons)>;
    void setAsk(Ask ask) { m_ask = std::move(ask); }
    ClickDiagnostics *diagnostics() const { return m_diagnostics; }

signals:
    /// The main window should show again (after a reopen).
    void reopenWindow();

private:
    void afterWindowClosed();
    QCoro::Task<> waitUntilSaved(QPointer<RecordingGuard> recording);
    QCoro::Task<> quitOrReopen();

    QPointer<Platform::ApplicationHost> m_host;
    QPointer<Platform::UserDefaults> m_defaults;
    QPointer<RecordingGuard> m_recording;
    QPointer<Platform::TrayHost> m_tray;
    Ask m_ask;
    ClickDiagnostics *m_diagnostics;
    TaskHandle m_quit;
    TaskHandle m_closeQuit;
    bool m_quitting = false;
};

} // namespace Velto
