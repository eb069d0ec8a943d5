#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Velto::Platform {

/// How the samples of a system-audio block are laid out: the fields a mixer
/// needs to decode them.
struct SystemAudioLayout {
    bool linearPcm = true;
    bool isFloat = true;
    bool nonInterleaved = false;
    int bitsPerChannel = 32;
    int channelsPerFrame = 2;
    double sampleRate = 0;
};

/// One buffer of one cycle, copied out of the server's memory.
struct SystemAudioBuffer {
    quint32 channels = 0;
    QByteArray data;
};

/// System-audio capture did not start. `status` is the sound server's own
/// error number.
struct SystemAudioFailure : std::runtime_error {
    /// Where it failed: making the capture, the stream, reading the output's
    /// format, starting the stream.
    enum class Stage { capture, device, format, start };
    SystemAudioFailure(Stage stage, int status, const std::string &what)
        : std::runtime_error(what), stage(stage), status(status)
    {
    }
    Stage stage;
    int status;
};

/// One capture of what the computer plays: the default output's monitor.
/// It carries every application's sound, this one's included; the sound
/// server offers no capture of "all but one process".
class SystemAudioStream {
public:
    /// Called on the stream's own thread, one cycle at a time, in order.
    using Block = std::function<void(const std::vector<SystemAudioBuffer> &)>;

    virtual ~SystemAudioStream() = default;
    /// Starts capture and returns the layout of the blocks; throws
    /// SystemAudioFailure. Blocks the caller until the server answered.
    virtual SystemAudioLayout start(Block block) = 0;
    /// Once this returns `block` is never called again. Safe when never started.
    virtual void stop() = 0;
};

/// Makes system-audio streams.
class SystemAudioBackend {
public:
    virtual ~SystemAudioBackend() = default;
    virtual std::unique_ptr<SystemAudioStream> freshStream() = 0;
};

/// The default output's monitor on the sound server, float stereo at the
/// output's rate, in cycles of about 20 ms.
class PulseSystemAudioBackend final : public SystemAudioBackend {
public:
    std::unique_ptr<SystemAudioStream> freshStream() override;
};

} // namespace Velto::Platform
