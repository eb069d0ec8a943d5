#pragma once

#include "Features/Capture/MeetingPlatform.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto {

class HandleController;
class Settings;

/// The one recording of the app and its state.
///
/// This build has no recording engine: start() leaves the store idle and
/// sets `error` to a sentence saying recording can't start here, so the
/// recording states past `starting` are never reached and nothing is ever
/// saved. Everything the rest of the app reads (state, active, elapsed
/// seconds, the handle, the save callback) behaves as it will with an engine.
class CaptureStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    /// Starting, recording, paused or stopping; follows `state`.
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    /// The sentence of the last failed start; cleared when a start begins.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    /// The id of the recording saved last, empty when none.
    Q_PROPERTY(QString lastSaved READ lastSaved NOTIFY lastSavedChanged)
public:
    enum class State { idle, starting, recording, paused, stopping };
    Q_ENUM(State)
    enum class StopReason { you, silence, cap, quit, sleep, input, callEnded };
    Q_ENUM(StopReason)

    /// The sentence shown when a recording can't start in this build.
    static QString unavailableMessage();

    /// `settings` are the user's recording preferences (null in tests that
    /// need none); the root object passes its own.
    explicit CaptureStore(Settings *settings = nullptr, QObject *parent = nullptr);
    ~CaptureStore() override;

    State state() const { return m_state; }
    bool active() const { return m_state != State::idle; }
    bool paused() const { return m_state == State::paused; }
    int elapsedSeconds() const { return m_elapsedSeconds; }
    QString error() const { return m_error; }
    QString lastSaved() const { return m_lastSaved; }

    /// The user settings the store was made with.
    Settings *settings() const { return m_settings; }

    /// The recording's edge handle, fixed for the store's life.
    HandleController *handle() const { return m_handle; }

    /// Called on the main thread with the id of a recording just saved.
    std::function<void(const QString &)> onSaved;

    /// Joins and saves recordings an earlier run left unfinished. This build
    /// never leaves pieces behind, so there is nothing to join; the current
    /// recording is never touched.
    QCoro::Task<> recoverAtLaunch();
    /// Starts a recording from idle. Without an engine the store stays idle
    /// and `error` says so; any other state is left as it is.
    QCoro::Task<> start(QString title, std::optional<MeetingPlatform> platform, std::optional<QString> appBundleID);
    /// Stops a running or paused recording; does nothing in any other state.
    QCoro::Task<> stop(StopReason reason);
    /// Recording <-> paused; does nothing in any other state.
    void togglePause();
    /// At quit: a running or paused recording ends at once (the handle hides,
    /// the state becomes idle); any other state is left as it is.
    void stopForQuit();

signals:
    void stateChanged();
    void elapsedSecondsChanged();
    void errorChanged();
    void lastSavedChanged();

private:
    void setState(State state);
    void setError(const QString &error);
    void setElapsedSeconds(int seconds);

    State m_state = State::idle;
    int m_elapsedSeconds = 0;
    QString m_error;
    QString m_lastSaved;
    Settings *m_settings = nullptr;
    HandleController *m_handle = nullptr;
};

QString rawValue(CaptureStore::StopReason reason);

} // namespace Velto
