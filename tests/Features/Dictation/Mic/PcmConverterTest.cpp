/*
 * Checks three parts of the microphone path on buffers made in memory, with no sound server or
 * clock. A converter is made for one input format, then fed buffers of that format in order; it
 * writes 16 kHz mono samples to the caller's array and returns their count, or -1. The level meter
 * and the narrowband notices also keep state between calls, so each test builds its own.
 */
#include "Features/Dictation/Mic/MicLevel.h"
#include "Features/Dictation/Mic/NarrowbandNotices.h"
#include "Features/Dictation/Mic/PcmConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Velto;
using Platform::AudioBuffer;
using Platform::AudioFormat;
using Platform::SampleType;

TEST(PcmConverter, RefusesFormatsWithoutRateOrChannels)
{
    EXPECT_FALSE(PcmConverter::make({0, 1, SampleType::Int16}));
    EXPECT_FALSE(PcmConverter::make({48000, 0, SampleType::Float32}));
    EXPECT_TRUE(PcmConverter::make({44100, 2, SampleType::Float32}));
}

TEST(PcmConverter, SixteenKilohertzMonoPassesThrough)
{
    auto c = PcmConverter::make({16000, 1, SampleType::Int16});
    const std::vector<qint16> in{1, -2, 3, 32767, -32768};
    std::vector<qint16> out(4096);
    EXPECT_EQ(c->convert(AudioBuffer{in.data(), 5, {16000, 1, SampleType::Int16}}, out.data(), 4096), 5);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    // A buffer of another format is refused.
    EXPECT_EQ(c->convert(AudioBuffer{in.data(), 5, {48000, 1, SampleType::Int16}}, out.data(), 4096), -1);
}

TEST(PcmConverter, ResamplesChannelZeroAcrossBufferEdges)
{
    const AudioFormat from{48000, 2, SampleType::Float32};
    auto c = PcmConverter::make(from);
    ASSERT_TRUE(c);
    // A 1 kHz tone at half scale on the left, noise-free silence on the right.
    std::vector<qint16> all;
    int frame = 0;
    for (int b = 0; b < 10; ++b) {
        std::vector<float> buf(1024 * 2);
        // The odd slots stay zero, so mixing both channels would halve the peak from 16,384 to
        // 8,192 and fail below. `frame` runs on across buffers to keep the tone's phase unbroken.
        for (int i = 0; i < 1024; ++i, ++frame)
            buf[size_t(i) * 2] = 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * frame / 48000.0));
        std::vector<qint16> out(4096);
        const int n = c->convert(AudioBuffer{buf.data(), 1024, from}, out.data(), 4096);
        // 1,024 frames at 3:1 make 341.33, so the count varies with the fraction carried over.
        ASSERT_GE(n, 341);
        ASSERT_LE(n, 342);
        all.insert(all.end(), out.begin(), out.begin() + n);
    }
    ASSERT_GE(all.size(), 3412u);
    for (size_t n = 0; n < all.size(); ++n) {
        const double expected = 0.5 * 32768 * std::sin(2 * std::numbers::pi * 1000 * double(n) / 16000.0);
        // Near a zero crossing the tone moves about 6,400 per output sample, so a slip of even one
        // sample fails.
        ASSERT_NEAR(all[n], expected, 40) << n;
    }
}

TEST(MicLevel, MapsMinusFiftyToMinusTenDecibelsOntoZeroToOne)
{
    struct Row {
        float rms;
        double first;
    };
    // An RMS of 0.0316228 is -30 dB, halfway up the range; the first update from zero covers 0.6
    // of that, giving 0.3. Full scale clamps to 1.
    for (const Row &row : {Row{0.0f, 0.0}, Row{0.00316228f, 0.0}, Row{0.0316228f, 0.6 * 0.5}, Row{1.0f, 0.6}}) {
        MicLevel m;
        m.update(row.rms);
        EXPECT_NEAR(m.level, row.first, 1e-5) << row.rms;
    }
}

TEST(NarrowbandNotices, ReportsEachNarrowDeviceOnce)
{
    NarrowbandNotices n;
    const auto dev = [](QString uid, int rate) {
        return Platform::InputDevice{uid, QStringLiteral("Mic"), rate, Platform::InputTransport::bluetooth};
    };
    EXPECT_TRUE(n.shouldSay(dev(QStringLiteral("a"), 8000)));
    EXPECT_FALSE(n.shouldSay(dev(QStringLiteral("a"), 8000)));
    // Both devices are named "Mic", so the uid tells them apart.
    EXPECT_TRUE(n.shouldSay(dev(QStringLiteral("b"), 15999)));
    EXPECT_FALSE(n.shouldSay(dev(QStringLiteral("c"), 16000)));
    // A rate of 0 gives no notice, though 1 does.
    EXPECT_FALSE(n.shouldSay(dev(QStringLiteral("d"), 0)));
    EXPECT_TRUE(n.shouldSay(dev(QStringLiteral("e"), 1)));
}
