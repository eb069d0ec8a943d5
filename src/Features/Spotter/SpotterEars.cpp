/*
 * Picks between two pairs of live-words streams, the recording's and its own, and merges the
 * current pair into turns and partials. For its own pair, start() asks for the microphone, starts
 * an engine and then a system-audio tap, and both feed one pump whose two outputs go to the pair.
 * Because start() waits between these steps, it checks again before going on that the object still
 * exists and that m_stops has not moved. closeAudio() undoes what was opened.
 */
#include "Features/Spotter/SpotterEars.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Spotter/SpotterPump.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Audio/SystemAudio.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace Velto {

SpotterEars::SpotterEars(CaptureStore *capture, Deps deps, QObject *parent)
    : QObject(parent), m_capture(capture), m_deps(std::move(deps)),
      m_me(new LiveWords(Turn::Who::you, {}, Cloud::TurnProfile::Conversation, this)),
      m_them(new LiveWords(Turn::Who::other, QStringLiteral("Them"), Cloud::TurnProfile::Conversation, this))
{
    applyDeps();
    watch(m_me);
    watch(m_them);
    if (m_capture) {
        watch(m_capture->words());
        watch(m_capture->othersWords());
    }
}

void SpotterEars::applyDeps()
{
    LiveWords::Deps words = m_deps.words;
    // A clock given with the words is kept; only a missing one is filled from m_deps.clock.
    if (!words.clock)
        words.clock = m_deps.clock;
    m_me->setDeps(words);
    m_them->setDeps(words);
    if (m_deps.clock) {
        m_startedAt = m_deps.clock->now();
        m_startedMs = m_deps.clock->continuousMs();
    }
}

bool SpotterEars::setDeps(Deps deps)
{
    // New dependencies under a running or starting session would mix with the old ones, so the
    // call is refused and nothing changes.
    if (m_ownsAudio || m_onRecorder || m_starting)
        return false;
    m_deps = std::move(deps);
    applyDeps();
    return true;
}

bool SpotterEars::canHear() const
{
    if (m_capture && m_capture->active())
        return true;
    // System audio is not required here, since start() goes on with the microphone alone.
    return m_deps.mic && m_deps.words.sockets && m_deps.words.token;
}

SpotterEars::~SpotterEars()
{
    ++m_stops;
    closeAudio();
}

void SpotterEars::watch(LiveWords *words)
{
    if (!words)
        return;
    // Both pairs stay connected, and the handler drops signals from the pair not in use, so a move
    // between pairs needs no reconnecting.
    connect(words, &LiveWords::turnsChanged, this, [this, words] {
        if (words == mine() || words == theirs())
            emit turnsChanged();
    });
    connect(words, &LiveWords::partialChanged, this, [this, words] {
        if (words == mine() || words == theirs())
            emit partialsChanged();
    });
}

LiveWords *SpotterEars::mine() const
{
    // m_capture is a QPointer: if the store is destroyed while ridden on, this falls back to the
    // own stream.
    return m_onRecorder && m_capture ? m_capture->words() : m_me;
}

LiveWords *SpotterEars::theirs() const
{
    return m_onRecorder && m_capture ? m_capture->othersWords() : m_them;
}

QList<Turn> SpotterEars::turns() const
{
    return mergeTurns(mine()->turns(), theirs()->turns(), {});
}

QList<Turn> SpotterEars::partials() const
{
    // A partial sorts after every finished turn.
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    QList<Turn> out;
    if (const QString text = mine()->partial(); !text.isEmpty())
        out << Turn{QStringLiteral("me-partial"), Turn::Who::you, {}, last, text};
    if (const QString text = theirs()->partial(); !text.isEmpty())
        out << Turn{QStringLiteral("them-partial"), Turn::Who::other, QStringLiteral("Them"), last, text};
    return out;
}

void SpotterEars::setOnRecorder(bool on)
{
    if (m_onRecorder == on)
        return;
    // mine() and theirs() follow this flag, so flipping it changes what turns() and partials()
    // read even when no stream has news.
    m_onRecorder = on;
    emit onRecorderChanged();
    emit turnsChanged();
    emit partialsChanged();
}

void SpotterEars::setOwnsAudio(bool on)
{
    if (m_ownsAudio == on)
        return;
    m_ownsAudio = on;
    emit ownsAudioChanged();
}

void SpotterEars::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void SpotterEars::settle()
{
    // Cleared before the signal, because the coroutines it wakes test m_starting again and would
    // otherwise go back to waiting.
    m_starting = false;
    emit startSettled();
}

Platform::CaptureEngine::Tap SpotterEars::micBlock(std::shared_ptr<SpotterPump> pump)
{
    return [pump = std::move(pump)](const Platform::AudioBuffer &buffer) { pump->pushMic(buffer); };
}

SystemTap::Sink SpotterEars::tapSink(std::shared_ptr<SpotterPump> pump)
{
    return [pump = std::move(pump)](std::vector<float> samples, double rate) {
        if (!samples.empty())
            pump->pushThem(std::move(samples), rate);
    };
}

QCoro::Task<std::shared_ptr<SystemTap>> SpotterEars::startTap(std::shared_ptr<SpotterPump> pump)
{
    if (!m_deps.system)
        co_return std::shared_ptr<SystemTap>();
    // Shared with the worker, so the tap outlives its own start even if the ears are destroyed
    // meanwhile. Nothing after the wait touches a member.
    auto tap = std::make_shared<SystemTap>(*m_deps.system);
    // The sound server's answer is awaited off the main thread. (The future
    // is its own statement: GCC 12 destroys captures of a temporary inside
    // co_await twice.)
    QFuture<bool> starting = QtConcurrent::run([tap, sink = tapSink(std::move(pump))] {
        try {
            tap->start(sink);
            return true;
        } catch (const SystemTapError &) {
            tap->stop();
            return false;
        }
    });
    const bool started = co_await starting;
    co_return started ? tap : std::shared_ptr<SystemTap>();
}

void SpotterEars::closeAudio()
{
    // Emptying the member first makes a repeated call skip it. The pump is finished last, after
    // both its sources were told to stop.
    if (auto tap = std::exchange(m_tap, nullptr))
        tap->stop();
    // The engine is kept, stopped, until the next own start makes a fresh one.
    if (m_engine) {
        m_engine->removeTap();
        m_engine->stop();
    }
    if (auto pump = std::exchange(m_pump, nullptr))
        pump->finish();
}

QCoro::Task<> SpotterEars::start()
{
    QPointer<SpotterEars> self(this);
    // A start under way is let finish: if it ends hearing, this one has
    // nothing to do; if a stop ended it, this one begins afresh.
    while (m_starting) {
        co_await qCoro(this, &SpotterEars::startSettled);
        if (!self)
            co_return;
    }
    if (m_ownsAudio || m_onRecorder)
        co_return;
    setError(std::nullopt);
    if (m_capture && m_capture->active()) {
        setOnRecorder(true);
        co_return;
    }

    m_starting = true;
    // A stop is noticed by comparing counts: if 3 is noted here, a stop during a wait makes it 4
    // and this start gives up.
    const quint64 stops = m_stops;
    const auto stopped = [&] { return m_stops != stops; };

    const bool allowed = co_await Platform::microphoneAllowed(m_deps.permission);
    if (!self)
        co_return;
    if (stopped()) {
        settle();
        co_return;
    }
    if (!allowed || !m_deps.mic) {
        // With permission given, only a missing microphone backend leads here, hence the choice of
        // text.
        setError(QString::fromUtf8(allowed ? noInputText : permissionText));
        settle();
        co_return;
    }

    m_engine = m_deps.mic->freshEngine();
    Platform::CaptureEngine *engine = m_engine.get();
    co_await engine->prepare();
    if (!self)
        co_return;
    const Platform::AudioFormat format = engine->outputFormat();
    // The negated comparison also refuses a rate that is not a number. A start ended by a stop
    // leaves no error text.
    if (stopped() || !(format.sampleRate > 0) || format.channels <= 0) {
        if (!stopped())
            setError(QString::fromUtf8(noInputText));
        settle();
        co_return;
    }

    const SpotterPump::Out meOut = SpotterPump::makeStream();
    const SpotterPump::Out themOut = SpotterPump::makeStream();
    m_pump = std::make_shared<SpotterPump>(meOut, themOut);
    engine->removeTap();
    engine->installTap(tapFrames, micBlock(m_pump));
    bool running = true;
    try {
        co_await engine->start();
    } catch (const std::exception &) {
        running = false;
    }
    if (!self)
        co_return;
    if (stopped() || !running) {
        closeAudio();
        if (!stopped())
            setError(QString::fromUtf8(startFailedText));
        settle();
        co_return;
    }

    std::shared_ptr<SystemTap> tap = co_await startTap(m_pump);
    if (!self) {
        // The tap is not in m_tap yet, so the destructor could not stop it.
        if (tap)
            tap->stop();
        co_return;
    }
    if (stopped()) {
        if (tap)
            tap->stop();
        closeAudio();
        settle();
        co_return;
    }
    // Without system audio the ears hear the microphone only, and say nothing.
    if (!tap)
        themOut->finish();
    m_tap = tap;

    m_startedAt = m_deps.clock ? m_deps.clock->now() : QDateTime::currentDateTime();
    m_startedMs = m_deps.clock ? m_deps.clock->continuousMs() : 0;
    // Ownership is set before settle(), so another start woken by the signal finds the audio open
    // and returns. Handlers of either signal may call stop(), so the count is tested once more
    // below.
    setOwnsAudio(true);
    settle();
    if (!self || stopped())
        co_return;

    // Holds copies instead of the object. With m_startedMs at 5000 and the clock now at 7500 it
    // gives 2500; without a clock it gives 0.
    const auto clock = [clock = m_deps.clock, at = m_startedMs]() -> qint64 {
        return clock ? clock->continuousMs() - at : 0;
    };
    co_await m_me->start(Stream<QByteArray>(meOut), clock);
    if (!self || stopped() || !tap)
        co_return;
    co_await m_them->start(Stream<QByteArray>(themOut), clock);
}

QCoro::Task<> SpotterEars::stop()
{
    QPointer<SpotterEars> self(this);
    if (m_onRecorder) {
        setOnRecorder(false);
        co_return;
    }
    // Counted before waiting, since the start under way compares m_stops after its own waits.
    ++m_stops;
    // A start under way ends deaf; once it has, nothing is open.
    while (m_starting) {
        co_await qCoro(this, &SpotterEars::startSettled);
        if (!self)
            co_return;
    }
    if (!m_ownsAudio)
        co_return;
    // Lowered before the waits below, so a second stop() arriving meanwhile returns early.
    setOwnsAudio(false);
    closeAudio();
    co_await m_me->stop();
    if (!self)
        co_return;
    co_await m_them->stop();
}

} // namespace Velto

#include "moc_SpotterEars.cpp"
