/*
 * Plays tones through PulseAudio's simple API from a feeder thread that writes small chunks for as
 * long as the output runs. play() and the feeder share the sample buffer and its read position
 * under one lock, while two atomic flags carry the running and failed states. A failed write ends
 * the feeder but leaves the stream and thread in place until stop() clears them.
 */
#include "Platform/Tones/PulseToneOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>

namespace Velto::Platform {

namespace {
constexpr size_t chunkSamples = ToneOutput::sampleRate / 100; // 10 ms
} // namespace

struct PulseToneOutput::Stream {
    pa_simple *handle = nullptr;
    ~Stream()
    {
        if (handle)
            pa_simple_free(handle);
    }
};

PulseToneOutput::PulseToneOutput() = default;

PulseToneOutput::~PulseToneOutput()
{
    stop();
}

bool PulseToneOutput::start()
{
    if (isRunning())
        return true;
    // After a failed write the old thread has ended but is still joinable, and assigning a new one
    // over it would terminate the program.
    stop();
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = ToneOutput::sampleRate;
    spec.channels = 1;
    // A short target keeps a new tone close behind the key that asked for it.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // In bytes: three chunks, about 30 ms.
    attr.tlength = uint32_t(chunkSamples * 3 * sizeof(float));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(chunkSamples * sizeof(float));
    attr.fragsize = uint32_t(-1);
    int error = 0;
    auto stream = std::make_unique<Stream>();
    stream->handle =
        pa_simple_new(nullptr, "Velto", PA_STREAM_PLAYBACK, nullptr, "Dictation tones", &spec, nullptr, &attr, &error);
    if (!stream->handle)
        return false;
    m_stream = std::move(stream);
    m_failed = false;
    // Set before the thread starts, as feed() would otherwise see false and return at once.
    m_running = true;
    m_feeder = std::thread([this] { feed(); });
    return true;
}

void PulseToneOutput::feed()
{
    std::vector<float> chunk(chunkSamples);
    while (m_running) {
        {
            // Held for the copy alone. The blocking write below runs without it, so play() does
            // not wait for the server.
            std::lock_guard lock(m_lock);
            // m_next never passes the size, so the subtraction cannot wrap. After the tone n is 0
            // and the whole chunk becomes silence.
            const size_t n = std::min(chunkSamples, m_samples.size() - m_next);
            for (size_t i = 0; i < n; ++i)
                chunk[i] = m_samples[m_next + i] * float(volume);
            std::fill(chunk.begin() + ptrdiff_t(n), chunk.end(), 0.0f);
            m_next += n;
        }
        int error = 0;
        // Blocks until the server wants more: the stream paces this thread.
        if (pa_simple_write(m_stream->handle, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
            m_failed = true;
            return;
        }
    }
}

bool PulseToneOutput::isRunning() const
{
    return m_running && !m_failed;
}

void PulseToneOutput::play(const std::vector<float> &samples)
{
    std::lock_guard lock(m_lock);
    m_samples = samples;
    m_next = 0;
}

bool PulseToneOutput::isPlaying() const
{
    std::lock_guard lock(m_lock);
    // Turns false once the last sample is copied out, which may be shortly before it is heard.
    return m_next < m_samples.size();
}

void PulseToneOutput::stop()
{
    m_running = false;
    // The feeder writes to the stream, so it has to be finished before the stream is freed.
    if (m_feeder.joinable())
        m_feeder.join();
    m_stream.reset();
    std::lock_guard lock(m_lock);
    m_samples.clear();
    m_next = 0;
}

} // namespace Velto::Platform
