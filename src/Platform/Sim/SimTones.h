#pragma once

#include "Platform/Tones/ToneOutput.h"

#include <QtCore/QList>

namespace Velto::Platform::Sim {

/// A tone output that records what it was asked to do and plays nothing.
/// A tone "sounds" until the test calls finishTone().
class SimTones final : public ToneOutput {
public:
    bool refuseStart = false;

    int startAttempts = 0;
    int starts = 0;
    int stops = 0;
    QList<std::vector<float>> played;

    bool start() override
    {
        ++startAttempts;
        if (refuseStart)
            return false;
        ++starts;
        m_running = true;
        return true;
    }
    bool isRunning() const override { return m_running; }
    void play(const std::vector<float> &samples) override
    {
        played.append(samples);
        m_playing = true;
    }
    bool isPlaying() const override { return m_playing; }
    void stop() override
    {
        ++stops;
        m_running = false;
        m_playing = false;
    }
    void finishTone() { m_playing = false; }

private:
    bool m_running = false;
    bool m_playing = false;
};

} // namespace Velto::Platform::Sim
