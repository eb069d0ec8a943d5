/*
 * Runs the microphone through press, session and rest: warm() starts an engine whose tap fills the
 * ring, open() gives the first listener the pre-roll and lets live chunks through, closeTail()
 * flushes what is left, and idle() starts the countdown to cool(). The ring and the fan-outs are
 * shared with the tap on the capture thread, while the flags belong to the main thread. attach()
 * puts a prepared feed in the engine's place, writing to the same ring. The object can die while a
 * coroutine waits, so a QPointer is checked before members are used again.
 */
#include "Features/Dictation/Mic/DictationMic.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Mic/MicTap.h"
#include "Platform/Audio/CaptureEngine.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Audio/SleepWatch.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>

namespace Velto {

using Platform::InputTransport;

namespace {
QString deviceLine(const std::optional<Platform::InputDevice> &device)
{
    return device ? device->line() : QStringLiteral("unknown");
}

bool slowToWake(const std::optional<Platform::InputDevice> &device)
{
    if (!device)
        return false;
    const auto t = device->transport;
    return t == InputTransport::bluetooth || t == InputTransport::continuity || t == InputTransport::airPlay;
}
} // namespace

DictationMic::DictationMic(Hardware hardware, DictationLog &log, QObject *parent)
    : QObject(parent), m_hw(hardware), m_log(log), m_frames(std::make_shared<Fanout<QByteArray>>(false)),
      m_levels(std::make_shared<Fanout<double>>(true)), m_ring(std::make_shared<AudioRing>(ringMs)),
      m_boot(hardware.clock->continuousMs())
{
}

DictationMic::~DictationMic()
{
    // m_tap is set only once a start has succeeded, so it tells whether there is a running engine
    // to stop. finishAll() then ends the streams of listeners still waiting.
    if (m_engine) {
        m_engine->removeTap();
        if (m_tap)
            m_engine->stop();
    }
    m_frames->finishAll();
}

// Counts from this object's construction (m_boot), not from the machine's start.
qint64 DictationMic::sinceBoot() const
{
    return m_hw.clock->continuousMs() - m_boot;
}

QCoro::Task<bool> DictationMic::microphoneAllowed()
{
    return Platform::microphoneAllowed(m_hw.permission);
}

QCoro::Task<int> DictationMic::warm(int pressAgoMs)
{
    m_window.idleSinceMs.reset();
    // Marked before the permission and engine waits, because pressAgoMs counts back from the
    // moment of the call.
    m_ring->mark(pressAgoMs);
    if (m_isWarm)
        co_return 0;

    QPointer<DictationMic> self(this);
    const bool allowed = co_await microphoneAllowed();
    if (!self)
        throw Cancelled();
    if (!allowed)
        throw MicError(MicError::Kind::notAllowed);
    // Another warm may have started the engine while we asked.
    if (m_isWarm)
        co_return 0;
    // A feed needs no engine, so being warm is just a flag here; m_tap stays null, which is how
    // other methods tell the two cases apart.
    if (m_feedActive) {
        m_isWarm = true;
        m_window.running = true;
        co_return 0;
    }
    // A loop, since a start can fail and another waiter may begin the next one before this one
    // resumes.
    while (m_starting) {
        co_await qCoro(this, &DictationMic::engineStartSettled);
        if (!self)
            throw Cancelled();
        if (m_isWarm)
            co_return 0;
    }

    const qint64 began = m_hw.clock->continuousMs();
    freshEngine();
    Platform::CaptureEngine *engine = m_engine.get();
    if (engine->voiceProcessingEnabled()) {
        try {
            engine->setVoiceProcessingEnabled(false);
        } catch (...) {
        }
    }
    const Platform::AudioFormat out = engine->outputFormat();
    if (!(out.sampleRate > 0) || out.channels == 0)
        throw MicError(MicError::Kind::noInput);
    const Platform::AudioFormat in = engine->inputFormat();
    if (in.sampleRate != out.sampleRate) {
        m_log.append(QStringLiteral("mic formats disagree: hardware %1 Hz, node %2 Hz; not starting")
                         .arg(qRound64(in.sampleRate))
                         .arg(qRound64(out.sampleRate)));
        throw MicError(MicError::Kind::noInput);
    }
    auto converter = PcmConverter::make(out);
    if (!converter)
        throw MicError(MicError::Kind::noInput);

    // The callback owns the tap, and the tap shares the ring and the fan-outs, so a late buffer
    // never reaches into this object.
    auto tap = std::make_shared<MicTap>(*converter, m_ring, m_frames, m_levels);
    engine->removeTap();
    engine->installTap(tapFrames, [tap](const Platform::AudioBuffer &buffer) { tap->push(buffer); });

    m_starting = true;
    const quint64 cools = m_cools;
    try {
        co_await engine->start();
    } catch (...) {
        // Without self the engine is gone too, as this object owns it, so the pointer must not be
        // touched.
        if (self) {
            m_starting = false;
            engine->removeTap();
            emit engineStartSettled();
        }
        throw;
    }
    if (!self)
        throw Cancelled();
    m_starting = false;
    emit engineStartSettled();
    // cool() during a start finds m_tap null and leaves the engine alone, but it raises m_cools,
    // say from 4 to 5. The mismatch with the copy taken before the start makes this side do the
    // stopping.
    if (cools != m_cools) {
        // Cooled while starting: the cool wins.
        engine->removeTap();
        engine->stop();
        throw Cancelled();
    }

    m_tap = tap;
    m_isWarm = true;
    m_engineStartedAt = m_hw.clock->continuousMs();
    m_window.running = true;
    watchTheSystem();
    m_device = m_hw.reader->currentInput();

    const qint64 ms = m_hw.clock->continuousMs() - began;
    m_log.append(QStringLiteral("mic warm %1 ms input=%2 engine=%3 Hz")
                     .arg(ms)
                     .arg(deviceLine(m_device))
                     .arg(qRound64(out.sampleRate)));
    if (m_device && m_notices.shouldSay(*m_device))
        m_log.append(QStringLiteral("mic %1 reports %2 Hz, below the 16 kHz both recognisers want: expect worse words")
                         .arg(m_device->name)
                         .arg(m_device->sampleRate));
    co_return int(ms);
}

QCoro::Task<Stream<QByteArray>> DictationMic::open(CancelToken token)
{
    if (slowToWake(m_device)) {
        qint64 wait = 300;
        if (m_engineStartedAt) {
            const qint64 e = m_hw.clock->continuousMs() - *m_engineStartedAt;
            // Waits only for what is left of 300 ms since the engine started: after 120 ms that is
            // 180, and from 300 ms on it is 0. With no start time, as with a feed, the full 300
            // applies.
            wait = e <= 299 ? 300 - std::max<qint64>(e, 0) : 0;
        }
        if (wait > 0) {
            m_log.append(
                QStringLiteral("mic gate waits %1 ms for %2 to wake up; the pre-roll keeps what is said meanwhile")
                    .arg(wait)
                    .arg(m_device->name));
            QPointer<DictationMic> self(this);
            try {
                co_await m_hw.clock->sleep(std::chrono::milliseconds(wait), token);
            } catch (const Cancelled &) {
                // A cut-short wait still opens the gate.
            }
            if (!self)
                throw Cancelled();
        }
    }

    m_isOpen = true;
    m_window.idleSinceMs.reset();
    qsizetype primed = 0;
    // The listener is subscribed with the pre-roll before the fan-out opens, so the first live
    // chunk finds it there. 16,000 bytes make at most five chunks, logged as 500 ms.
    Stream<QByteArray> first = m_ring->openGate(preRollBytes, chunkBytes, [&](const QList<QByteArray> &chunks) {
        primed = chunks.size();
        auto stream = m_frames->subscribe(frameBuffering, chunks);
        m_frames->setOpen(true);
        return stream;
    });
    if (primed > 0)
        m_log.append(QStringLiteral("mic pre-roll %1 ms to the first listener").arg(primed * 100));
    co_return first;
}

Stream<QByteArray> DictationMic::subscribe()
{
    return m_ring->replay(chunkBytes,
                          [&](const QList<QByteArray> &chunks) { return m_frames->subscribe(frameBuffering, chunks); });
}

Stream<double> DictationMic::levelStream()
{
    return m_levels->subscribe(1);
}

QCoro::Task<> DictationMic::closeTail(int holdMs, CancelToken token)
{
    if (!m_isOpen) {
        close();
        co_return;
    }
    if (holdMs > 0) {
        QPointer<DictationMic> self(this);
        try {
            co_await m_hw.clock->sleep(std::chrono::milliseconds(holdMs), token);
        } catch (const Cancelled &) {
            // A cut-short hold still flushes.
        }
        if (!self)
            co_return;
    }
    const auto frames = m_frames;
    // Sealing must come before close(), which ends the streams and would leave the last chunks
    // without a listener.
    const int count = m_ring->seal(chunkBytes, [&](const QByteArray &chunk) { frames->yield(chunk); });
    if (count > 0)
        m_log.append(QStringLiteral("mic tail %1 frame(s) after a %2 ms hold").arg(count).arg(holdMs));
    close();
}

// Leaves the engine and its tap running, so levels keep flowing and the next warm() returns at
// once.
void DictationMic::close()
{
    m_isOpen = false;
    m_ring->stopCapturing();
    m_frames->setOpen(false);
    m_frames->finishAll();
}

void DictationMic::idle()
{
    m_ring->stopCapturing();
    m_window.idleSinceMs = sinceBoot();
    m_cooler.cancel();
    m_cooler =
        Velto::start([self = QPointer<DictationMic>(this), clock = m_hw.clock](CancelToken token) -> QCoro::Task<> {
            co_await clock->sleep(std::chrono::milliseconds(warmWindowMs), token);
            if (self)
                self->coolIfIdle();
        });
}

// Checks again after the sleep, since warm() and open() clear idleSinceMs and a later idle() moves
// it. Idle from 10,000 ms, the microphone cools at 40,000 ms or later.
void DictationMic::coolIfIdle()
{
    if (m_isOpen || m_feedActive || !m_window.running || !m_window.idleSinceMs)
        return;
    if (sinceBoot() - *m_window.idleSinceMs >= warmWindowMs) {
        m_log.append(QStringLiteral("mic cools after 30 s idle"));
        cool();
    }
}

void DictationMic::cool()
{
    close();
    // Counted even when no engine runs, so that a start still in flight notices and backs out.
    ++m_cools;
    m_cooler.cancel();
    m_cooler = TaskHandle();
    if (m_tap) {
        m_engine->removeTap();
        m_engine->stop();
        m_tap.reset();
    }
    m_isWarm = false;
    m_engineStartedAt.reset();
    m_window = WarmWindow{};
    // Stopping the engine ends the buffers that would let the meter fall, so it is set to 0 here.
    m_levels->yield(0);
}

void DictationMic::freshEngine()
{
    if (m_engine)
        disconnect(m_engine.get(), nullptr, this, nullptr);
    m_engine = m_hw.capture->freshEngine();
    // Queued, so that inputChanged(), which may stop the engine, does not run inside the engine's
    // own signal.
    connect(m_engine.get(), &Platform::CaptureEngine::configurationChanged, this, &DictationMic::inputChanged,
            Qt::QueuedConnection);
}

void DictationMic::inputChanged()
{
    auto now = m_hw.reader->currentInput();
    if (!m_isWarm || !m_tap) {
        m_device = now;
        return;
    }
    if (m_isOpen) {
        m_log.append(QStringLiteral("mic input changed mid-session to %1; this session keeps the engine it started on")
                         .arg(deviceLine(now)));
        return;
    }
    m_log.append(
        QStringLiteral("mic input changed to %1; cooling so the next press starts on it").arg(deviceLine(now)));
    cool();
    m_device = now;
}

void DictationMic::watchTheSystem()
{
    // warm() comes here after each successful engine start; the flag keeps the sleep signal from
    // being connected twice.
    if (m_watching)
        return;
    m_watching = true;
    if (!m_hw.sleep)
        return;
    connect(
        m_hw.sleep, &Platform::SleepWatch::willSleep, this,
        [this] {
            if (m_isWarm) {
                m_log.append(QStringLiteral("mic cools for sleep"));
                cool();
            }
        },
        Qt::QueuedConnection);
}

void DictationMic::attach(Stream<QByteArray> feed)
{
    // The hardware tap must go first, or two sources would write into one ring. cool() also closes
    // the gate, which ends the current streams.
    if (m_tap)
        cool();
    m_attached.cancel();
    const quint64 generation = ++m_feedGeneration;
    m_feedActive = true;
    m_attached = Velto::start([self = QPointer<DictationMic>(this), generation,
                               feed = std::move(feed)](CancelToken token) mutable -> QCoro::Task<> {
        MicLevel meter;
        for (;;) {
            std::optional<QByteArray> chunk = co_await feed.next(token);
            if (!self)
                co_return;
            if (!chunk)
                break;
            self->m_ring->write(*chunk);
            if (self->m_frames->isOpen()) {
                const auto frames = self->m_frames;
                self->m_ring->drain(chunkBytes, [&](const QByteArray &c) { frames->yield(c); });
            }
            const float rms =
                chunk->size() < 2
                    ? 0.0f
                    : MicLevel::rmsOfInt16(reinterpret_cast<const qint16 *>(chunk->constData()), chunk->size() / 2);
            meter.update(rms);
            self->m_levels->yield(meter.level);
        }
        // A cancelled feed may finish after its successor was attached; its older generation keeps
        // it from clearing the new feed's flags.
        if (self->m_feedGeneration != generation)
            co_return;
        self->m_feedActive = false;
        if (!self->m_tap)
            self->m_isWarm = false;
        self->m_levels->yield(0);
    });
    if (m_isWarm)
        m_levels->yield(0);
}

void DictationMic::detach()
{
    m_attached.cancel();
    m_attached = TaskHandle();
    // Raising the generation makes the cancelled task leave without touching the flags, which are
    // settled here instead.
    ++m_feedGeneration;
    m_feedActive = false;
    if (!m_tap)
        m_isWarm = false;
}

} // namespace Velto

#include "moc_DictationMic.cpp"
