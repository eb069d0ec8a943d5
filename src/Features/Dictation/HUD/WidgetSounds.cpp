/*
 * Synthesises short sine tones, plays them through the tone output and stops that output after a
 * quiet spell. Samples are built on first use and then reused. Each play drops the pending stop
 * before it plays and sets a new one after, so a run of tones keeps the output going.
 */
#include "Features/Dictation/HUD/WidgetSounds.h"

#include "Platform/Clock.h"

#include <QtCore/QPointer>

#include <cmath>
#include <numbers>

namespace Velto {

namespace {
constexpr double rate = Platform::ToneOutput::sampleRate;
constexpr int fadeSamples = 441; // 10 ms
constexpr float amplitude = 0.16f;

std::vector<float> joined(std::vector<float> a, const std::vector<float> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

WidgetSounds::WidgetSounds(Platform::ToneOutput &output, Platform::Clock &clock, QObject *parent)
    : QObject(parent), m_output(output), m_clock(clock)
{
}

std::vector<float> WidgetSounds::sweep(double from, double to, double seconds)
{
    const auto n = static_cast<long long>(seconds * rate);
    if (n <= 0)
        return {};
    // Dividing by n - 1 puts the last sample exactly on `to`; a single sample would divide by
    // zero, hence the 1.
    const double d = n - 1 < 1 ? 1.0 : double(n - 1);
    std::vector<float> out(static_cast<size_t>(n));
    double phase = 0;
    for (long long i = 0; i < n; ++i) {
        const double frequency = from + (to - from) * double(i) / d;
        // Accumulated sample by sample, so the sweep has no phase jumps.
        phase += 2 * std::numbers::pi * frequency / rate;
        double fade = i < fadeSamples ? double(i) / fadeSamples : 1.0;
        // `left` is 0 on the last sample, so the tone ends in silence. Taking the smaller ramp
        // lets a sweep shorter than two fades rise and fall without a jump.
        const long long left = n - 1 - i;
        if (left <= fadeSamples - 1)
            fade = std::min(fade, double(left) / fadeSamples);
        out[size_t(i)] = float(std::sin(phase) * fade) * amplitude;
    }
    return out;
}

const std::vector<float> &WidgetSounds::samples(Tone tone)
{
    static const std::vector<float> inhale = sweep(520, 660, 0.09);
    static const std::vector<float> seal = joined(sweep(660, 660, 0.07), sweep(880, 880, 0.07));
    static const std::vector<float> wilt = sweep(440, 330, 0.12);
    switch (tone) {
    case Tone::inhale: return inhale;
    case Tone::seal: return seal;
    case Tone::wilt: return wilt;
    }
    return inhale;
}

void WidgetSounds::play(Tone tone)
{
    m_rest.cancel();
    m_rest = TaskHandle();
    // The rest task stops the output without clearing `m_started`, so `isRunning` is what brings
    // about the restart after a pause.
    if (!m_started || !m_output.isRunning()) {
        if (!m_output.start())
            return;
        m_started = true;
    }
    m_output.play(samples(tone));
    // The sounds may be destroyed during the sleep, so the task holds a QPointer and its own
    // pointer to the clock.
    m_rest = Velto::start([self = QPointer<WidgetSounds>(this), clock = &m_clock](CancelToken token) -> QCoro::Task<> {
        co_await clock->sleep(restAfter, token);
        if (self)
            self->m_output.stop();
    });
}

} // namespace Velto

#include "moc_WidgetSounds.cpp"
