/*
 * Records from the default source of the sound server and, separately, looks up what that source
 * is. start() runs openAndRecord() on a starter thread, which opens the connection if needed,
 * creates the stream and reports back through startSettled; from then on onRead() cuts the
 * incoming bytes into blocks of the tap's size. Server events on the same connection become
 * configurationChanged on the engine's own thread. Two locks are in play: the loop lock for the
 * libpulse objects and tapLock for the tap and the published format, taken in that order when both
 * are needed.
 */
#include "Platform/Audio/PulseCapture.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include "Platform/Audio/PulseConnection.h"

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace Velto::Platform {

namespace {

constexpr AudioFormat serverFormat{16000, 1, SampleType::Int16};

// Sample rates an AAC file can carry; a source at another rate is recorded
// at 48 kHz and the server resamples.
constexpr int aacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// 44100 is in the list and stays 44100; 192000 is not and becomes 48000.
int recordableRate(int rate)
{
    for (int r : aacRates)
        if (r == rate)
            return rate;
    return 48000;
}

} // namespace

// ---- capture --------------------------------------------------------------

struct PulseCaptureEngine::Impl {
    // Callbacks post to this raw pointer from other threads, so the engine's destructor must end
    // the starter and the connection's thread before the engine is gone.
    PulseCaptureEngine *owner = nullptr;
    PulseConnection conn;
    pa_stream *stream = nullptr;
    std::thread starter;

    // Recordings take the default source as it is, in float; dictation asks
    // the server for 16 kHz mono 16-bit.
    bool native = false;

    std::mutex tapLock;
    Tap tap;
    int tapFrames = 1024;
    AudioFormat format = serverFormat; // under tapLock
    int sourceRate = 0;                // under tapLock: the source's own rate

    // Touched on the connection's thread only (or under the loop lock).
    AudioFormat streamFormat = serverFormat;
    // Rate of the source when the stream was opened, for noticing a re-rate. It is 0 for
    // dictation, which switches that check off in onSourceInfo().
    int streamSourceRate = 0;
    // Bytes received but not yet enough for a whole tap block; they wait here for the next read.
    std::vector<char> pending;
    QByteArray defaultSource;
    bool knowsDefault = false;

    // Runs on the connection's thread, so the signal is queued to the owner's thread instead of
    // being emitted here.
    void notifyChanged()
    {
        QMetaObject::invokeMethod(
            owner, [o = owner] { emit o->configurationChanged(); }, Qt::QueuedConnection);
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *u)
    {
        auto *d = static_cast<Impl *>(u);
        const QByteArray now = info && info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
        const bool changed = d->knowsDefault && now != d->defaultSource;
        // The first answer only sets the baseline. Without knowsDefault the first lookup after
        // connecting would be reported as a change of device.
        d->defaultSource = now;
        d->knowsDefault = true;
        if (changed)
            d->notifyChanged();
    }

    static void onEvent(pa_context *ctx, pa_subscription_event_type_t t, uint32_t idx, void *u)
    {
        auto *d = static_cast<Impl *>(u);
        const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // Sources added or removed are reported at once. Mere changes to a source also arrive for
        // things that do not matter here, such as its volume, so they go through a lookup that
        // compares the rate.
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && type != PA_SUBSCRIPTION_EVENT_CHANGE)
            d->notifyChanged();
        else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && d->native && d->stream) {
            // The source in use may have been re-rated.
            if (pa_operation *o = pa_context_get_source_info_by_index(ctx, idx, &Impl::onSourceInfo, d))
                pa_operation_unref(o);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (pa_operation *o = pa_context_get_server_info(ctx, &Impl::onServerInfo, d))
                pa_operation_unref(o);
        }
    }

    static void onSourceInfo(pa_context *, const pa_source_info *info, int, void *u)
    {
        auto *d = static_cast<Impl *>(u);
        // The server ends its answer with a call that has no info, and the stream may have been
        // dropped between the request and the answer.
        if (!info || !d->stream || d->streamSourceRate <= 0)
            return;
        if (pa_stream_get_device_index(d->stream) == info->index
            && int(info->sample_spec.rate) != d->streamSourceRate) {
            // Remembering the new rate makes one re-rate give one notification, however many
            // change events follow.
            d->streamSourceRate = int(info->sample_spec.rate);
            d->notifyChanged();
        }
    }

    // Regroups server fragments into blocks of exactly tapFrames frames. With 1024 frames of
    // 16-bit mono a block is 2048 bytes: 5000 pending bytes give two tap calls, and the last 904
    // stay for the next read.
    static void onRead(pa_stream *s, size_t, void *u)
    {
        auto *d = static_cast<Impl *>(u);
        while (pa_stream_readable_size(s) > 0) {
            const void *data = nullptr;
            size_t n = 0;
            // No data and no length means the buffer is empty, and then there is nothing to drop.
            // A hole also has no data but does have a length, and must be dropped like a normal
            // fragment.
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0)
                return;
            if (data) // a hole (lost audio) has no data; skip it
                d->pending.insert(d->pending.end(), static_cast<const char *>(data),
                                  static_cast<const char *>(data) + n);
            // Without the drop, the next peek would return the same fragment again.
            pa_stream_drop(s);
        }
        const AudioFormat f = d->streamFormat;
        const size_t frameBytes = size_t(f.channels) * (f.type == SampleType::Float32 ? 4 : 2);
        size_t at = 0;
        {
            // The tap runs with tapLock held, so once removeTap() returns no call to the old tap
            // is still going on. For the same reason a tap must not call installTap(), removeTap()
            // or outputFormat(): the mutex is not recursive.
            std::lock_guard guard(d->tapLock);
            const size_t bytes = size_t(d->tapFrames) * frameBytes;
            // Blocks are used up even when no tap is set, so pending does not grow while nobody
            // listens.
            for (; d->pending.size() - at >= bytes; at += bytes)
                if (d->tap)
                    d->tap(AudioBuffer{d->pending.data() + at, d->tapFrames, f});
        }
        d->pending.erase(d->pending.begin(), d->pending.begin() + qsizetype(at));
    }

    // Off the main thread.
    QString ensureOpen()
    {
        if (!conn.isOpen()) {
            // Clears away what a failed or broken connection left behind, since open() creates a
            // new loop and context over the old pointers.
            conn.close();
            if (QString e = conn.open(native ? "Velto recording" : "Velto dictation"); !e.isEmpty())
                return e;
            // The loop's thread is already running after open(), so the context may be touched
            // only under the lock.
            pa_threaded_mainloop_lock(conn.loop);
            pa_context_set_subscribe_callback(conn.ctx, &Impl::onEvent, this);
            if (pa_operation *o = pa_context_subscribe(
                    conn.ctx, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                    nullptr, nullptr))
                pa_operation_unref(o);
            // Fetches the default source now, so that a later server event has something to be
            // compared with.
            if (pa_operation *o = pa_context_get_server_info(conn.ctx, &Impl::onServerInfo, this))
                pa_operation_unref(o);
            pa_threaded_mainloop_unlock(conn.loop);
        }
        return {};
    }

    // Off the main thread: reads the default source's own format.
    QString readFormat()
    {
        if (QString e = ensureOpen(); !e.isEmpty())
            return e;
        pa_threaded_mainloop_lock(conn.loop);
        std::optional<PulseDeviceSpec> spec;
        if (const QByteArray name = pulseDefaultName(conn, false); !name.isEmpty())
            spec = pulseDeviceSpec(conn, name, false);
        pa_threaded_mainloop_unlock(conn.loop);
        std::lock_guard guard(tapLock);
        if (!spec || spec->rate <= 0 || spec->channels <= 0) {
            // Rate 0 marks the format as unknown; openAndRecord() then tries to read it again.
            format = AudioFormat{0, 0, SampleType::Float32};
            sourceRate = 0;
            return QStringLiteral("no default input");
        }
        // A source at 192000 Hz with 2 channels is published as 48000 Hz, 2 channels, while
        // sourceRate keeps 192000 for comparison with later events.
        format = AudioFormat{double(recordableRate(spec->rate)), spec->channels, SampleType::Float32};
        sourceRate = spec->rate;
        return {};
    }

    // On the starter thread.
    QString openAndRecord()
    {
        if (QString e = ensureOpen(); !e.isEmpty())
            return e;
        // Reached when prepare() was not called or got no usable answer.
        if (native && format.sampleRate <= 0)
            if (QString e = readFormat(); !e.isEmpty())
                return e;
        pa_threaded_mainloop_lock(conn.loop);
        {
            // The stream gets its own copy of the format, so a later prepare() can publish another
            // one without changing how onRead() measures the running stream.
            std::lock_guard guard(tapLock);
            streamFormat = native ? format : serverFormat;
            streamSourceRate = native ? sourceRate : 0;
        }
        const pa_sample_spec spec{streamFormat.type == SampleType::Float32 ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE,
                                  uint32_t(streamFormat.sampleRate), uint8_t(streamFormat.channels)};
        if (!pa_sample_spec_valid(&spec)) {
            pa_threaded_mainloop_unlock(conn.loop);
            return QStringLiteral("capture stream: the input's format cannot be recorded");
        }
        stream = pa_stream_new(conn.ctx, native ? "Recording" : "Dictation", &spec, nullptr);
        if (!stream) {
            const QString e = QStringLiteral("capture stream: ") + pulseError(conn.ctx);
            pa_threaded_mainloop_unlock(conn.loop);
            return e;
        }
        // Wakes the wait loop below on each change of state; without the signal it would sleep on
        // after the stream became ready or failed.
        pa_stream_set_state_callback(
            stream,
            [](pa_stream *, void *l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(l), 0); },
            conn.loop);
        pa_stream_set_read_callback(stream, &Impl::onRead, this);
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        // Asks for fragments the size of one tap block, so audio is not held back longer than
        // needed: 1024 frames of 16-bit mono are 2048 bytes, or 64 ms at 16 kHz. The value -1 in
        // the other fields leaves them to the server.
        attr.fragsize = uint32_t(tapFrames * pa_frame_size(&spec));
        QString error;
        // The null device name stands for the server's default source.
        if (pa_stream_connect_record(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            error = QStringLiteral("capture stream: ") + pulseError(conn.ctx);
        } else {
            for (;;) {
                const pa_stream_state_t state = pa_stream_get_state(stream);
                if (state == PA_STREAM_READY)
                    break;
                if (!PA_STREAM_IS_GOOD(state)) {
                    error = QStringLiteral("capture stream: ") + pulseError(conn.ctx);
                    break;
                }
                // Waiting releases the loop lock, which lets the connection's thread run the
                // callbacks that move the stream on.
                pa_threaded_mainloop_wait(conn.loop);
            }
        }
        if (!error.isEmpty())
            dropStreamLocked();
        pa_threaded_mainloop_unlock(conn.loop);
        return error;
    }

    // The caller holds the loop lock. The callbacks are taken off before disconnecting so that
    // none runs for a stream being torn down, and pending is emptied so the next start does not
    // begin with old audio.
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

    // Joins the starter first, because it may still be creating the stream; afterwards no other
    // thread will set it. This can block for as long as the server keeps the starter waiting. The
    // connection stays open for the next start. Not to be called from the tap, since the loop lock
    // may not be taken on the loop's own thread.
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

PulseCaptureEngine::PulseCaptureEngine(QObject *parent) : PulseCaptureEngine(Mode::dictation, parent) {}

PulseCaptureEngine::PulseCaptureEngine(Mode mode, QObject *parent) : CaptureEngine(parent), d(std::make_shared<Impl>())
{
    d->owner = this;
    d->native = mode == Mode::native;
    // Until prepare() has read the source, a native engine reports rate 0 rather than the
    // dictation format.
    if (d->native)
        d->format = AudioFormat{0, 0, SampleType::Float32};
}

PulseCaptureEngine::~PulseCaptureEngine()
{
    // Stop the connection's thread before this object goes, so nothing is
    // posted to it afterwards.
    d->stop();
    d->conn.close();
}

AudioFormat PulseCaptureEngine::outputFormat() const
{
    std::lock_guard guard(d->tapLock);
    return d->format;
}

AudioFormat PulseCaptureEngine::inputFormat() const
{
    return outputFormat();
}

bool PulseCaptureEngine::isRunning() const
{
    // There is no loop before the first connection, and so no lock to take.
    if (!d->conn.loop)
        return false;
    pa_threaded_mainloop_lock(d->conn.loop);
    const bool running = d->stream && pa_stream_get_state(d->stream) == PA_STREAM_READY;
    pa_threaded_mainloop_unlock(d->conn.loop);
    return running;
}

QCoro::Task<> PulseCaptureEngine::prepare()
{
    if (!d->native)
        co_return;
    QPointer<PulseCaptureEngine> self(this);
    // The worker holds its own reference, so the Impl outlives an engine destroyed while the
    // server is still being asked.
    auto impl = d;
    // A server that does not answer within the time leaves the format as
    // it was (unknown before the first answer: rate 0).
    QFuture<QString> answer = QtConcurrent::run([impl] { return impl->readFormat(); });
    auto watcher = std::make_unique<QFutureWatcher<QString>>();
    watcher->setFuture(answer);
    if (!answer.isFinished())
        co_await qCoro(watcher.get(), &QFutureWatcherBase::finished, std::chrono::seconds(5));
    // The engine may have been destroyed during the wait, so it is checked before the caller goes
    // on with it.
    if (!self)
        throw CaptureError("the capture engine went away while starting");
}

void PulseCaptureEngine::installTap(int frames, Tap tap)
{
    std::lock_guard guard(d->tapLock);
    // A count of zero or less would give blocks of no bytes, and the loop in onRead() would never
    // advance.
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
    // Ends an earlier start and its stream. The starter must also be joined before a new thread is
    // assigned to it, as assigning over a joinable thread terminates the program.
    d->stop();
    QPointer<PulseCaptureEngine> self(this);
    d->starter = std::thread([impl = d, owner = this] {
        const QString error = impl->openAndRecord();
        // Queued to the owner's thread, so with start() running on that thread the signal cannot
        // be emitted before the wait below has begun.
        QMetaObject::invokeMethod(
            owner, [owner, error] { emit owner->startSettled(error); }, Qt::QueuedConnection);
    });
    // Three outcomes: no value when ten seconds pass, an empty string when recording runs,
    // otherwise the reason it failed.
    const auto error = co_await qCoro(this, &PulseCaptureEngine::startSettled, std::chrono::seconds(10));
    if (!self)
        throw CaptureError("the capture engine went away while starting");
    if (!error)
        throw CaptureError("the sound server did not answer");
    if (!error->isEmpty())
        throw CaptureError(error->toStdString());
}

void PulseCaptureEngine::stop()
{
    d->stop();
}

std::unique_ptr<CaptureEngine> PulseCaptureBackend::freshEngine()
{
    return std::make_unique<PulseCaptureEngine>();
}

// ---- default input ----------------------------------------------------------

namespace {
// Lives on the stack of queryDefaultInput(); the callbacks fill it on the loop's thread while the
// caller waits.
struct Query {
    pa_threaded_mainloop *loop = nullptr;
    bool serverDone = false;
    bool sourceDone = false;
    QByteArray defaultSource;
    std::optional<InputDevice> device;
};

std::optional<InputDevice> queryDefaultInput()
{
    PulseConnection conn;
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
                    // Called once with the source and once more with eol set and no info. An
                    // unknown name brings just the closing call, so device stays empty.
                    if (info && !q->device) {
                        QMap<QString, QString> props;
                        for (void *state = nullptr;;) {
                            const char *key = pa_proplist_iterate(info->proplist, &state);
                            if (!key)
                                break;
                            // A property that is not text has no string value and is stored as an
                            // empty one.
                            props.insert(QString::fromUtf8(key),
                                         QString::fromUtf8(pa_proplist_gets(info->proplist, key)));
                        }
                        q->device = inputDeviceFromSource(QString::fromUtf8(info->name),
                                                          QString::fromUtf8(info->description), info->index,
                                                          int(info->sample_spec.rate), props);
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
        // The future of std::async waits for its task when destroyed, so letting it go here would
        // undo the time limit. A detached thread takes it over and does that waiting.
        std::thread([a = std::move(answer)]() mutable { a.wait(); }).detach();
        return std::nullopt;
    }
    return answer.get();
}

} // namespace Velto::Platform

#include "moc_PulseCapture.cpp"
