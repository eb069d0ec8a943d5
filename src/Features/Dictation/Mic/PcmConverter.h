#pragma once

#include "Platform/Audio/AudioFormat.h"

#include <QtCore/QtGlobal>

#include <optional>

namespace Velto {

/// Converts capture buffers to dictation frames: 16 kHz, 16-bit, one
/// channel. Channel 0 is kept; another rate is resampled by linear
/// interpolation that carries its phase from buffer to buffer.
class PcmConverter {
public:
    static constexpr int outputRate = 16000;

    /// None when the source format cannot be converted.
    static std::optional<PcmConverter> make(const Platform::AudioFormat &from);

    /// Converts `buffer` into `out` (room for `capacity` samples); returns
    /// the samples produced, or -1 when the buffer's format is not the one
    /// the converter was made for.
    int convert(const Platform::AudioBuffer &buffer, qint16 *out, int capacity);

private:
    explicit PcmConverter(const Platform::AudioFormat &from) : m_from(from) {}
    float sample(const Platform::AudioBuffer &buffer, int frame) const;

    Platform::AudioFormat m_from;
    double m_step = 1;
    double m_pos = 0; // read position relative to the buffer's first frame
    float m_last = 0; // the previous buffer's last sample, at position -1
};

} // namespace Velto
