/*
 * Records the default output's monitor source as 32-bit float stereo and hands each fragment to
 * the caller's block. start() opens the connection if needed, looks up the default sink and its
 * rate, and connects a record stream; onRead then delivers data on the mainloop's thread until
 * stop(). The mainloop lock covers the stream, while m_blockLock covers only the block. onRead
 * takes the second while the first is held, so stop() must let go of m_blockLock before it takes
 * the mainloop lock, or the two could deadlock.
 */
#include "Platform/Audio/PulseConnection.h"
#include "Platform/Audio/SystemAudio.h"

#include <mutex>

namespace Velto::Platform {

namespace {

constexpr int channels = 2;
constexpr int cycleMs = 20;

class PulseSystemAudioStream final : public SystemAudioStream {
public:
    ~PulseSystemAudioStream() override
    {
        // The stream lives in the connection's context, so it is dropped before the connection
        // closes.
        stop();
        m_conn.close();
    }

    SystemAudioLayout start(Block block) override
    {
        using Stage = SystemAudioFailure::Stage;
        // A second start() replaces the earlier stream but reuses a connection that is still open.
        stop();
        if (!m_conn.isOpen()) {
            m_conn.close();
            if (const QString e = m_conn.open("Velto system audio"); !e.isEmpty())
                throw SystemAudioFailure(Stage::capture, m_conn.errorNumber(), e.toStdString());
        }
        pa_threaded_mainloop_lock(m_conn.loop);
        // Expects the loop lock to be held. The error number is read before the teardown calls can
        // change it, and the lock is released by hand because the throw would leave it held.
        auto fail = [&](Stage stage, const char *what) {
            const int status = m_conn.errorNumber();
            dropStreamLocked();
            pa_threaded_mainloop_unlock(m_conn.loop);
            throw SystemAudioFailure(stage, status, what);
        };
        const QByteArray sink = pulseDefaultName(m_conn, true);
        const auto spec = sink.isEmpty() ? std::nullopt : pulseDeviceSpec(m_conn, sink, true);
        if (!spec || spec->rate <= 0)
            fail(Stage::format, "no default output");
        const pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32LE, uint32_t(spec->rate), channels};
        m_stream = pa_stream_new(m_conn.ctx, "System audio", &sampleSpec, nullptr);
        if (!m_stream)
            fail(Stage::device, "no monitor stream");
        {
            std::lock_guard g(m_blockLock);
            m_block = std::move(block);
        }
        pa_stream_set_state_callback(
            m_stream,
            [](pa_stream *, void *l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(l), 0); },
            m_conn.loop);
        pa_stream_set_read_callback(m_stream, &PulseSystemAudioStream::onRead, this);
        // Small fragments: the server's default of about two seconds would
        // arrive as backlogs the recording's pairing cuts away.
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        // One cycle in bytes: at 48000 Hz, 20 ms is 960 frames of 8 bytes, so 7680.
        attr.fragsize = uint32_t(pa_usec_to_bytes(cycleMs * 1000, &sampleSpec));
        const QByteArray monitor = spec->name + ".monitor";
        if (pa_stream_connect_record(m_stream, monitor.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0
            || !m_conn.waitReady(m_stream))
            fail(Stage::start, "the monitor did not start");
        pa_threaded_mainloop_unlock(m_conn.loop);
        SystemAudioLayout layout;
        layout.channelsPerFrame = channels;
        layout.sampleRate = spec->rate;
        return layout;
    }

    void stop() override
    {
        {
            // Waits for a running block to return, and later reads find none to call. The block
            // itself must not call stop(), as this lock is held while it runs.
            std::lock_guard g(m_blockLock);
            m_block = nullptr;
        }
        if (!m_conn.loop)
            return;
        pa_threaded_mainloop_lock(m_conn.loop);
        dropStreamLocked();
        pa_threaded_mainloop_unlock(m_conn.loop);
    }

private:
    static void onRead(pa_stream *s, size_t, void *u)
    {
        auto *self = static_cast<PulseSystemAudioStream *>(u);
        while (pa_stream_readable_size(s) > 0) {
            const void *data = nullptr;
            size_t n = 0;
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0)
                return;
            std::vector<SystemAudioBuffer> buffers;
            // The bytes are copied because the drop below gives the server's memory back. A hole
            // must be dropped too, or the next peek would return it again.
            if (data) // a hole (lost audio) has no data
                buffers.push_back({channels, QByteArray(static_cast<const char *>(data), qsizetype(n))});
            pa_stream_drop(s);
            if (buffers.empty())
                continue;
            std::lock_guard g(self->m_blockLock);
            if (self->m_block)
                self->m_block(buffers);
        }
    }

    void dropStreamLocked()
    {
        if (!m_stream)
            return;
        // Callbacks go first, so the disconnect can't call back into this object.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    PulseConnection m_conn;
    pa_stream *m_stream = nullptr;
    std::mutex m_blockLock;
    Block m_block;
};

} // namespace

std::unique_ptr<SystemAudioStream> PulseSystemAudioBackend::freshStream()
{
    return std::make_unique<PulseSystemAudioStream>();
}

} // namespace Velto::Platform
