#pragma once

// The one way this folder talks to the sound server: a libpulse context
// driven by a threaded main loop. Callbacks run on the loop's thread; the
// caller holds the loop lock around every call into the context.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <pulse/pulseaudio.h>

#include <functional>
#include <optional>

namespace Velto::Platform {

/// Text of the context's last error.
QString pulseError(pa_context *ctx);

struct PulseConnection {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *ctx = nullptr;

    PulseConnection() = default;
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;
    ~PulseConnection() { close(); }

    /// Connects; blocks until the server answers or refuses. Empty on
    /// success, else why not. Run it off the main thread.
    QString open(const char *name);
    bool isOpen() const { return ctx && pa_context_get_state(ctx) == PA_CONTEXT_READY; }
    /// The context's error number (0 when there is no context).
    int errorNumber() const { return ctx ? pa_context_errno(ctx) : PA_ERR_CONNECTIONREFUSED; }
    void close();

    /// Under the loop lock: runs `op` and waits until its callback set `done`
    /// (the callback must signal the loop) or the operation ended.
    template <typename Op>
    void waitFor(bool &done, Op op)
    {
        pa_operation *o = op();
        if (!o)
            return;
        while (!done && pa_operation_get_state(o) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop);
        pa_operation_unref(o);
    }

    /// Under the loop lock: waits until `stream` is ready; false when it failed.
    bool waitReady(pa_stream *stream);
};

/// What the server says of one device (a source or a sink).
struct PulseDeviceSpec {
    QByteArray name;
    quint32 index = PA_INVALID_INDEX;
    int rate = 0;
    int channels = 0;
};

/// Under the loop lock: the server's default source or sink ("" when the
/// server names none).
QByteArray pulseDefaultName(PulseConnection &conn, bool sink);
/// Under the loop lock: the named source's or sink's spec.
std::optional<PulseDeviceSpec> pulseDeviceSpec(PulseConnection &conn, const QByteArray &name, bool sink);

/// Runs `work` on a thread of its own and waits at most `ms` for it, so a
/// server that hangs costs the caller that long at most. False when the
/// time ran out (the work finishes on its own later).
bool runBounded(std::function<void()> work, int ms);

} // namespace Velto::Platform
