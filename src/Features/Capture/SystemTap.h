#pragma once

#include "Platform/Audio/SystemAudio.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Velto {

namespace Platform {
class Clock;
class MeetingSensors;
class UserDefaults;
} // namespace Platform

/// System audio could not start. `status` is the sound server's error number.
struct SystemTapError : std::exception {
    enum class Kind { tapCreationFailed, aggregateCreationFailed, formatUnavailable, ioProcFailed };
    SystemTapError(Kind kind, int status);
    /// The sentence for logs, with the status as a signed number.
    QString text() const;
    const char *what() const noexcept override { return m_what.c_str(); }
    Kind kind;
    int status;

private:
    std::string m_what;
};

/// What the computer plays, as one mono stream of float samples with their
/// rate, for as long as it runs. On this system it is the default output's
/// monitor, which carries this app's own sounds too. One object per use: a
/// stopped tap is never started again.
class SystemTap {
public:
    /// Called on the tap's own thread, one block at a time; hand it on quickly.
    using Sink = std::function<void(std::vector<float> samples, double rate)>;

    explicit SystemTap(Platform::SystemAudioBackend &backend);
    ~SystemTap();

    /// Starts capture; throws SystemTapError. A second start does nothing.
    /// Blocks until the sound server answered: call it off the main thread.
    void start(Sink sink);
    /// Safe on a tap that never started or failed to.
    void stop();
    /// The rate read at start, 0 before.
    double sampleRate() const;

    /// A tap was started and not stopped since (any tap of this process).
    static bool inUse();
    /// Opens a tap for 1.5 s so the system can ask for the permission; at
    /// once when a tap is in use. (This system asks nothing: it only proves
    /// the output's monitor can be opened.)
    static QCoro::Task<> ask(Platform::SystemAudioBackend &backend, Platform::Clock &clock);
    /// Another process is playing audio right now.
    static bool othersPlaying(Platform::MeetingSensors &sensors);

private:
    struct Running {
        std::mutex lock;
        bool on = false;
    };

    Platform::SystemAudioBackend &m_backend;
    std::unique_ptr<Platform::SystemAudioStream> m_stream;
    std::shared_ptr<Running> m_running = std::make_shared<Running>();
    double m_sampleRate = 0;
    bool m_started = false;
};

/// The mean of every channel of every buffer, frame by frame; none for
/// formats other than 32-bit float or 16-bit integer linear PCM, or when no
/// buffer holds a whole frame.
std::optional<std::vector<float>> mixToMono(const std::vector<Platform::SystemAudioBuffer> &buffers,
                                            const Platform::SystemAudioLayout &layout);

/// The remembered permission to record system audio, under the user
/// default "systemAudioGrant".
enum class SystemAudioGrant { unasked, asked, allowed, denied };

QString rawValue(SystemAudioGrant grant);
/// Unasked when nothing or none of the four words is stored.
SystemAudioGrant currentSystemAudioGrant(const Platform::UserDefaults &defaults);

} // namespace Velto
