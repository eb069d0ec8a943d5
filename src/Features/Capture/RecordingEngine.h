#pragma once

#include "Features/Capture/RecordingWriter.h"
#include "Core/Async/Stream.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Velto {

class MeetingLog;
class SystemTap;

namespace Platform {
class AudioFiles;
class CaptureEngine;
class Clock;
class SystemAudioBackend;
} // namespace Platform

/// Captures the one running recording: the microphone (`you`, channel 0)
/// and what the computer plays (`others`, channel 1) into the pieces of a
/// RecordingWriter, with a 16 kHz stream of each side for live words.
/// Everything it notices goes to the meetings log as a "recording: " line.
///
/// Made once with the capture store and reused by every recording; every
/// call is on the main thread.
class RecordingEngine : public QObject {
    Q_OBJECT
public:
    struct Hardware {
        /// The microphone, reused by every recording.
        Platform::CaptureEngine *mic = nullptr;
        Platform::SystemAudioBackend *system = nullptr;
        Platform::AudioFiles *files = nullptr;
        const Platform::Clock *clock = nullptr;
        /// Null writes nothing.
        MeetingLog *log = nullptr;
    };

    /// What start() gives.
    struct Started {
        double sampleRate = 0;
        Stream<QByteArray> you;
        Stream<QByteArray> others;
        bool tapRunning = false;
        std::optional<QString> tapError;
    };

    static constexpr int tapFrames = 2048;
    static constexpr int streamChunks = 64;

    explicit RecordingEngine(Hardware hardware, QObject *parent = nullptr);
    ~RecordingEngine() override;

    /// Opens the microphone and a writer for a new recording in `folder`,
    /// and starts the system tap (a tap that fails is no error). Throws
    /// NoInputError, the folder's error, or the microphone's CaptureError.
    QCoro::Task<Started> start(QString folder, std::function<void(const WriterTick &)> onTick);
    void setPaused(bool paused);
    /// Before sleep: pauses, closes the piece, drops the tap, stops the mic.
    void hold();
    /// After wake: writes `silentMs` of silence, restarts the inputs and
    /// un-pauses unless `paused`. Whether the recording carried on.
    QCoro::Task<bool> resumeAfterSleep(qint64 silentMs, bool paused);
    /// Ends the recording; the pieces in order (none without a writer).
    QCoro::Task<QStringList> stop();
    /// The same, at once, for quitting: blocks until the writer's queue has
    /// run everything queued before and the finish.
    QStringList stopNow();

    bool recording() const { return bool(m_writer); }
    bool tapRunning() const { return bool(m_tap); }

    /// Called on the main thread after an input change: true when the
    /// recording carried on, false when it cannot.
    std::function<void(bool)> onInputChanged;

private:
    QCoro::Task<> inputChanged();
    /// Starts a tap with the sink off the main thread; its error text, or
    /// none when it runs.
    QCoro::Task<std::optional<QString>> startTap();
    void installMicTap();
    void stopInputs();
    void log(const QString &line) const;

    Hardware m_hw;
    std::shared_ptr<RecordingWriter> m_writer;
    /// Writers whose finish may still run; the destructor waits for them.
    std::vector<std::weak_ptr<RecordingWriter>> m_finishing;
    std::shared_ptr<SystemTap> m_tap;
    std::function<void(std::vector<float>, double)> m_tapSink;
    QMetaObject::Connection m_configObserver;
    quint64 m_generation = 0;
};

} // namespace Velto
