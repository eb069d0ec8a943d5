#pragma once

#include "Core/Async/Stream.h"
#include "Platform/Audio/AudioConverter.h"

#include <QtCore/QByteArray>

#include <memory>

namespace Velto {

/// Turns mono float audio into 16 kHz mono 16-bit chunks of 3200 bytes
/// (100 ms) for live words. Not thread-safe: one thread pushes.
class Feed16k {
public:
    static constexpr int chunkBytes = 3200;

    /// `sourceRate` is the rate of what is pushed; without a stream, pushing
    /// does nothing.
    Feed16k(double sourceRate, std::shared_ptr<StreamState<QByteArray>> continuation);

    /// Converts `count` samples and sends every whole chunk. A conversion
    /// error drops the block.
    void push(const float *samples, int count);
    /// Whether the source rate could be converted at all.
    bool converts() const { return m_converter != nullptr; }
    /// Drops the bytes not yet sent.
    void reset() { m_pending.clear(); }
    /// Drops the bytes not yet sent and ends the stream.
    void finish();

private:
    std::shared_ptr<StreamState<QByteArray>> m_continuation;
    double m_sourceRate;
    std::unique_ptr<Platform::AudioConverter> m_converter;
    QByteArray m_pending;
};

} // namespace Velto
