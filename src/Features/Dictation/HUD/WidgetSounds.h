#pragma once

#include "Core/Async/Tasks.h"
#include "Platform/Tones/ToneOutput.h"

#include <QtCore/QObject>

#include <array>
#include <optional>
#include <vector>

namespace Velto {

namespace Platform {
class Clock;
}

/// The HUD's three short tones, synthesised in memory: inhale when
/// listening starts, seal when words land, wilt when nothing was heard. The
/// output runs from a tone until 2 s after the last one. Main thread only.
class WidgetSounds : public QObject {
    Q_OBJECT
public:
    enum class Tone { inhale, seal, wilt };
    static constexpr std::array<Tone, 3> allTones{Tone::inhale, Tone::seal, Tone::wilt};
    static constexpr std::chrono::milliseconds restAfter{2000};

    /// Neither is owned; both outlive the sounds.
    WidgetSounds(Platform::ToneOutput &output, Platform::Clock &clock, QObject *parent = nullptr);

    /// Plays `tone` at once, cutting off any tone still sounding. Silent when
    /// the output can't start.
    void play(Tone tone);

    /// One faded sine sweep from `from` to `to` Hz over `seconds`, 44.1 kHz.
    static std::vector<float> sweep(double from, double to, double seconds);
    /// The tone's samples, made once per process.
    static const std::vector<float> &samples(Tone tone);

    /// A stop of the output is pending (tests).
    bool resting() const { return m_rest.isSet(); }

private:
    Platform::ToneOutput &m_output;
    Platform::Clock &m_clock;
    bool m_started = false;
    TaskHandle m_rest;
};

} // namespace Velto
