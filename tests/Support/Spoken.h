#pragma once

// Phrases spoken by espeak-ng, as 16 kHz mono samples.

#include "Platform/Audio/AudioConverter.h"
#include "Platform/Audio/AudioFiles.h"

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <vector>

namespace Velto::Testing {

/// `said` spoken by espeak-ng at 16 kHz, at `wordsPerMinute` when given;
/// empty when espeak-ng is missing.
inline std::vector<float> spoken(const QString &said, int wordsPerMinute = 0)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("said.wav"));
    QStringList arguments{QStringLiteral("-w"), wav, said};
    if (wordsPerMinute > 0)
        arguments = QStringList{QStringLiteral("-s"), QString::number(wordsPerMinute)} + arguments;
    if (QProcess::execute(QStringLiteral("espeak-ng"), arguments) != 0)
        return {};
    auto reader = Platform::FfmpegAudioFiles().open(wav);
    auto converter =
        Platform::AudioConverter::make(reader->sampleRate(), 16000, Platform::AudioConverter::Output::float32);
    std::vector<float> in(4096), out(8192), all;
    float *planes[] = {in.data()};
    while (const int n = reader->read(planes, int(in.size()))) {
        const int got = converter->convert(in.data(), n, out.data(), int(out.size()));
        all.insert(all.end(), out.begin(), out.begin() + std::max(got, 0));
    }
    return all;
}

inline std::vector<float> quiet(double seconds)
{
    return std::vector<float>(size_t(seconds * 16000), 0.0f);
}

/// Samples as 16-bit little-endian PCM.
inline QByteArray pcm16(const std::vector<float> &samples)
{
    QByteArray out(qsizetype(samples.size()) * 2, Qt::Uninitialized);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto v = qint16(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
        out[qsizetype(2 * i)] = char(v & 0xff);
        out[qsizetype(2 * i + 1)] = char((v >> 8) & 0xff);
    }
    return out;
}

/// Only the letters and spaces of `text`, lower-cased.
inline QString plainWords(QString text)
{
    text = text.toLower();
    for (QChar &c : text)
        if (!c.isLetterOrNumber())
            c = u' ';
    return text.simplified();
}

} // namespace Velto::Testing
