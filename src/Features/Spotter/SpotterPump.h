#pragma once

#include "Core/Async/Stream.h"
#include "Features/Capture/Feed16k.h"
#include "Features/Capture/SerialQueue.h"
#include "Platform/Audio/AudioFormat.h"

#include <QtCore/QByteArray>

#include <memory>
#include <vector>

namespace Velto {

/// Carries Spotter's own audio from the capture threads to the two 16 kHz
/// streams of its live words: the microphone ("Me") and what the computer
/// plays ("Them"). The capture threads only copy their samples and queue
/// them; every conversion runs on the pump's one worker thread, in order, so
/// the converters and their rates need no lock.
class SpotterPump {
public:
    using Out = std::shared_ptr<StreamState<QByteArray>>;

    /// How many 100 ms chunks each stream keeps for a reader that falls
    /// behind; older ones are dropped and never sent.
    static constexpr int keptChunks = 64;
    /// A fresh stream that keeps the newest `keptChunks` chunks.
    static Out makeStream() { return std::make_shared<StreamState<QByteArray>>(keptChunks); }

    SpotterPump(Out me, Out them);
    /// Converts what was queued before it goes.
    ~SpotterPump();
    SpotterPump(const SpotterPump &) = delete;
    SpotterPump &operator=(const SpotterPump &) = delete;

    /// A microphone buffer, on the capture thread: its first channel only
    /// (float or 16-bit samples) is copied and queued. Empty buffers and other
    /// sample types are ignored.
    void pushMic(const Platform::AudioBuffer &buffer);
    /// Samples of what the computer plays and their rate, on the tap's thread.
    void pushThem(std::vector<float> samples, double rate);
    /// Ends both streams once everything queued before it is converted.
    void finish();

private:
    struct Side {
        Out out;
        std::unique_ptr<Feed16k> feed;
        double rate = 0;
    };
    /// On the worker: a converter for the samples' rate (made on the first
    /// samples and again when the rate changes; the part-chunk the old one
    /// held is lost), then the samples into the side's stream.
    static void convert(Side &side, const std::vector<float> &samples, double rate);

    Side m_me;
    Side m_them;
    // Last, so it is stopped before the sides it works on go.
    SerialQueue m_queue;
};

} // namespace Velto
