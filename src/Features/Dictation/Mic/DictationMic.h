#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Async/AudioRing.h"
#include "Core/Async/Fanout.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Mic/MicError.h"
#include "Features/Dictation/Mic/NarrowbandNotices.h"
#include "Platform/Audio/InputDevice.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <memory>
#include <optional>

namespace Velto {

namespace Platform {
class CaptureBackend;
class CaptureEngine;
class Clock;
class MicPermission;
class SleepWatch;
} // namespace Platform

class MicTap;

/// The one microphone of dictation. It turns the default input into 100 ms
/// chunks of 16 kHz, 16-bit mono PCM (3,200 bytes) for any number of
/// listeners. Capture into a 600 ms pre-roll ring starts when a press warms
/// it; when the gate opens the first listener gets up to 500 ms from before,
/// so the first word is not cut. After a session the engine stays running
/// (capturing nothing) for 30 s so the next press starts at once.
///
/// Lives on the main thread; its operations run one at a time there, and
/// others may run while one waits (permission, a slow input, the tail hold).
/// Capture buffers arrive on the engine's thread and touch only the ring and
/// the two fan-outs.
class DictationMic : public QObject {
    Q_OBJECT
public:
    static constexpr int chunkBytes = 3200;
    static constexpr int ringMs = 600;
    static constexpr int preRollBytes = 16000;
    static constexpr int frameBuffering = 100;
    static constexpr int tapFrames = 1024;
    static constexpr qint64 warmWindowMs = 30000;

    /// What the microphone needs of the machine. Not owned; all outlive it.
    struct Hardware {
        Platform::CaptureBackend *capture = nullptr;
        Platform::InputDeviceReader *reader = nullptr;
        Platform::MicPermission *permission = nullptr;
        Platform::SleepWatch *sleep = nullptr;
        Platform::Clock *clock = nullptr;
    };

    /// `log` is the dictation log; it must outlive the microphone.
    DictationMic(Hardware hardware, DictationLog &log, QObject *parent = nullptr);
    ~DictationMic() override;

    /// Marks the pre-roll start `pressAgoMs` back and starts the engine if
    /// it is cold. Returns how long the start took in ms (0 when warm or a
    /// feed stands in). Throws MicError or the engine's CaptureError.
    QCoro::Task<int> warm(int pressAgoMs);
    /// Opens the gate (after giving a slow wireless input time to wake) and
    /// returns the first listener's stream, beginning with the pre-roll.
    /// Cancelling `token` only cuts the wait short.
    QCoro::Task<Stream<QByteArray>> open(CancelToken token = {});
    /// A further listener: what was handed out since the gate opened, as far
    /// as the ring still holds it, then live frames, with no gap or repeat.
    Stream<QByteArray> subscribe();
    /// The smoothed level in 0...1, newest value only.
    Stream<double> levelStream();
    /// At key-up: keeps the gate open `holdMs` more, flushes the rest (the
    /// last chunk zero-padded), then closes. Cancelling `token` cuts the hold.
    QCoro::Task<> closeTail(int holdMs, CancelToken token = {});
    /// Closes the gate and ends every listener's stream; the engine runs on.
    void close();
    /// The session is over: stops capturing and starts the 30 s window.
    void idle();
    /// Stops the engine now.
    void cool();
    /// Prepared 16 kHz 16-bit mono chunks stand in for the hardware until
    /// the stream ends or detach().
    void attach(Stream<QByteArray> feed);
    void detach();

    std::optional<Platform::InputDevice> device() const { return m_device; }
    bool isWarm() const { return m_isWarm; }
    bool isOpen() const { return m_isOpen; }
    /// Frame streams handed out and not yet ended.
    int listenerCount() const { return m_frames->subscriberCount(); }

signals:
    /// An engine start ended, either way; presses that came in meanwhile
    /// wait for it rather than start a second engine.
    void engineStartSettled();

private:
    struct WarmWindow {
        bool running = false;
        std::optional<qint64> idleSinceMs;
    };

    QCoro::Task<bool> microphoneAllowed();
    void freshEngine();
    void watchTheSystem();
    void inputChanged();
    void coolIfIdle();
    qint64 sinceBoot() const;

    Hardware m_hw;
    DictationLog &m_log;
    std::unique_ptr<Platform::CaptureEngine> m_engine;
    std::shared_ptr<Fanout<QByteArray>> m_frames;
    std::shared_ptr<Fanout<double>> m_levels;
    std::shared_ptr<AudioRing> m_ring;
    std::shared_ptr<MicTap> m_tap;
    TaskHandle m_attached;
    bool m_feedActive = false;
    quint64 m_feedGeneration = 0;
    WarmWindow m_window;
    TaskHandle m_cooler;
    std::optional<qint64> m_engineStartedAt;
    NarrowbandNotices m_notices;
    bool m_watching = false;
    qint64 m_boot = 0;
    std::optional<Platform::InputDevice> m_device;
    bool m_isWarm = false;
    bool m_isOpen = false;
    // An engine start in flight, and a count of cools, so a cool that lands
    // during a start is not undone by it.
    bool m_starting = false;
    quint64 m_cools = 0;
};

} // namespace Velto
