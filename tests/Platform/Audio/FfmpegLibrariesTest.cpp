// FFmpeg's libraries, and the codec libraries libavcodec brings along, are
// mapped only once audio is resampled or a file is written or read: a
// process that never does keeps none of them.

#include "Platform/Audio/AudioConverter.h"
#include "Platform/Audio/FfmpegLibraries.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <cstdint>
#include <vector>

using namespace Velto::Platform;

namespace {

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

TEST(FfmpegLibraries, AreOpenedOnFirstUseNotAtStart)
{
    ASSERT_FALSE(ffmpegLoaded());
    for (const char *library : {"libavcodec.so", "libavformat.so", "libswresample.so"})
        EXPECT_FALSE(mapped(library)) << library;

    const auto converter = AudioConverter::make(48000, 16000, AudioConverter::Output::int16);
    ASSERT_TRUE(converter);
    EXPECT_TRUE(ffmpegLoaded());
    EXPECT_TRUE(mapped("libswresample.so"));
    EXPECT_NE(ffmpegApi(), nullptr);

    // The functions found work: a second of a tone comes out at a third of
    // the samples, less the filter's delay.
    std::vector<float> in(48000, 0.25f);
    std::vector<std::int16_t> out(20000);
    const int made = converter->convert(in.data(), int(in.size()), out.data(), int(out.size()));
    EXPECT_GT(made, 15000);
    EXPECT_LE(made, 16000);
}
