#pragma once

#include <vector>

namespace Velto::Platform {

/// One voice of short tones: mono float samples at 44,100 Hz. A new tone
/// cuts off whatever is sounding or waiting and starts at once; tones never
/// overlap or queue. Main thread only; failures are silent.
class ToneOutput {
public:
    static constexpr int sampleRate = 44100;
    static constexpr double volume = 0.6;

    virtual ~ToneOutput() = default;
    /// Starts the output device; false when it can't (the tone stays silent).
    virtual bool start() = 0;
    virtual bool isRunning() const = 0;
    /// Plays `samples` at once, dropping anything still sounding.
    virtual void play(const std::vector<float> &samples) = 0;
    /// Whether samples of the last tone are still to be heard.
    virtual bool isPlaying() const = 0;
    /// Stops playing and the device; the next start() opens it again.
    virtual void stop() = 0;
};

} // namespace Velto::Platform
