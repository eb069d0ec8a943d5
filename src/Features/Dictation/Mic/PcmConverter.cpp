/*
 * Resamples interleaved input to 16-bit mono by linear interpolation, reading only channel 0.
 * m_pos is the read position in input frames and m_last the previous buffer's final sample; both
 * carry over between calls, so one converter must see one stream's buffers in order.
 */
#include "Features/Dictation/Mic/PcmConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velto {

using Platform::AudioBuffer;
using Platform::AudioFormat;
using Platform::SampleType;

std::optional<PcmConverter> PcmConverter::make(const AudioFormat &from)
{
    if (!(from.sampleRate > 0) || from.channels <= 0)
        return std::nullopt;
    PcmConverter c(from);
    c.m_step = from.sampleRate / outputRate;
    return c;
}

float PcmConverter::sample(const AudioBuffer &b, int frame) const
{
    const qsizetype i = qsizetype(frame) * m_from.channels;
    if (m_from.type == SampleType::Float32)
        return static_cast<const float *>(b.data)[i];
    return float(static_cast<const qint16 *>(b.data)[i]) / 32768.0f;
}

namespace {
qint16 toInt16(float s)
{
    // +1.0 scales to 32768, one too many for 16 bits, and is clamped to 32767.
    const float v = std::nearbyint(s * 32768.0f);
    return qint16(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : int(v));
}
} // namespace

int PcmConverter::convert(const AudioBuffer &b, qint16 *out, int capacity)
{
    if (!(b.format == m_from) || !b.data || b.frames < 0)
        return -1;
    if (b.frames == 0)
        return 0;
    if (m_from.sampleRate == outputRate && m_from.type == SampleType::Int16 && m_from.channels == 1) {
        const int n = std::min(b.frames, capacity);
        std::memcpy(out, b.data, size_t(n) * 2);
        return n;
    }
    int produced = 0;
    const double lastIndex = b.frames - 1;
    while (m_pos < lastIndex && produced < capacity) {
        const int i = int(std::floor(m_pos));
        const float frac = float(m_pos - i);
        const float a = i < 0 ? m_last : sample(b, i);
        const float c = i + 1 <= lastIndex ? sample(b, i + 1) : a;
        out[produced++] = toInt16(a + (c - a) * frac);
        m_pos += m_step;
    }
    // Rebases the position onto the next buffer. With 4 frames and a step of 1.5 from 0, the loop
    // reads at 0 and 1.5 and stops at 3, which becomes -1: the next call begins exactly on m_last.
    m_pos -= b.frames;
    m_last = sample(b, b.frames - 1);
    return produced;
}

} // namespace Velto
