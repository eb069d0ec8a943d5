#pragma once

#include "Platform/Audio/AudioFormat.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <stdexcept>

namespace Velto::Platform {

/// A capture engine could not start; the text says why.
struct CaptureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// One run of audio capture from the default input. An engine is made for
/// each cold start and thrown away with the next one.
class CaptureEngine : public QObject {
    Q_OBJECT
public:
    /// Called on the engine's own audio thread, one buffer at a time.
    using Tap = std::function<void(const AudioBuffer &)>;

    using QObject::QObject;

    /// The format buffers reach the tap in.
    virtual AudioFormat outputFormat() const = 0;
    /// The format the hardware side of the engine runs at.
    virtual AudioFormat inputFormat() const = 0;
    virtual bool voiceProcessingEnabled() const { return false; }
    /// May throw; callers ignore a failure.
    virtual void setVoiceProcessingEnabled(bool) {}

    /// Replaces the tap; buffers of about `frames` sample frames each.
    virtual void installTap(int frames, Tap tap) = 0;
    /// Once this returns the tap is never called again.
    virtual void removeTap() = 0;

    /// Reads the input's current format, which outputFormat() answers
    /// afterwards (a rate of 0 when there is no input). Never blocks the
    /// caller's thread. Engines whose format is fixed do nothing.
    virtual QCoro::Task<> prepare() { co_return; }
    /// Starts capturing; throws CaptureError. Never blocks the caller's thread.
    virtual QCoro::Task<> start() = 0;
    virtual void stop() = 0;
    /// Whether buffers are flowing (started, and the input not gone).
    virtual bool isRunning() const { return false; }

signals:
    /// The input changed under the engine (a device plugged or unplugged,
    /// another default input chosen). Emitted on the engine's thread of birth.
    void configurationChanged();
};

/// Makes capture engines.
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    virtual std::unique_ptr<CaptureEngine> freshEngine() = 0;
};

} // namespace Velto::Platform
