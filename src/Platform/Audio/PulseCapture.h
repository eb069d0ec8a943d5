#pragma once

#include "Platform/Audio/CaptureEngine.h"
#include "Platform/Audio/InputDevice.h"

#include <memory>

namespace Velto::Platform {

/// Capture through the sound server's native protocol (PulseAudio, or
/// PipeWire's PulseAudio service). Buffers reach the tap on the connection's
/// own thread.
///
/// For dictation the server hands us 16 kHz mono 16-bit audio from the
/// default source, resampling and mixing down as it does for any client, so
/// buffers need no conversion here. A recording (`Mode::native`) takes the
/// default source at its own rate and channels as 32-bit float, read by
/// prepare(); a rate an AAC file cannot carry is asked for at 48 kHz and
/// the server resamples. Its configuration changes are a new default
/// source, a source added or removed, and the source in use re-rated.
class PulseCaptureEngine final : public CaptureEngine {
    Q_OBJECT
public:
    enum class Mode { dictation, native };

    explicit PulseCaptureEngine(QObject *parent = nullptr);
    explicit PulseCaptureEngine(Mode mode, QObject *parent = nullptr);
    ~PulseCaptureEngine() override;

    AudioFormat outputFormat() const override;
    AudioFormat inputFormat() const override;
    void installTap(int frames, Tap tap) override;
    void removeTap() override;
    QCoro::Task<> prepare() override;
    QCoro::Task<> start() override;
    void stop() override;
    bool isRunning() const override;

    struct Impl;

signals:
    void startSettled(QString error);

private:
    std::shared_ptr<Impl> d;
};

class PulseCaptureBackend final : public CaptureBackend {
public:
    std::unique_ptr<CaptureEngine> freshEngine() override;
};

/// Reads the server's default source. Waits at most a second for the
/// server; none when there is no server or no source.
class PulseInputReader final : public InputDeviceReader {
public:
    std::optional<InputDevice> currentInput() override;
};

} // namespace Velto::Platform
