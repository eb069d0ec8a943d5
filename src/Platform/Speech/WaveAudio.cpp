/*
 * Reads 16-bit WAVE bytes into samples, changes their rate and writes them back as raw bytes. The
 * reader walks the chunks in file order, remembers the format and returns at the first data chunk,
 * so whatever follows is not looked at. The three steps share no state. The resampler takes one
 * channel, which is what the reader delivers.
 */
#include "Platform/Speech/WaveAudio.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velto::Platform::WaveAudio {

namespace {

quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

} // namespace

std::optional<Pcm> read(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<Pcm> format;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        // Held in 64 bits, so a size of 0xFFFFFFFF stays a large positive number instead of
        // turning into -1.
        const qint64 size = u32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size())
                return std::nullopt;
            const quint16 tag = u16(bytes, body);
            const int channels = u16(bytes, body + 2);
            const int rate = int(u32(bytes, body + 4));
            const int bits = u16(bytes, body + 14);
            // 1 is integer PCM; 0xFFFE (extensible) carries its kind in a
            // sub-format whose first two bytes are the same tag.
            const bool pcm =
                tag == 1 || (tag == 0xFFFE && size >= 26 && body + 26 <= bytes.size() && u16(bytes, body + 24) == 1);
            // A rate beyond the range of int has become negative in the conversion above and is
            // refused here as well.
            if (!pcm || bits != 16 || channels < 1 || rate <= 0)
                return std::nullopt;
            format = Pcm{rate, channels, {}};
        } else if (id == "data") {
            // The channel count is needed to step through the samples, so a format chunk has to
            // come first.
            if (!format)
                return std::nullopt;
            const qint64 available = bytes.size() - body;
            const qint64 length = std::min<qint64>(size, available);
            // A frame is two bytes for each channel, and an incomplete last frame is dropped: 10
            // bytes of stereo give 10 / 4 = 2 frames.
            const qsizetype frames = qsizetype(length / (2 * format->channels));
            format->samples.reserve(frames);
            for (qsizetype i = 0; i < frames; ++i)
                format->samples << qFromLittleEndian<qint16>(bytes.constData() + body + i * 2 * format->channels);
            return format;
        }
        // A chunk of 5 bytes moves on by 6. Other chunks are skipped this way, and the 8 header
        // bytes guarantee progress even when the size is 0.
        at = body + size + (size & 1); // chunks are padded to even sizes
    }
    return std::nullopt;
}

QList<qint16> resample(const QList<qint16> &samples, int fromRate, int toRate)
{
    if (fromRate == toRate || samples.isEmpty() || fromRate <= 0 || toRate <= 0)
        return samples;
    // Input samples per output sample. From 44100 to 16000 Hz this is 2.75625, with a cutoff of
    // about 0.172 and a reach of 66.15 input samples on either side.
    const double step = double(fromRate) / toRate;
    // Cut-off just below the lower Nyquist, in cycles per input sample.
    const double cutoff = 0.5 * std::min(1.0, double(toRate) / fromRate) * 0.95;
    constexpr int halfTaps = 24;
    const double reach = halfTaps / std::min(1.0, double(toRate) / fromRate);
    const qsizetype count = qsizetype(double(samples.size()) * toRate / fromRate);
    QList<qint16> out;
    out.reserve(count);
    for (qsizetype n = 0; n < count; ++n) {
        const double t = n * step;
        // Near both ends the filter is cut off at the first or last sample, as if silence lay
        // beyond.
        const qsizetype first = std::max<qsizetype>(0, qsizetype(std::ceil(t - reach)));
        const qsizetype last = std::min<qsizetype>(samples.size() - 1, qsizetype(std::floor(t + reach)));
        double sum = 0;
        for (qsizetype k = first; k <= last; ++k) {
            const double x = t - double(k);
            const double arg = 2 * cutoff * x;
            // The limit at zero is 1, and the formula itself would divide zero by zero.
            const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / reach); // Hann
            sum += samples[k] * 2 * cutoff * sinc * window;
        }
        // The filter can overshoot next to loud peaks, and without the clamp such a value would
        // wrap round to the opposite sign.
        out << qint16(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return out;
}

QByteArray littleEndian(const QList<qint16> &samples)
{
    // Needs no clearing, because the loop writes both bytes of each sample.
    QByteArray bytes(samples.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + i * 2);
    return bytes;
}

} // namespace Velto::Platform::WaveAudio
