/*
 * Measures RMS on a ±1 scale and smooths it into a level, one step per update, so its speed
 * depends on how often buffers come.
 */
#include "Features/Dictation/Mic/MicLevel.h"

#include <algorithm>
#include <cmath>

namespace Velto {

void MicLevel::update(float rms)
{
    const float r = std::max(rms, 0.00001f);
    // An rms of 0.1 is -20 dB, which maps to (-20 + 50) / 40 = 0.75; from level 0, the first step
    // reaches 0.45.
    const float v32 = std::clamp((20.0f * std::log10(r) + 50.0f) / 40.0f, 0.0f, 1.0f);
    const double v = v32;
    const double k = level < v ? 0.6 : 0.15;
    level = level + (v - level) * k;
}

float MicLevel::rmsOfInt16(const qint16 *samples, qsizetype count, int stride)
{
    if (count <= 0)
        return 0;
    float sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const float s = float(samples[i * stride]) / 32768.0f;
        sum += s * s;
    }
    return std::sqrt(sum / float(count));
}

float MicLevel::rmsOfFloat(const float *samples, qsizetype count, int stride)
{
    if (count <= 0)
        return 0;
    float sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const float s = samples[i * stride];
        sum += s * s;
    }
    return std::sqrt(sum / float(count));
}

} // namespace Velto
