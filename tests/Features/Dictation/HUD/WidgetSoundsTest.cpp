/*
 * Checks the sounds in two stages: the sample buffers as plain numbers at 44100 samples a second,
 * then their playing through a simulated output. The playing tests move a fake clock by hand and
 * let the event loop run after each move, so the two-second rest is exact and takes no real time.
 * The output's counters of starts, stops and played buffers show what the player did.
 */
#include "Features/Dictation/HUD/WidgetSounds.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimTones.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>

using namespace Velto;
using namespace std::chrono_literals;
using Tone = WidgetSounds::Tone;

TEST(WidgetSounds, ToneBuffersHaveTheirLengthsFadesAndAmplitude)
{
    struct Case {
        Tone tone;
        size_t samples;
    };
    // At 44100 samples a second these are 0.09, 0.14 and 0.12 seconds.
    for (const Case c : {Case{Tone::inhale, 3969}, Case{Tone::seal, 6174}, Case{Tone::wilt, 5292}}) {
        const auto &s = WidgetSounds::samples(c.tone);
        ASSERT_EQ(s.size(), c.samples);
        EXPECT_EQ(s.front(), 0.0f);
        EXPECT_EQ(s.back(), 0.0f);
        // The projection only steers the comparison; what comes back is the sample with its sign,
        // so the absolute value is taken again below.
        const float peak = std::ranges::max(s, {}, [](float v) { return std::fabs(v); });
        EXPECT_LE(std::fabs(peak), 0.16f);
        EXPECT_GT(std::fabs(peak), 0.15f) << "full amplitude between the fades";
    }
    // The seal's second beep has its own fade-in.
    EXPECT_EQ(WidgetSounds::samples(Tone::seal)[3087], 0.0f);
    // The seal is two halves of 3087 samples, so index 3087 opens the second beep at zero and the
    // next sample is already rising.
    EXPECT_NE(WidgetSounds::samples(Tone::seal)[3088], 0.0f);
    EXPECT_EQ(&WidgetSounds::samples(Tone::wilt), &WidgetSounds::samples(Tone::wilt)) << "made once";
}

TEST(WidgetSounds, SweepsFollowTheFormula)
{
    EXPECT_TRUE(WidgetSounds::sweep(440, 440, 0).empty());
    // Part of a sample is dropped, not rounded up: half a sample gives none, and one and a half
    // give one.
    EXPECT_TRUE(WidgetSounds::sweep(440, 440, 0.5 / 44100).empty());

    const auto s = WidgetSounds::sweep(1000, 2000, 0.1);
    ASSERT_EQ(s.size(), 4410u);
    // Sample i: the phase grown sample by sample, times the linear fade.
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // The frequency reaches 2000 at the last index, 4409. Adding up steps keeps the phase
        // continuous while the frequency changes.
        phase += 2 * M_PI * (1000 + 1000.0 * double(i) / 4409) / 44100;
        double fade = i < 441 ? double(i) / 441 : 1.0;
        // The fades are 441 samples, or 10 ms, long. At index 3969 the factor is 440/441, and at
        // 4409 it is 0.
        fade = std::min(fade, 4409 - i <= 440 ? double(4409 - i) / 441 : 1.0);
        ASSERT_NEAR(s[i], float(std::sin(phase) * fade) * 0.16f, 1e-6) << i;
    }
    // A one-sample sweep: d is 1 and the only sample is faded to 0.
    EXPECT_EQ(WidgetSounds::sweep(500, 500, 1.5 / 44100), std::vector<float>{0.0f});
}

class WidgetSoundsPlay : public ::testing::Test {
protected:
    static void settle()
    {
        // Several passes, so that work queued by one pass gets its turn in the next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimTones output;
    WidgetSounds sounds{output, clock};
};

TEST_F(WidgetSoundsPlay, ANewToneCutsTheOldOneAndTheOutputRestsTwoSecondsAfterTheLast)
{
    sounds.play(Tone::inhale);
    ASSERT_EQ(output.starts, 1);
    sounds.play(Tone::seal); // the inhale is still sounding
    EXPECT_EQ(output.starts, 1) << "a running output is not started again";
    ASSERT_EQ(output.played.size(), 2);
    EXPECT_EQ(output.played[1], WidgetSounds::samples(Tone::seal));

    clock.advance(1s);
    settle();
    sounds.play(Tone::wilt);
    // This is 2.999 seconds after the seal, so a rest still counting from that tone would have
    // stopped the output by now.
    clock.advance(1999ms);
    settle();
    EXPECT_TRUE(output.isRunning()) << "two seconds count from the last tone";
    EXPECT_EQ(output.stops, 0);
    clock.advance(1ms);
    settle();
    EXPECT_FALSE(output.isRunning());
    EXPECT_EQ(output.stops, 1);

    sounds.play(Tone::inhale);
    EXPECT_EQ(output.starts, 2) << "the next tone starts the output again";
}

TEST_F(WidgetSoundsPlay, AnOutputThatWontStartIsSilentAndLeavesNoRest)
{
    output.refuseStart = true;
    sounds.play(Tone::seal);
    EXPECT_TRUE(output.played.isEmpty());
    // A refused start must not leave a rest waiting for an output that isn't running.
    EXPECT_EQ(clock.pendingSleeps(), 0);
    output.refuseStart = false;
    sounds.play(Tone::seal);
    EXPECT_EQ(output.startAttempts, 2) << "the next tone tries again";
    EXPECT_EQ(output.played.size(), 1);
}
