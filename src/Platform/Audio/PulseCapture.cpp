#include "Platform/Audio/PulseCapture.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <pulse/pulseaudio.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace Velto::Platform {

namespace {

constexpr AudioFormat serverFormat{16000, 1, SampleType::Int16};

QString paError(pa_context *ctx)
{
    return QString::fromUtf8(pa_strerror(ctx ? pa_context_errno(ctx) : PA_ERR_UNKNOWN));
}

// A connection to the sound server, driven by its own thread. open() blocks
// until the server answers or refuses, so callers run it off the main thread.
struct Connection {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *ctx = nullptr;

    ~Connection() { close(); }

    QString open(const char *name)
    {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return QStringLiteral("no sound server loop");
        ctx = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
        if (!ctx)
            return QStringLiteral("no sound server context");
        pa_context_set_state_callback(
            ctx, [](pa_context *, void *l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(l), 0); },
            loop);
        if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return QStringLiteral("sound server: ") + paError(ctx);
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
                const QString e = QStringLiteral("sound server: ") + paError(ctx);
                pa_threaded_mainloop_unlock(loop);
                return e;
            }
            pa_threaded_mainloop_wait(loop);
        }
        pa_threaded_mainloop_unlock(loop);
        return {};
    }

    bool isOpen() const { return ctx && pa_context_get_state(ctx) == PA_CONTEXT_READY; }

    void close()
    {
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

    // Runs `op` under the loop lock and waits for `done` to be set by its
    // callback (which must signal the loop).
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
};

} // namespace

// ---- capture --------------------------------------------------------------

struct PulseCaptureEngine::Impl {
    PulseCaptureEngine *owner = nullptr;
    Connection conn;
    pa_stream *stream = nullptr;
    std::thread starter;

    std::mutex tapLock;
    Tap tap;
    int tapFrames = 1024;

    // Touched on the connection's thread only.
    std::vector<char> pending;
    QByteArray defaultSource;
    bool knowsDefault = false;

    void notifyChanged()
    {
        QMetaObject::invokeMethod(owner, [o = owner] { emit o->configurationChanged(); }, Qt::QueuedConnection);
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *u)
    {
        auto *d = static_cast<Impl *>(u);
        const QByteArray now = info && info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
        const bool changed = d->knowsDefault && now != d->defaultSource;
        d->defaultSource = now;
        d->knowsDefault = true;
        if (changed)
            d->notifyChanged();
    }

    static void onEvent(pa_context *ctx, pa_subscription_event_type_t t, uint32_t, void *u)
    {
        auto *d = static_cast<Impl *>(u);
        const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && type != PA_SUBSCRIPTION_EVENT_CHANGE)
            d->notifyChanged();
        else if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
            if (pa_operation *o = pa_context_get_server_info(ctx, &Impl::onServerInfo, d))
                pa_operation_unref(o);
    }

    static void onRead(pa_stream *s, size_t, void *u)
    {
        auto *d = static_cast<Impl *>(u);
        while (pa_stream_readable_size(s) > 0) {
            const void *data = nullptr;
            size_t n = 0;
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0)
                return;
            if (data) // a hole (lost audio) has no data; skip it
                d->pending.insert(d->pending.end(), static_cast<const char *>(data), static_cast<const char *>(data) + n);
            pa_stream_drop(s);
        }
        const size_t bytes = size_t(d->tapFrames) * 2;
        size_t at = 0;
        {
            std::lock_guard guard(d->tapLock);
            for (; d->pending.size() - at >= bytes; at += bytes)
                if (d->tap)
                    d->tap(AudioBuffer{d->pending.data() + at, d->tapFrames, serverFormat});
        }
        d->pending.erase(d->pending.begin(), d->pending.begin() + qsizetype(at));
    }

    // On the starter thread.
    QString openAndRecord()
    {
        if (!conn.isOpen()) {
            conn.close();
            if (QString e = conn.open("Velto dictation"); !e.isEmpty())
                return e;
            pa_threaded_mainloop_lock(conn.loop);
            pa_context_set_subscribe_callback(conn.ctx, &Impl::onEvent, this);
            if (pa_operation *o = pa_context_subscribe(
                    conn.ctx, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER), nullptr, nullptr))
                pa_operation_unref(o);
            if (pa_operation *o = pa_context_get_server_info(conn.ctx, &Impl::onServerInfo, this))
                pa_operation_unref(o);
            pa_threaded_mainloop_unlock(conn.loop);
        }
        pa_threaded_mainloop_lock(conn.loop);
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 16000, 1};
        stream = pa_stream_new(conn.ctx, "Dictation", &spec, nullptr);
        if (!stream) {
            const QString e = QStringLiteral("capture stream: ") + paError(conn.ctx);
            pa_threaded_mainloop_unlock(conn.loop);
            return e;
        }
        pa_stream_set_state_callback(
            stream, [](pa_stream *, void *l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(l), 0); },
            conn.loop);
        pa_stream_set_read_callback(stream, &Impl::onRead, this);
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(tapFrames * 2);
        QString error;
        if (pa_stream_connect_record(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            error = QStringLiteral("capture stream: ") + paError(conn.ctx);
        } else {
            for (;;) {
                const pa_stream_state_t state = pa_stream_get_state(stream);
                if (state == PA_STREAM_READY)
                    break;
                if (!PA_STREAM_IS_GOOD(state)) {
                    error = QStringLiteral("capture stream: ") + paError(conn.ctx);
                    break;
                }
                pa_threaded_mainloop_wait(conn.loop);
            }
        }
        if (!error.isEmpty())
            dropStreamLocked();
        pa_threaded_mainloop_unlock(conn.loop);
        return error;
    }

    void dropStreamLocked()
    {
        if (!stream)
            return;
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        pending.clear();
    }

    void stop()
    {
        if (starter.joinable())
            starter.join();
        if (!conn.loop)
            return;
        pa_threaded_mainloop_lock(conn.loop);
        dropStreamLocked();
        pa_threaded_mainloop_unlock(conn.loop);
    }
};

PulseCaptureEngine::PulseCaptureEngine(QObject *parent) : CaptureEngine(parent), d(std::make_shared<Impl>())
{
    d->owner = this;
}

PulseCaptureEngine::~PulseCaptureEngine()
{
    // Stop the connection's thread before this object goes, so nothing is
    // posted to it afterwards.
    d->stop();
    d->conn.close();
}

AudioFormat PulseCaptureEngine::outputFormat() const { return serverFormat; }
AudioFormat PulseCaptureEngine::inputFormat() const { return serverFormat; }

void PulseCaptureEngine::installTap(int frames, Tap tap)
{
    std::lock_guard guard(d->tapLock);
    d->tapFrames = frames > 0 ? frames : 1024;
    d->tap = std::move(tap);
}

void PulseCaptureEngine::removeTap()
{
    std::lock_guard guard(d->tapLock);
    d->tap = nullptr;
}

QCoro::Task<> PulseCaptureEngine::start()
{
    d->stop();
    QPointer<PulseCaptureEngine> self(this);
    d->starter = std::thread([impl = d, owner = this] {
        const QString error = impl->openAndRecord();
        QMetaObject::invokeMethod(owner, [owner, error] { emit owner->startSettled(error); }, Qt::QueuedConnection);
    });
    const auto error = co_await qCoro(this, &PulseCaptureEngine::startSettled, std::chrono::seconds(10));
    if (!self)
        throw CaptureError("the capture engine went away while starting");
    if (!error)
        throw CaptureError("the sound server did not answer");
    if (!error->isEmpty())
        throw CaptureError(error->toStdString());
}

void PulseCaptureEngine::stop() { d->stop(); }

std::unique_ptr<CaptureEngine> PulseCaptureBackend::freshEngine() { return std::make_unique<PulseCaptureEngine>(); }

// ---- default input ----------------------------------------------------------

namespace {
struct Query {
    pa_threaded_mainloop *loop = nullptr;
    bool serverDone = false;
    bool sourceDone = false;
    QByteArray defaultSource;
    std::optional<InputDevice> device;
};

std::optional<InputDevice> queryDefaultInput()
{
    Connection conn;
    if (!conn.open("Velto input reader").isEmpty())
        return std::nullopt;
    Query q;
    q.loop = conn.loop;
    pa_threaded_mainloop_lock(conn.loop);
    conn.waitFor(q.serverDone, [&] {
        return pa_context_get_server_info(
            conn.ctx,
            [](pa_context *, const pa_server_info *info, void *u) {
                auto *q = static_cast<Query *>(u);
                if (info && info->default_source_name)
                    q->defaultSource = info->default_source_name;
                q->serverDone = true;
                pa_threaded_mainloop_signal(q->loop, 0);
            },
            &q);
    });
    if (!q.defaultSource.isEmpty()) {
        conn.waitFor(q.sourceDone, [&] {
            return pa_context_get_source_info_by_name(
                conn.ctx, q.defaultSource.constData(),
                [](pa_context *, const pa_source_info *info, int eol, void *u) {
                    auto *q = static_cast<Query *>(u);
                    if (info && !q->device) {
                        QMap<QString, QString> props;
                        for (void *state = nullptr;;) {
                            const char *key = pa_proplist_iterate(info->proplist, &state);
                            if (!key)
                                break;
                            props.insert(QString::fromUtf8(key), QString::fromUtf8(pa_proplist_gets(info->proplist, key)));
                        }
                        q->device = inputDeviceFromSource(QString::fromUtf8(info->name), QString::fromUtf8(info->description),
                                                          info->index, int(info->sample_spec.rate), props);
                    }
                    if (eol) {
                        q->sourceDone = true;
                        pa_threaded_mainloop_signal(q->loop, 0);
                    }
                },
                &q);
        });
    }
    pa_threaded_mainloop_unlock(conn.loop);
    return q.device;
}
} // namespace

std::optional<InputDevice> PulseInputReader::currentInput()
{
    // The answer comes from another thread so a server that hangs costs the
    // caller one second at most.
    auto answer = std::async(std::launch::async, queryDefaultInput);
    if (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        std::thread([a = std::move(answer)]() mutable { a.wait(); }).detach();
        return std::nullopt;
    }
    return answer.get();
}

} // namespace Velto::Platform
