#pragma once

#include "Core/Async/AudioRing.h"
#include "Core/Async/Fanout.h"
#include "Features/Dictation/Mic/MicLevel.h"
#include "Features/Dictation/Mic/PcmConverter.h"

#include <memory>
#include <vector>

namespace Velto {

/// The microphone's side of the capture thread: each buffer updates the
/// level and, while a press is armed, is converted into the ring and, while
/// the gate is open, drained to the listeners in whole chunks.
class MicTap {
public:
    static constexpr int chunkBytes = 3200;
    static constexpr int scratchFrames = 4096;

    MicTap(PcmConverter converter, std::shared_ptr<AudioRing> ring, std::shared_ptr<Fanout<QByteArray>> frames,
           std::shared_ptr<Fanout<double>> levels);

    /// On the capture thread, one buffer at a time.
    void push(const Platform::AudioBuffer &buffer);

private:
    PcmConverter m_converter;
    std::shared_ptr<AudioRing> m_ring;
    std::shared_ptr<Fanout<QByteArray>> m_frames;
    std::shared_ptr<Fanout<double>> m_levels;
    std::vector<qint16> m_scratch;
    MicLevel m_meter;
};

} // namespace Velto
