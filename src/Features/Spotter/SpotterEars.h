#pragma once

#include "Features/Capture/LiveWords.h"
#include "Features/Capture/SystemTap.h"
#include "Features/Capture/Turn.h"
#include "Platform/Audio/CaptureEngine.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

namespace Velto {

class CaptureStore;
class SpotterPump;

namespace Platform {
class Clock;
class MicPermission;
class SystemAudioBackend;
} // namespace Platform

/// Spotter's hearing of the conversation: the microphone is the user's side
/// ("Me", who `you`) and what the computer plays the other side ("Them").
/// While a recording runs as it starts, it rides on the recording's two
/// live-words streams and opens no audio; otherwise it runs a microphone
/// engine and a system-audio tap of its own into two live-words streams of
/// its own, clocked from `startedAt`. Main thread only; the controller
/// starts and stops it and moves it onto a recording that starts meanwhile.
class SpotterEars : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ownsAudio READ ownsAudio NOTIFY ownsAudioChanged)
    Q_PROPERTY(bool onRecorder READ onRecorder WRITE setOnRecorder NOTIFY onRecorderChanged)
    /// The sentence of the last failed start; empty when it did not fail.
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
public:
    /// What the own audio runs on. Not owned; all outlive the ears.
    struct Deps {
        /// Makes the microphone's engine, one fresh engine per own start.
        Platform::CaptureBackend *mic = nullptr;
        /// What the computer plays; none: the microphone only.
        Platform::SystemAudioBackend *system = nullptr;
        /// None: allowed.
        Platform::MicPermission *permission = nullptr;
        /// The turns' clock and the wait after Terminate.
        Platform::Clock *clock = nullptr;
        /// What both own live-words streams run on (token, sockets, log).
        LiveWords::Deps words;
    };

    static inline const char *const permissionText =
        "Velto needs the microphone. Allow it in Settings, Privacy, Microphone.";
    static inline const char *const noInputText = "No microphone is available.";
    static inline const char *const startFailedText = "The microphone could not start.";
    /// Frames per microphone buffer asked of the engine.
    static constexpr int tapFrames = 2048;

    /// Opens nothing. `capture` is the app's one capture store.
    SpotterEars(CaptureStore *capture, Deps deps, QObject *parent = nullptr);
    ~SpotterEars() override;

    /// Puts in what the own audio runs on; taken only while deaf (false
    /// otherwise).
    bool setDeps(Deps deps);
    /// Whether a start can really hear: on a running recording, or on the
    /// own audio when there is a microphone and a speech service to send it.
    bool canHear() const;

    /// Begins hearing: rides on a running recording, else opens the own
    /// audio. Never throws; a failed start leaves the ears deaf with a
    /// sentence in `error`. Does nothing while hearing or starting.
    QCoro::Task<> start();
    /// Stops hearing; a recording ridden on goes on untouched. A start
    /// still under way ends deaf. `error` keeps its value.
    QCoro::Task<> stop();

    /// The finished turns of both sides, earliest first; at equal times the
    /// microphone's first. Rebuilt on every read.
    QList<Turn> turns() const;
    /// The turns still being spoken: "me-partial", then "them-partial".
    QList<Turn> partials() const;

    bool ownsAudio() const { return m_ownsAudio; }
    bool onRecorder() const { return m_onRecorder; }
    /// The controller sets it when it moves the ears onto a recording
    /// (after stopping the own audio).
    void setOnRecorder(bool on);
    std::optional<QString> error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    /// When owning the audio last began (the creation time before that).
    QDateTime startedAt() const { return m_startedAt; }

    /// The own streams.
    LiveWords *me() const { return m_me; }
    LiveWords *them() const { return m_them; }

    /// The microphone's block: hands each buffer to the pump. Holds only
    /// the pump; runs on the engine's thread.
    static Platform::CaptureEngine::Tap micBlock(std::shared_ptr<SpotterPump> pump);
    /// The system-audio sink: hands non-empty sample blocks to the pump.
    /// Holds only the pump; runs on the tap's thread.
    static SystemTap::Sink tapSink(std::shared_ptr<SpotterPump> pump);

signals:
    void ownsAudioChanged();
    void onRecorderChanged();
    void errorChanged();
    /// What turns() reads may have changed.
    void turnsChanged();
    /// What partials() reads may have changed.
    void partialsChanged();
    /// A start left its steps, hearing or not.
    void startSettled();

private:
    /// Starts the tap off the main thread; none when it did not start.
    QCoro::Task<std::shared_ptr<SystemTap>> startTap(std::shared_ptr<SpotterPump> pump);
    /// Stops the own engine and lets go of the tap and the pump.
    void closeAudio();
    void settle();
    void setOwnsAudio(bool on);
    void setError(std::optional<QString> error);
    LiveWords *mine() const;
    LiveWords *theirs() const;
    void watch(LiveWords *words);
    void applyDeps();

    QPointer<CaptureStore> m_capture;
    Deps m_deps;
    LiveWords *m_me;
    LiveWords *m_them;
    std::unique_ptr<Platform::CaptureEngine> m_engine;
    std::shared_ptr<SystemTap> m_tap;
    std::shared_ptr<SpotterPump> m_pump;
    QDateTime m_startedAt;
    /// The clock's continuous time at `startedAt`.
    qint64 m_startedMs = 0;
    bool m_ownsAudio = false;
    bool m_onRecorder = false;
    std::optional<QString> m_error;
    /// A start is between its first step and owning the audio.
    bool m_starting = false;
    /// Grows with every stop, so a start that waited through one gives up.
    quint64 m_stops = 0;
};

} // namespace Velto
