/*
 * Opens and closes the connection to the sound server and turns libpulse's callback answers into
 * plain return values. open() starts the loop's thread and waits for the context to become ready;
 * the lookups then send a request under the loop lock and sleep until a callback has filled an
 * InfoQuery on the caller's stack. runBounded() stands apart and puts a time limit on work that
 * may hang.
 */
#include "Platform/Audio/PulseConnection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Velto::Platform {

QString pulseError(pa_context *ctx)
{
    return QString::fromUtf8(pa_strerror(ctx ? pa_context_errno(ctx) : PA_ERR_UNKNOWN));
}

// On failure the loop and context made so far stay in place; close(), which the destructor also
// calls, releases them.
QString PulseConnection::open(const char *name)
{
    loop = pa_threaded_mainloop_new();
    if (!loop)
        return QStringLiteral("no sound server loop");
    ctx = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
    if (!ctx)
        return QStringLiteral("no sound server context");
    // Stays set after open(), so a connection that breaks later also wakes a thread sleeping in
    // waitFor() or waitReady().
    pa_context_set_state_callback(
        ctx, [](pa_context *, void *l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(l), 0); },
        loop);
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return QStringLiteral("sound server: ") + pulseError(ctx);
    // Held from before the thread starts until the wait, so a state change cannot slip in between
    // reading the state and going to sleep.
    pa_threaded_mainloop_lock(loop);
    if (pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_unlock(loop);
        return QStringLiteral("sound server loop did not start");
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(ctx);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            const QString e = QStringLiteral("sound server: ") + pulseError(ctx);
            pa_threaded_mainloop_unlock(loop);
            return e;
        }
        pa_threaded_mainloop_wait(loop);
    }
    pa_threaded_mainloop_unlock(loop);
    return {};
}

void PulseConnection::close()
{
    // The loop is stopped first, without its lock held, so no callback runs while the context is
    // released. The context goes before the loop it was built on, and the cleared pointers make a
    // second close() do nothing.
    if (loop)
        pa_threaded_mainloop_stop(loop);
    if (ctx) {
        pa_context_disconnect(ctx);
        pa_context_unref(ctx);
        ctx = nullptr;
    }
    if (loop) {
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
}

bool PulseConnection::waitReady(pa_stream *stream)
{
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

namespace {
struct InfoQuery {
    pa_threaded_mainloop *loop = nullptr;
    bool done = false;
    QByteArray name;
    std::optional<PulseDeviceSpec> spec;
};

template <typename Info>
void takeSpec(const Info *info, int eol, InfoQuery *q)
{
    // The closing call has no info, so the spec from the first call is kept.
    if (info && !q->spec)
        q->spec = PulseDeviceSpec{QByteArray(info->name), info->index, int(info->sample_spec.rate),
                                  int(info->sample_spec.channels)};
    if (eol) {
        q->done = true;
        pa_threaded_mainloop_signal(q->loop, 0);
    }
}
} // namespace

QByteArray pulseDefaultName(PulseConnection &conn, bool sink)
{
    InfoQuery q{conn.loop};
    // name carries the question in and the answer out: the callback reads which default is wanted,
    // then overwrites it.
    q.name = sink ? "sink" : "source";
    conn.waitFor(q.done, [&] {
        return pa_context_get_server_info(
            conn.ctx,
            [](pa_context *, const pa_server_info *info, void *u) {
                auto *q = static_cast<InfoQuery *>(u);
                const char *name = nullptr;
                if (info)
                    name = q->name == "sink" ? info->default_sink_name : info->default_source_name;
                q->name = name ? QByteArray(name) : QByteArray();
                q->done = true;
                pa_threaded_mainloop_signal(q->loop, 0);
            },
            &q);
    });
    // If the request failed before its callback ran, name still holds the word "source" or "sink",
    // which must not be returned as a device.
    return q.done ? q.name : QByteArray();
}

std::optional<PulseDeviceSpec> pulseDeviceSpec(PulseConnection &conn, const QByteArray &name, bool sink)
{
    InfoQuery q{conn.loop};
    conn.waitFor(q.done, [&] {
        if (sink)
            return pa_context_get_sink_info_by_name(
                conn.ctx, name.constData(),
                [](pa_context *, const pa_sink_info *i, int eol, void *u) {
                    takeSpec(i, eol, static_cast<InfoQuery *>(u));
                },
                &q);
        return pa_context_get_source_info_by_name(
            conn.ctx, name.constData(),
            [](pa_context *, const pa_source_info *i, int eol, void *u) {
                takeSpec(i, eol, static_cast<InfoQuery *>(u));
            },
            &q);
    });
    return q.spec;
}

bool runBounded(std::function<void()> work, int ms)
{
    struct State {
        std::mutex lock;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared by both threads, because after a timeout the worker still needs the lock and flag
    // when the caller has returned. For the same reason work must not refer to the caller's
    // locals.
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        work();
        std::lock_guard g(state->lock);
        state->done = true;
        state->cv.notify_all();
    }).detach();
    std::unique_lock g(state->lock);
    // The flag covers work that finished before the wait began as well as spurious wake-ups.
    return state->cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return state->done; });
}

} // namespace Velto::Platform
