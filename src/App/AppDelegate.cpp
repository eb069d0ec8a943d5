/*
 * Decides when the app ends and when it stays alive without a window. The host's signals start it:
 * a closed window is weighed against the remaining windows, the "keepRunning" default and the
 * tray, while a quit request goes straight to quit(). Both paths meet in quit(), which asks
 * shouldTerminate() and then terminates the host. One shared flag, m_quitting, lets a single quit
 * ask at a time. CaptureGuard reduces the capture store's states to the phases this decision
 * needs.
 */
#include "App/AppDelegate.h"

#include "App/ClickDiagnostics.h"
#include "Features/Capture/CaptureStore.h"
#include "Platform/Lifecycle/ApplicationHost.h"
#include "Platform/Tray/TrayHost.h"
#include "Platform/UserDefaults.h"

#include <QCoro/QCoroSignal>

namespace Velto {

CaptureGuard::CaptureGuard(CaptureStore *capture, QObject *parent) : RecordingGuard(parent), m_capture(capture)
{
    if (capture)
        connect(capture, &CaptureStore::stateChanged, this, &RecordingGuard::phaseChanged);
}

RecordingGuard::Phase CaptureGuard::phase() const
{
    // A guard without a store, or whose store has been destroyed, reads as idle, so quitting goes
    // ahead without a question.
    if (!m_capture)
        return Phase::idle;
    switch (m_capture->state()) {
    case CaptureStore::State::idle: return Phase::idle;
    case CaptureStore::State::starting: return Phase::starting;
    case CaptureStore::State::recording:
    // Paused counts as running, so quitting asks about a paused recording too and waitUntilSaved()
    // stops it rather than waiting for it.
    case CaptureStore::State::paused: return Phase::running;
    case CaptureStore::State::stopping: return Phase::stopping;
    }
    return Phase::idle;
}

void CaptureGuard::stopForQuit()
{
    if (m_capture)
        m_capture->stopForQuit();
}

AppDelegate::AppDelegate(Platform::ApplicationHost *host, Platform::UserDefaults *defaults, Platform::Clock *clock,
                         DictationLog &log, QObject *parent)
    : QObject(parent), m_host(host), m_defaults(defaults), m_diagnostics(new ClickDiagnostics(host, clock, log, this))
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::didFinishLaunching(const QStringList &arguments)
{
    connect(m_host, &Platform::ApplicationHost::windowClosed, this, &AppDelegate::afterWindowClosed);
    connect(m_host, &Platform::ApplicationHost::quitRequested, this, &AppDelegate::requestQuit);
    m_diagnostics->start(arguments);
}

void AppDelegate::afterWindowClosed()
{
    if (!m_host)
        return;
    // One visible window that can become main is enough to stay; visible windows that cannot
    // become main don't count.
    for (const auto &window : m_host->windows())
        if (window.visible && window.canBecomeMain)
            return;
    const auto keepRunning = m_defaults ? m_defaults->object(QStringLiteral("keepRunning")) : std::nullopt;
    // Only a stored boolean false means quit: a missing value, or one of another type such as the
    // text "false", leaves the app running.
    const bool toldToQuit = keepRunning && std::holds_alternative<bool>(*keepRunning) && !std::get<bool>(*keepRunning);
    if (toldToQuit || (m_tray && !m_tray->present())) {
        // While another quit is asking, quit() would give false at once, and quitOrReopen() would
        // take that for a refusal and bring the window back.
        if (m_quitting)
            return;
        QPointer<AppDelegate> self(this);
        m_closeQuit = Velto::start([self](CancelToken) -> QCoro::Task<> {
            if (self)
                co_await self->quitOrReopen();
        });
        return;
    }
}

QCoro::Task<> AppDelegate::quitOrReopen()
{
    // This object may be destroyed while quit() is suspended, so members are reached through the
    // guarded pointer afterwards.
    QPointer<AppDelegate> self(this);
    const bool quits = co_await quit();
    // "Keep recording": the window comes back rather than leaving an app
    // nobody can see.
    if (self && !quits && self->m_host)
        self->shouldHandleReopen();
}

void AppDelegate::setTray(Platform::TrayHost *tray)
{
    m_tray = tray;
}

bool AppDelegate::shouldHandleReopen()
{
    m_host->activate();
    emit reopenWindow();
    return true;
}

QCoro::Task<> AppDelegate::waitUntilSaved(QPointer<RecordingGuard> recording)
{
    // A recording that is still starting is stopped once it runs; one that is
    // stopping is left to finish saving. Quitting before either would cut the
    // saving short.
    while (recording && recording->phase() != RecordingGuard::Phase::idle) {
        if (recording->phase() == RecordingGuard::Phase::running) {
            recording->stopForQuit();
            co_return;
        }
        // Each change of phase is checked afresh: starting to running leads to the stop above,
        // stopping to idle ends the loop.
        co_await qCoro(recording.data(), &RecordingGuard::phaseChanged);
    }
}

QCoro::Task<bool> AppDelegate::shouldTerminate()
{
    QPointer<RecordingGuard> recording = m_recording;
    if (!recording || recording->phase() == RecordingGuard::Phase::idle)
        co_return true;
    QPointer<Platform::ApplicationHost> host = m_host;
    const QString message = QString::fromUtf8("Velto is recording");
    const QString informative = QString::fromUtf8("Stop and save the recording, or keep it running and stay open.");
    QStringList buttons;
    buttons << QString::fromUtf8("Stop and save") << QString::fromUtf8("Keep recording");
    const int answer = m_ask ? co_await m_ask(message, informative, buttons)
                             : co_await host->runAlert(message, informative, buttons);
    // 1000 is "Stop and save"; every other answer, 1001 for "Keep recording" included, refuses the
    // quit.
    if (answer != 1000)
        co_return false;
    co_await waitUntilSaved(recording);
    co_return true;
}

void AppDelegate::requestQuit()
{
    if (m_quitting)
        return;
    QPointer<AppDelegate> self(this);
    m_quit = Velto::start([self](CancelToken) -> QCoro::Task<> {
        if (self)
            co_await self->quit();
    });
}

QCoro::Task<bool> AppDelegate::quit()
{
    if (m_quitting)
        co_return false;
    // Set before the first suspension, so a second request arriving while the question is open is
    // turned away.
    m_quitting = true;
    QPointer<AppDelegate> self(this);
    const bool go = co_await shouldTerminate();
    if (!self)
        co_return false;
    // Cleared after a refusal as well, or no later quit could ask again.
    m_quitting = false;
    if (go && m_host)
        m_host->terminate();
    co_return (go && m_host);
}

} // namespace Velto

#include "moc_AppDelegate.cpp"
