#pragma once

#include <QtCore/QtGlobal>

namespace Velto {

/// The smoothed loudness in 0...1: −50 dBFS and below read 0, −10 dBFS and
/// above read 1; it rises fast and falls slowly.
struct MicLevel {
    double level = 0;

    void update(float rms);

    /// Root mean square of 16-bit samples scaled to ±1; 0 for no samples.
    static float rmsOfInt16(const qint16 *samples, qsizetype count, int stride = 1);
    static float rmsOfFloat(const float *samples, qsizetype count, int stride = 1);
};

} // namespace Velto
