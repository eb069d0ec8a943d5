/*
 * Takes capture buffers to the listeners: the level is metered first, then samples are converted
 * into a scratch array, written to the ring and, with the gate open, drained as whole chunks. The
 * scratch array and the converter are reused without a lock, so push() must not run twice at once.
 */
#include "Features/Dictation/Mic/MicTap.h"

namespace Velto {

using Platform::SampleType;

MicTap::MicTap(PcmConverter converter, std::shared_ptr<AudioRing> ring, std::shared_ptr<Fanout<QByteArray>> frames,
               std::shared_ptr<Fanout<double>> levels)
    : m_converter(std::move(converter)), m_ring(std::move(ring)), m_frames(std::move(frames)),
      m_levels(std::move(levels)), m_scratch(scratchFrames)
{
}

void MicTap::push(const Platform::AudioBuffer &buffer)
{
    if (buffer.frames <= 0 || !buffer.data)
        return;
    // Channel 0 alone gives the level.
    const int stride = std::max(buffer.format.channels, 1);
    const float rms = buffer.format.type == SampleType::Float32
                          ? MicLevel::rmsOfFloat(static_cast<const float *>(buffer.data), buffer.frames, stride)
                          : MicLevel::rmsOfInt16(static_cast<const qint16 *>(buffer.data), buffer.frames, stride);
    m_meter.update(rms);
    m_levels->yield(m_meter.level);

    // Between sessions only the level flows.
    if (!m_ring->capturing())
        return;
    const int produced = m_converter.convert(buffer, m_scratch.data(), scratchFrames);
    if (produced <= 0)
        return;
    m_ring->write(reinterpret_cast<const char *>(m_scratch.data()), qsizetype(produced) * 2);
    // With the gate closed the samples stay in the ring, where openGate() finds them as pre-roll.
    if (m_frames->isOpen())
        m_ring->drain(chunkBytes, [this](const QByteArray &chunk) { m_frames->yield(chunk); });
}

} // namespace Velto
