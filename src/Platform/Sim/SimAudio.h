#pragma once

#include "Platform/Audio/CaptureEngine.h"
#include "Platform/Audio/InputDevice.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Audio/SleepWatch.h"

#include <QtCore/QPointer>

#include <mutex>
#include <optional>
#include <vector>

namespace Velto::Platform::Sim {

/// A capture engine whose audio the test pushes in, from any thread.
class SimCaptureEngine final : public CaptureEngine {
    Q_OBJECT
public:
    struct Script {
        AudioFormat output{16000, 1, SampleType::Int16};
        AudioFormat input{16000, 1, SampleType::Int16};
        /// When set, start() fails with this text.
        std::optional<QString> startError;
        bool voiceProcessing = false;
        /// When true, start() waits for finishStart().
        bool slowStart = false;
        /// When set, turning voice processing off throws this text.
        std::optional<QString> voiceProcessingError;
    };

    explicit SimCaptureEngine(Script script, QObject *parent = nullptr)
        : CaptureEngine(parent), m_script(std::move(script))
    {
    }

    AudioFormat outputFormat() const override { return m_script.output; }
    AudioFormat inputFormat() const override { return m_script.input; }
    bool voiceProcessingEnabled() const override { return m_script.voiceProcessing; }
    void setVoiceProcessingEnabled(bool on) override
    {
        if (!on && m_script.voiceProcessingError)
            throw CaptureError(m_script.voiceProcessingError->toStdString());
        m_script.voiceProcessing = on;
    }
    void installTap(int frames, Tap tap) override;
    void removeTap() override;
    QCoro::Task<> start() override;
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

    /// The input now has this format (both sides); prepare() reads it.
    void setFormat(AudioFormat format)
    {
        m_script.output = format;
        m_script.input = format;
    }
    /// The next start() fails with `error` (none: succeeds).
    void setStartError(std::optional<QString> error) { m_script.startError = std::move(error); }
    /// The input went away under a running engine.
    void lose() { m_running = false; }
    bool hasTap() const;
    int tapFrames() const { return m_tapFrames; }

    /// Hands one buffer to the tap, as the audio thread would. Any thread.
    void push(const AudioBuffer &buffer);
    /// Hands 16-bit samples of the output format to the tap.
    void pushSamples(const std::vector<qint16> &samples);
    /// Hands interleaved float samples of the output format to the tap.
    void pushFloats(const std::vector<float> &samples);
    /// The input changed under the engine.
    void changeConfiguration() { emit configurationChanged(); }
    /// Lets a slow start() end.
    void finishStart() { emit startFinished(); }

signals:
    void startFinished();

private:
    Script m_script;
    mutable std::mutex m_tapLock;
    Tap m_tap;
    int m_tapFrames = 0;
    bool m_running = false;
};

/// Makes scripted engines and remembers the newest.
class SimCaptureBackend final : public CaptureBackend {
public:
    SimCaptureEngine::Script script;
    std::unique_ptr<CaptureEngine> freshEngine() override;

    SimCaptureEngine *engine() const { return m_engine.data(); }
    int enginesMade() const { return m_made; }

private:
    QPointer<SimCaptureEngine> m_engine;
    int m_made = 0;
};

/// An input reader that answers what the test set, and counts reads.
class SimInputReader final : public InputDeviceReader {
public:
    std::optional<InputDevice> device;
    int reads = 0;
    std::optional<InputDevice> currentInput() override
    {
        ++reads;
        return device;
    }
};

/// A permission the test sets; `request()` answers `answer`.
class SimMicPermission final : public MicPermission {
public:
    Status current = Status::authorised;
    bool answer = true;
    int requests = 0;
    Status status() const override { return current; }
    QCoro::Task<bool> request() override
    {
        ++requests;
        current = answer ? Status::authorised : Status::denied;
        co_return answer;
    }
};

/// A sleep notice the test sends with `fire()`.
class SimSleepWatch final : public SleepWatch {
    Q_OBJECT
public:
    using SleepWatch::SleepWatch;
    void fire() { emit willSleep(); }
    void fireWake() { emit didWake(); }
    void holdSleep() override { m_holding = true; }
    void releaseSleep() override { m_holding = false; }
    bool holdingSleep() const override { return m_holding; }

private:
    bool m_holding = false;
};

} // namespace Velto::Platform::Sim
