#pragma once

// Reading back audio files the tests wrote, and finding tones in them.

#include "Platform/Audio/AudioFiles.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Velto::Testing {

struct Decoded {
    double rate = 0;
    std::vector<std::vector<float>> planes;
    qint64 frames() const { return planes.empty() ? 0 : qint64(planes[0].size()); }
};

inline Decoded decodeAll(Platform::AudioFiles &files, const QString &path)
{
    auto r = files.open(path);
    Decoded d;
    d.rate = r->sampleRate();
    d.planes.resize(size_t(r->channels()));
    std::vector<std::vector<float>> buf(size_t(r->channels()), std::vector<float>(4096));
    std::vector<float *> planes;
    for (auto &b : buf)
        planes.push_back(b.data());
    for (int n; (n = r->read(planes.data(), 4096)) > 0;)
        for (size_t c = 0; c < buf.size(); ++c)
            d.planes[c].insert(d.planes[c].end(), buf[c].begin(), buf[c].begin() + n);
    return d;
}

/// Relative power of `hz` in `n` samples at `rate` (Goertzel).
inline double power(const float *s, qsizetype n, double hz, double rate)
{
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double a = 0, b = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double c = s[i] + k * a - b;
        b = a;
        a = c;
    }
    return (a * a + b * b - k * a * b) / double(n * n);
}

/// Power of `hz` summed over windows of about 43 ms, so a tone played a
/// little fast (the pairing skips 1 % while it catches up) still counts.
inline double windowedPower(const float *s, qsizetype n, double hz, double rate)
{
    const qsizetype w = qsizetype(rate / 23.4375);
    double sum = 0;
    for (qsizetype at = 0; at + w <= n; at += w)
        sum += power(s + at, w, hz, rate);
    return sum;
}

/// `hz` stands out in the samples from `from` on: well above the other tone.
inline bool carries(const std::vector<float> &s, qsizetype from, double hz, double other, double rate)
{
    if (qsizetype(s.size()) <= from)
        return false;
    const qsizetype n = qsizetype(s.size()) - from;
    const double p = windowedPower(s.data() + from, n, hz, rate);
    return p > 1e-3 && p > 30 * windowedPower(s.data() + from, n, other, rate);
}

inline std::vector<float> tone(double hz, double rate, qint64 first, int n, float amplitude = 0.5f)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(first + i) / rate));
    return v;
}

} // namespace Velto::Testing
