/*
 * Runs one recording at a time on hardware it does not own. start() readies the microphone, makes
 * a RecordingWriter and taps sound into it, then tries to add the system sound. Sleep goes through
 * hold() and resumeAfterSleep(), a changed input through inputChanged(), and the end through
 * stop() or stopNow(), which cut the inputs before asking the writer to finish. Several calls are
 * coroutines, so after a wait they check the engine pointer and m_generation or m_writer before
 * touching members again.
 */
#include "Features/Capture/RecordingEngine.h"

#include "Backend/APIError.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/SystemTap.h"
#include "Features/Capture/MeetingLog.h"
#include "Platform/Audio/CaptureEngine.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>

namespace Velto {

namespace {
QString wholeHz(double rate)
{
    return QString::number(qint64(rate));
}

QString voiceProcessingLine(const QString &why)
{
    return QStringLiteral("recording: voice processing could not be turned off (%1)").arg(why);
}
} // namespace

RecordingEngine::RecordingEngine(Hardware hardware, QObject *parent) : QObject(parent), m_hw(hardware) {}

// stopNow() ends a recording still running; the loop waits for those whose stop() has already
// taken the writer out of m_writer.
RecordingEngine::~RecordingEngine()
{
    if (m_writer)
        stopNow();
    // A stop still in flight closes its piece and reports against the files,
    // clock and tick sink this engine was given, which may go with it.
    for (const std::weak_ptr<RecordingWriter> &finishing : m_finishing)
        if (auto writer = finishing.lock())
            writer->drain();
}

void RecordingEngine::log(const QString &line) const
{
    if (m_hw.log)
        m_hw.log->write(line);
}

QCoro::Task<RecordingEngine::Started> RecordingEngine::start(QString folder,
                                                             std::function<void(const WriterTick &)> onTick)
{
    QPointer<RecordingEngine> self(this);
    // The number kept here marks this start. stop() and stopNow() raise m_generation too, so if 5
    // is kept here, a stop during a wait makes it 6 and this start gives up.
    const quint64 generation = ++m_generation;
    // A stop (or another start) while this one waited ends it here.
    auto superseded = [&] { return !self || m_generation != generation; };

    Platform::CaptureEngine *mic = m_hw.mic;
    if (mic->voiceProcessingEnabled()) {
        try {
            mic->setVoiceProcessingEnabled(false);
        } catch (const std::exception &e) {
            log(voiceProcessingLine(QString::fromUtf8(e.what())));
        }
    }
    co_await mic->prepare();
    if (superseded())
        throw NoInputError();
    const Platform::AudioFormat format = mic->outputFormat();
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!(format.sampleRate > 0) || format.channels <= 0)
        throw NoInputError();

    auto youState = std::make_shared<StreamState<QByteArray>>(streamChunks);
    auto othersState = std::make_shared<StreamState<QByteArray>>(streamChunks);
    RecordingWriter::Setup setup;
    setup.folder = folder;
    setup.source = format;
    setup.feed = youState;
    setup.othersFeed = othersState;
    setup.onTick = std::move(onTick);
    setup.files = m_hw.files;
    setup.clock = m_hw.clock;
    auto writer = RecordingWriter::make(std::move(setup));

    mic->removeTap();
    mic->installTap(tapFrames, [writer](const Platform::AudioBuffer &b) { writer->push(b); });
    // A microphone that fails and a stop during the wait both end up in this pointer, so one
    // cleanup below serves them.
    std::exception_ptr failed;
    try {
        co_await mic->start();
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed && superseded())
        failed = std::make_exception_ptr(Platform::CaptureError("the recording was stopped while it started"));
    if (failed) {
        if (self) {
            mic->removeTap();
            mic->stop();
        }
        youState->finish();
        othersState->finish();
        std::rethrow_exception(failed);
    }

    QObject::disconnect(m_configObserver);
    m_configObserver = connect(
        mic, &Platform::CaptureEngine::configurationChanged, this, [this] { Velto::spawn(inputChanged()); },
        Qt::QueuedConnection);

    // Set only once the microphone has started. A stop() before this point finds no writer and
    // returns no pieces, and the checks above end this start.
    m_writer = writer;
    std::weak_ptr<RecordingWriter> weak = writer;
    // The weak pointer keeps the sink from holding a finished writer alive; samples that come
    // after it is gone are dropped.
    m_tapSink = [weak](std::vector<float> samples, double rate) {
        if (auto w = weak.lock())
            w->pushOthers(std::move(samples), rate);
    };
    Started started;
    started.sampleRate = format.sampleRate;
    started.you = Stream<QByteArray>(youState);
    started.others = Stream<QByteArray>(othersState);
    const std::optional<QString> tapError = co_await startTap();
    if (!self)
        co_return started;
    // No error text does not prove a running tap: startTap() also returns none when the recording
    // ended while it waited, hence the separate test of m_tap.
    if (tapError) {
        log(QStringLiteral("recording: no system audio (%1)").arg(*tapError));
        started.tapError = tapError;
    } else if (m_tap) {
        log(QStringLiteral("recording: system audio tap at %1 Hz").arg(wholeHz(m_tap->sampleRate())));
    }
    log(QStringLiteral("recording: microphone at %1 Hz, voice processing off").arg(wholeHz(format.sampleRate)));
    started.tapRunning = bool(m_tap);
    co_return started;
}

QCoro::Task<std::optional<QString>> RecordingEngine::startTap()
{
    QPointer<RecordingEngine> self(this);
    const quint64 generation = m_generation;
    // The worker captures the tap and a copy of the sink but not the engine, whose members stay
    // with the main thread.
    auto tap = std::make_shared<SystemTap>(*m_hw.system);
    auto sink = m_tapSink;
    // The server's answer is awaited off the main thread.
    // (The future is its own statement: GCC 12 destroys captures of a
    // temporary inside co_await twice.)
    QFuture<QString> starting = QtConcurrent::run([tap, sink] {
        try {
            tap->start(sink);
            return QString();
        } catch (const SystemTapError &e) {
            return e.text();
        }
    });
    const QString error = co_await starting;
    if (!error.isEmpty())
        co_return error;
    if (!self || m_generation != generation || !m_tapSink) {
        tap->stop(); // the recording ended meanwhile
        co_return std::nullopt;
    }
    m_tap = tap;
    co_return std::nullopt;
}

// Needs a writer: the closure calls it without a test, so both callers make sure m_writer is set
// first.
void RecordingEngine::installMicTap()
{
    m_hw.mic->removeTap();
    auto writer = m_writer;
    m_hw.mic->installTap(tapFrames, [writer](const Platform::AudioBuffer &b) { writer->push(b); });
}

void RecordingEngine::setPaused(bool paused)
{
    if (m_writer)
        m_writer->setPaused(paused);
}

// m_writer, m_tapSink and m_generation are left as they are, which lets resumeAfterSleep() go on
// with the same recording.
void RecordingEngine::hold()
{
    if (m_writer) {
        m_writer->setPaused(true);
        m_writer->closeSegment();
    }
    if (m_tap) {
        m_tap->stop();
        m_tap.reset();
    }
    m_hw.mic->stop();
}

QCoro::Task<bool> RecordingEngine::resumeAfterSleep(qint64 silentMs, bool paused)
{
    if (!m_writer)
        co_return false;
    QPointer<RecordingEngine> self(this);
    const quint64 generation = m_generation;
    auto writer = m_writer;
    co_await m_hw.mic->prepare();
    if (!self || m_generation != generation || m_writer != writer)
        co_return false;
    const Platform::AudioFormat format = m_hw.mic->outputFormat();
    // The rate must match the writer's exactly: a recording at 48000 Hz that wakes to a microphone
    // at 16000 Hz is not resumed.
    if (format.sampleRate != writer->rate() || format.channels <= 0) {
        log(QStringLiteral("recording: woke to a different microphone (%1 Hz), saving what there is")
                .arg(wholeHz(format.sampleRate)));
        co_return false;
    }
    writer->insertSilence(silentMs);
    installMicTap();
    try {
        co_await m_hw.mic->start();
    } catch (const std::exception &e) {
        if (self)
            log(QStringLiteral("recording: the microphone did not come back after sleep (%1)")
                    .arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    if (!self || m_generation != generation)
        co_return false;
    // hold() paused the writer itself, so a pause from before the sleep survives only if the
    // caller passes it in.
    if (!paused)
        writer->setPaused(false);
    if (m_tapSink) {
        const std::optional<QString> error = co_await startTap();
        if (!self)
            co_return false;
        if (error)
            log(QStringLiteral("recording: no system audio after sleep (%1)").arg(*error));
    }
    log(QStringLiteral("recording: awake, carried on after %1 s").arg(silentMs / 1000));
    co_return true;
}

QCoro::Task<> RecordingEngine::inputChanged()
{
    if (!m_writer)
        co_return;
    QPointer<RecordingEngine> self(this);
    // Holding the writer also makes the comparison after the wait reliable: a later recording's
    // writer cannot get the same address.
    auto writer = m_writer;
    co_await m_hw.mic->prepare();
    if (!self || m_writer != writer)
        co_return;
    const Platform::AudioFormat format = m_hw.mic->outputFormat();
    // At the same rate the piece is closed and the same writer goes on. A different channel count
    // is accepted if there is at least one.
    if (format.sampleRate == writer->rate() && format.channels >= 1) {
        writer->closeSegment();
        installMicTap();
        if (!m_hw.mic->isRunning()) {
            std::exception_ptr failed;
            try {
                co_await m_hw.mic->start();
            } catch (...) {
                failed = std::current_exception();
            }
            if (!self || m_writer != writer)
                co_return;
            if (failed) {
                log(QStringLiteral("recording: the microphone did not come back (%1)")
                        .arg(sentence(failed, QStringLiteral("unknown error"))));
                if (onInputChanged)
                    onInputChanged(false);
                co_return;
            }
        }
        log(QStringLiteral("recording: the input changed and the recording carried on"));
        if (onInputChanged)
            onInputChanged(true);
        co_return;
    }
    log(QStringLiteral("recording: the input changed to %1 Hz, which cannot go in this file")
            .arg(wholeHz(format.sampleRate)));
    if (onInputChanged)
        onInputChanged(false);
}

// Raising m_generation makes a start(), startTap() or resumeAfterSleep() that is now waiting give
// up when it continues.
void RecordingEngine::stopInputs()
{
    ++m_generation;
    QObject::disconnect(m_configObserver);
    m_tapSink = nullptr;
    if (m_tap) {
        m_tap->stop();
        m_tap.reset();
    }
    m_hw.mic->removeTap();
    m_hw.mic->stop();
}

// The exchange below empties m_writer before the wait, so recording() turns false at once and a
// second stop() returns an empty list.
QCoro::Task<QStringList> RecordingEngine::stop()
{
    stopInputs();
    auto writer = std::exchange(m_writer, nullptr);
    if (!writer)
        co_return QStringList();
    std::erase_if(m_finishing, [](const std::weak_ptr<RecordingWriter> &w) { return w.expired(); });
    m_finishing.push_back(writer);
    // The local pointer keeps the writer alive until the finish is done, since m_finishing holds
    // it only weakly.
    co_return co_await writer->finish();
}

QStringList RecordingEngine::stopNow()
{
    stopInputs();
    auto writer = std::exchange(m_writer, nullptr);
    if (!writer)
        return {};
    return writer->finishBlocking();
}

} // namespace Velto

#include "moc_RecordingEngine.cpp"
