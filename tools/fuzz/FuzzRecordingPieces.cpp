// A recording's pieces from any bytes: opening either fails with the audio
// files' own error or gives a format with channels and a rate; reading never
// gives more than asked, never a sample that is not a finite number, and
// fails only with the audio files' own error.
// Links: velto_platform_audio

#include "FuzzCheck.h"
#include "Platform/Audio/AudioFiles.h"

#include <QtCore/QFile>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Velto::Platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Velto::Fuzz::scratchFolder() + QStringLiteral("/seg-0001.m4a");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    FfmpegAudioFiles files;
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = files.open(path);
    } catch (const AudioFileError &) {
        return 0;
    }
    const int channels = reader->channels();
    FUZZ_CHECK(channels > 0);
    FUZZ_CHECK(reader->sampleRate() > 0);
    if (channels > 64)
        return 0;
    constexpr int block = 4096;
    std::vector<std::vector<float>> storage(static_cast<size_t>(channels), std::vector<float>(block, 0.0f));
    std::vector<float *> planes;
    for (auto &s : storage)
        planes.push_back(s.data());
    try {
        // Ten minutes at most: a small input can claim a long silence.
        for (qint64 total = 0; total < 48000LL * 600;) {
            const int n = reader->read(planes.data(), block);
            FUZZ_CHECK(n >= 0 && n <= block);
            if (n == 0)
                break;
            for (const auto &s : storage)
                for (int i = 0; i < n; ++i)
                    FUZZ_CHECK(std::isfinite(s[size_t(i)]));
            total += n;
        }
    } catch (const AudioFileError &) {
    }
    return 0;
}
