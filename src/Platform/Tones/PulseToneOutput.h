#pragma once

#include "Platform/Tones/ToneOutput.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace Velto::Platform {

/// Tones on the sound server's default output: one playback stream of
/// float 44.1 kHz mono at volume 0.6, fed 10 ms at a time from a thread of
/// its own with the current tone and then silence. A new tone only swaps
/// the samples being fed, so it starts within one short buffer (about
/// 30 ms) and nothing queued is played first.
class PulseToneOutput final : public ToneOutput {
public:
    PulseToneOutput();
    ~PulseToneOutput() override;

    bool start() override;
    bool isRunning() const override;
    void play(const std::vector<float> &samples) override;
    bool isPlaying() const override;
    void stop() override;

private:
    struct Stream;
    void feed();

    std::unique_ptr<Stream> m_stream;
    std::thread m_feeder;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_lock;
    std::vector<float> m_samples;
    size_t m_next = 0;
};

} // namespace Velto::Platform
