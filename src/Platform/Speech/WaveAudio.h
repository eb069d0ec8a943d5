#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <optional>

namespace Velto::Platform::WaveAudio {

/// The samples of a RIFF/WAVE file of 16-bit integer PCM.
struct Pcm {
    int rate = 0;
    int channels = 0;
    QList<qint16> samples; ///< the first channel only
};

/// Reads a RIFF/WAVE file of 16-bit PCM (plain or extensible format); none
/// for anything else or a damaged file. A data size past the end of the
/// bytes (as a writer that could not seek back leaves it) means "to the end".
std::optional<Pcm> read(const QByteArray &bytes);

/// Resamples mono `samples` from `fromRate` to `toRate` Hz through a
/// windowed-sinc low-pass, so nothing above the new Nyquist folds back.
QList<qint16> resample(const QList<qint16> &samples, int fromRate, int toRate);

/// The samples as 16-bit signed little-endian bytes.
QByteArray littleEndian(const QList<qint16> &samples);

} // namespace Velto::Platform::WaveAudio
