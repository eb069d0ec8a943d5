#pragma once

#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Audio/SystemAudio.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace Velto::Platform::Sim {

/// A system-audio stream whose blocks the test hands in, from any thread.
class SimSystemAudioStream final : public SystemAudioStream {
public:
    SystemAudioLayout layout;
    std::optional<SystemAudioFailure> failure;

    SystemAudioLayout start(Block block) override
    {
        if (failure)
            throw *failure;
        std::lock_guard g(m_lock);
        m_block = std::move(block);
        return layout;
    }
    void stop() override
    {
        std::lock_guard g(m_lock);
        m_block = nullptr;
    }
    bool running() const
    {
        std::lock_guard g(m_lock);
        return bool(m_block);
    }
    /// One cycle, as the stream's thread would hand it.
    void deliver(const std::vector<SystemAudioBuffer> &buffers)
    {
        std::lock_guard g(m_lock);
        if (m_block)
            m_block(buffers);
    }
    /// One interleaved float block of the layout's channels.
    void deliverFloats(const std::vector<float> &interleaved)
    {
        deliver({SystemAudioBuffer{quint32(layout.channelsPerFrame),
                                   QByteArray(reinterpret_cast<const char *>(interleaved.data()),
                                              qsizetype(interleaved.size() * sizeof(float)))}});
    }

private:
    mutable std::mutex m_lock;
    Block m_block;
};

/// Makes scripted streams; the test reaches the newest through `latest()`.
/// Streams made are kept until the backend goes, so a test can still
/// deliver to one its owner let go of (nothing reaches its sink then).
class SimSystemAudioBackend final : public SystemAudioBackend {
public:
    SystemAudioLayout layout{true, true, false, 32, 2, 48000};
    /// The next streams fail to start with this.
    std::optional<SystemAudioFailure> failure;

    std::unique_ptr<SystemAudioStream> freshStream() override
    {
        auto s = std::make_unique<Handle>();
        std::lock_guard g(m_lock);
        s->target = std::make_shared<SimSystemAudioStream>();
        s->target->layout = layout;
        s->target->failure = failure;
        m_latest = s->target;
        ++m_made;
        return s;
    }
    std::shared_ptr<SimSystemAudioStream> latest() const
    {
        std::lock_guard g(m_lock);
        return m_latest;
    }
    int made() const
    {
        std::lock_guard g(m_lock);
        return m_made;
    }

private:
    struct Handle final : SystemAudioStream {
        std::shared_ptr<SimSystemAudioStream> target;
        ~Handle() override { target->stop(); }
        SystemAudioLayout start(Block block) override { return target->start(std::move(block)); }
        void stop() override { target->stop(); }
    };
    mutable std::mutex m_lock;
    std::shared_ptr<SimSystemAudioStream> m_latest;
    int m_made = 0;
};

/// Sensors that answer what the test set.
class SimMeetingSensors final : public MeetingSensors {
public:
    void set(std::vector<SensedProcess> processes)
    {
        std::lock_guard g(m_lock);
        m_processes = std::move(processes);
    }
    void setDefaultInputRunning(bool running)
    {
        std::lock_guard g(m_lock);
        m_inputRunning = running;
    }
    std::vector<SensedProcess> audioProcesses() override
    {
        std::lock_guard g(m_lock);
        return m_processes;
    }
    bool defaultInputRunning() override
    {
        std::lock_guard g(m_lock);
        return m_inputRunning;
    }
    /// Whether the reading counts as kept, as the sound server's is at rest.
    void setAtHand(bool atHand)
    {
        std::lock_guard g(m_lock);
        m_atHand = atHand;
    }
    std::optional<Reading> readingAtHand() override
    {
        std::lock_guard g(m_lock);
        if (!m_atHand)
            return std::nullopt;
        return Reading{m_processes, m_inputRunning};
    }

private:
    std::mutex m_lock;
    std::vector<SensedProcess> m_processes;
    bool m_inputRunning = false;
    bool m_atHand = false;
};

} // namespace Velto::Platform::Sim
