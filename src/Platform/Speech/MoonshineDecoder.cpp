#include "Platform/Speech/MoonshineDecoder.h"

#include "Platform/Speech/SherpaOnnxApi.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMetaObject>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace Velto::Platform {

namespace SO = SherpaOnnx;

namespace {

constexpr int kRate = 16000;
constexpr qsizetype kFrame = kRate / 100; // 10 ms
// Below this a 10 ms frame counts as quiet (about -54 dBFS): an utterance
// with no louder frame is not decoded at all, so silence never turns into
// words.
constexpr double kQuietRms = 0.002;
// What a decode hears around the sound: Moonshine finishes its last words
// reliably only with about a second of quiet after them, and wanders in a
// long quiet before them. Quiet beyond these is cut, quiet short of the
// tail is made up with zeros, so the words do not depend on how long the
// key was held after speaking.
constexpr qsizetype kLead = kRate / 2;
constexpr qsizetype kTail = kRate;

// The library's entry points, resolved once per decoder. The library stays
// loaded for the life of the process: onnxruntime does not take unloading
// well, and what matters for memory is the models, which are let go.
struct Api {
    SO::CreateOfflineRecognizerFn createRecognizer = nullptr;
    SO::DestroyOfflineRecognizerFn destroyRecognizer = nullptr;
    SO::CreateOfflineStreamFn createStream = nullptr;
    SO::DestroyOfflineStreamFn destroyStream = nullptr;
    SO::AcceptWaveformOfflineFn acceptWaveform = nullptr;
    SO::DecodeOfflineStreamFn decodeStream = nullptr;
    SO::GetOfflineStreamResultFn streamResult = nullptr;
    SO::DestroyOfflineRecognizerResultFn destroyResult = nullptr;

    bool open(const QString &path, QString *error)
    {
        if (createRecognizer)
            return true;
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            *error = QStringLiteral("on-device speech is unavailable: ") + QString::fromLocal8Bit(dlerror());
            return false;
        }
        bool ok = true;
        auto resolve = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            ok = ok && fn;
        };
        resolve(createRecognizer, "SherpaOnnxCreateOfflineRecognizer");
        resolve(destroyRecognizer, "SherpaOnnxDestroyOfflineRecognizer");
        resolve(createStream, "SherpaOnnxCreateOfflineStream");
        resolve(destroyStream, "SherpaOnnxDestroyOfflineStream");
        resolve(acceptWaveform, "SherpaOnnxAcceptWaveformOffline");
        resolve(decodeStream, "SherpaOnnxDecodeOfflineStream");
        resolve(streamResult, "SherpaOnnxGetOfflineStreamResult");
        resolve(destroyResult, "SherpaOnnxDestroyOfflineRecognizerResult");
        if (!ok) {
            createRecognizer = nullptr;
            *error = QStringLiteral("on-device speech is unavailable: %1 lacks the functions it needs").arg(path);
        }
        return ok;
    }
};

/// Samples [first, last) of the audio that hold sound above the quiet
/// level; empty when there is none.
std::pair<qsizetype, qsizetype> soundSpan(const std::vector<float> &audio, qsizetype n)
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype at = 0; at < n; at += kFrame) {
        const qsizetype end = std::min(at + kFrame, n);
        double sum = 0;
        for (qsizetype i = at; i < end; ++i)
            sum += double(audio[size_t(i)]) * double(audio[size_t(i)]);
        if (std::sqrt(sum / double(end - at)) >= kQuietRms) {
            if (first < 0)
                first = at;
            last = end;
        }
    }
    if (first < 0)
        return {0, 0};
    return {first, last};
}

} // namespace

struct MoonshineDecoder::Core : std::enable_shared_from_this<MoonshineDecoder::Core> {
    explicit Core(Setup s) : setup(std::move(s)) {}

    const Setup setup;

    // Worker thread only.
    Api api;
    const SO::OfflineRecognizer *tiny = nullptr;
    const SO::OfflineRecognizer *final = nullptr; // may be `tiny`
    QObject *context = nullptr;
    quint64 utterance = 0;
    bool inUtterance = false;
    SpeechShape shape = SpeechShape::stretches;
    std::vector<float> audio;
    std::vector<float> input; // what one decode hears
    qsizetype liveAt = 0;
    qsizetype liveGap = liveEverySamples;
    bool livePending = false;
    QString lastLive;

    // Shared.
    std::atomic<quint64> droppedUpTo{0};
    std::atomic<quint64> endedAudio{0}; ///< the utterance whose audio is complete
    std::atomic<bool> loaded{false};
    /// Seconds of decoding per second of audio, as last measured; a
    /// cautious guess until then.
    std::atomic<double> finalRate{0.5};
    std::atomic<double> liveRate{0.25};
    std::mutex receiverLock;
    MoonshineDecoder *receiver = nullptr;

    ~Core() { release(); }

    bool dropped() const { return utterance <= droppedUpTo.load(); }

    void toMain(std::function<void(MoonshineDecoder &)> fn)
    {
        std::lock_guard lock(receiverLock);
        if (!receiver)
            return;
        MoonshineDecoder *target = receiver;
        QMetaObject::invokeMethod(target, [target, fn = std::move(fn)] { fn(*target); }, Qt::QueuedConnection);
    }

    void deliver(SpeechResult result)
    {
        const quint64 u = utterance;
        toMain([u, result = std::move(result)](MoonshineDecoder &d) {
            if (u > d.m_core->droppedUpTo.load())
                emit d.result(u, result);
        });
    }

    void deliverEnd()
    {
        const quint64 u = utterance;
        toMain([u](MoonshineDecoder &d) {
            if (u == d.m_utterance) {
                d.m_open = false;
                d.m_idle.start();
            }
            if (u > d.m_core->droppedUpTo.load())
                emit d.ended(u);
        });
    }

    void fail(const QString &error)
    {
        const quint64 u = utterance;
        toMain([u, error](MoonshineDecoder &d) {
            if (u == d.m_utterance) {
                d.m_open = false;
                d.m_idle.start();
            }
            emit d.failed(u, error);
        });
    }

    const SO::OfflineRecognizer *create(const QString &folder, int threads)
    {
        const QByteArray encoder = QFile::encodeName(folder + QStringLiteral("/encoder_model.onnx"));
        const QByteArray decoder = QFile::encodeName(folder + QStringLiteral("/decoder_model_merged.onnx"));
        const QByteArray tokens = QFile::encodeName(setup.tokensPath);
        SO::OfflineRecognizerConfig config{};
        config.featConfig = {kRate, 80};
        config.modelConfig.moonshine.encoder = encoder.constData();
        config.modelConfig.moonshine.mergedDecoder = decoder.constData();
        config.modelConfig.tokens = tokens.constData();
        config.modelConfig.numThreads = threads;
        config.modelConfig.provider = "cpu";
        config.decodingMethod = "greedy_search";
        // The library reports a model it can't load (no memory, a damaged
        // file) by throwing through its C interface; on this worker thread
        // nothing else would catch it and the process would end.
        try {
            return api.createRecognizer(&config);
        } catch (...) {
            return nullptr;
        }
    }

    bool ensureLoaded(QString *error)
    {
        if (tiny)
            return true;
        if (!api.open(setup.libraryPath, error))
            return false;
        tiny = create(setup.tinyFolder, 1);
        if (tiny && setup.finalFolder != setup.tinyFolder)
            final = create(setup.finalFolder, setup.finalThreads);
        else
            final = tiny;
        if (!tiny || !final) {
            release();
            *error = QStringLiteral("the Moonshine models could not be loaded");
            return false;
        }
        loaded = true;
        return true;
    }

    void release()
    {
        if (final && final != tiny)
            api.destroyRecognizer(final);
        if (tiny)
            api.destroyRecognizer(tiny);
        final = nullptr;
        tiny = nullptr;
        loaded = false;
    }

    /// The text of audio [0, end) by one model, trimmed; empty for silence.
    /// `framed`: around the sound as kLead and kTail say, else as it is.
    QString decode(const SO::OfflineRecognizer *model, qsizetype end, std::atomic<double> &rate, bool framed = true)
    {
        const auto [first, last] = soundSpan(audio, end);
        if (last <= 0)
            return {};
        QElapsedTimer timer;
        timer.start();
        const qsizetype from = framed ? std::max<qsizetype>(0, first - kLead) : 0;
        const qsizetype to = framed ? last + kTail : end;
        input.assign(audio.begin() + from, audio.begin() + std::min(to, end));
        input.resize(size_t(to - from), 0.0f);
        const SO::OfflineStream *stream = api.createStream(model);
        api.acceptWaveform(stream, kRate, input.data(), int32_t(input.size()));
        api.decodeStream(model, stream);
        const SO::OfflineRecognizerResult *r = api.streamResult(stream);
        const QString text = r && r->text ? QString::fromUtf8(r->text).simplified() : QString();
        if (r)
            api.destroyResult(r);
        api.destroyStream(stream);
        const double seconds = double(input.size()) / kRate;
        if (seconds > 0.5)
            rate = double(timer.nsecsElapsed()) / 1e9 / seconds;
        return text;
    }

    double fedSeconds() const { return double(audio.size()) / kRate; }

    void begin(quint64 u, SpeechShape s)
    {
        utterance = u;
        shape = s;
        inUtterance = false;
        audio.clear();
        liveAt = 0;
        liveGap = liveEverySamples;
        lastLive.clear();
        if (dropped())
            return;
        QString error;
        if (!ensureLoaded(&error)) {
            fail(error);
            return;
        }
        inUtterance = true;
    }

    void process(const QList<float> &samples)
    {
        if (!inUtterance || dropped())
            return;
        audio.insert(audio.end(), samples.begin(), samples.end());
        if (livePending || qsizetype(audio.size()) - liveAt < liveGap)
            return;
        // Queued behind the audio already on its way, so the decode sees it.
        livePending = true;
        QMetaObject::invokeMethod(context, [core = shared_from_this()] { core->live(); }, Qt::QueuedConnection);
    }

    void live()
    {
        livePending = false;
        // Once the audio is complete only the final decode matters: a live
        // one still queued would hold up key-up.
        if (!inUtterance || dropped() || endedAudio.load() == utterance)
            return;
        QElapsedTimer timer;
        timer.start();
        liveAt = qsizetype(audio.size());
        const QString text = decode(tiny, liveAt, liveRate);
        // Re-decoding a long utterance costs more each time: wait for at
        // least twice as much new audio as the decode took, so live words
        // never take more than a third of a core.
        liveGap = std::max<qsizetype>(liveEverySamples, qsizetype(2.0 * double(timer.elapsed()) * kRate / 1000.0));
        if (text == lastLive)
            return;
        lastLive = text;
        SpeechResult r;
        r.text = text;
        r.rangeEndSeconds = fedSeconds();
        if (shape == SpeechShape::transcription)
            r.runs = runs(text);
        deliver(r);
    }

    QList<SpeechRun> runs(const QString &text) const
    {
        if (text.isEmpty())
            return {};
        const auto [first, last] = soundSpan(audio, qsizetype(audio.size()));
        return {SpeechRun{text, true, double(first) / kRate, double(last) / kRate}};
    }

    void end()
    {
        if (!inUtterance || dropped())
            return;
        inUtterance = false;
        const qsizetype end = qsizetype(audio.size());
        QString text = decode(final, end, finalRate);
        // Now and then Moonshine ends a sentence before its first word: the
        // audio as it came is asked next, and failing that the live words
        // stand, rather than sound turning into no text.
        if (text.isEmpty() && soundSpan(audio, end).second > 0)
            text = decode(final, end, finalRate, false);
        if (text.isEmpty())
            text = lastLive;
        // A stretch without words gives no result; the whole transcription
        // always ends with a final one.
        if (!text.isEmpty() || shape == SpeechShape::transcription) {
            SpeechResult r;
            r.text = text;
            r.runs = runs(text);
            r.isFinal = true;
            r.rangeEndSeconds = fedSeconds();
            deliver(r);
        }
        audio = {};
        input = {};
        deliverEnd();
    }

    void cancel()
    {
        if (inUtterance && dropped()) {
            inUtterance = false;
            audio = {};
        }
    }
};

MoonshineDecoder::MoonshineDecoder(Setup setup, QObject *parent)
    : SpeechDecoder(parent), m_setup(std::move(setup)), m_core(std::make_shared<Core>(m_setup))
{
    m_core->receiver = this;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("moonshine"));
    m_thread->start();
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_core->context = m_context;
    m_idle.setSingleShot(true);
    m_idle.setInterval(m_setup.idleRelease);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (!m_open)
            post([](Core &core) { core.release(); });
    });
}

MoonshineDecoder::~MoonshineDecoder()
{
    {
        std::lock_guard lock(m_core->receiverLock);
        m_core->receiver = nullptr;
    }
    m_core->droppedUpTo = std::numeric_limits<quint64>::max();
    post([](Core &core) { core.release(); });
    m_thread->quit();
    // The worker ends the step it is in: a model load, or a decode bounded by
    // its utterance's length (queued utterances are dropped above). It is
    // waited for however long that takes on a busy machine: a worker left
    // running inside the speech library crashes the process when it exits,
    // as the library's own data is destroyed under it.
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void MoonshineDecoder::post(std::function<void(Core &)> work)
{
    QMetaObject::invokeMethod(
        m_context, [core = m_core, work = std::move(work)] { work(*core); }, Qt::QueuedConnection);
}

void MoonshineDecoder::setContext(const QStringList &)
{
    // Moonshine has no way to favour words: custom words are not hinted on
    // this computer; the formatter's dictionary pass still applies them.
}

void MoonshineDecoder::begin(quint64 utterance, SpeechShape shape)
{
    m_idle.stop();
    m_utterance = utterance;
    m_open = true;
    post([utterance, shape](Core &core) { core.begin(utterance, shape); });
}

void MoonshineDecoder::feed(const QList<float> &samples)
{
    post([samples](Core &core) { core.process(samples); });
}

void MoonshineDecoder::endAudio()
{
    m_core->endedAudio = m_utterance;
    post([](Core &core) { core.end(); });
}

void MoonshineDecoder::cancel()
{
    if (!m_open)
        return;
    m_core->droppedUpTo = m_utterance;
    m_open = false;
    m_idle.start();
    post([](Core &core) { core.cancel(); });
}

bool MoonshineDecoder::modelsLoaded() const
{
    return m_core->loaded.load();
}

std::chrono::milliseconds MoonshineDecoder::finishAllowance(double audioSeconds) const
{
    using namespace std::chrono_literals;
    // The final decode, behind a live one that may be running, with room for
    // a busy machine; the models may still be loading on a first press.
    const double work = audioSeconds * (m_core->finalRate.load() + m_core->liveRate.load()) * 1.5;
    std::chrono::milliseconds allowance = 400ms + std::chrono::milliseconds(qint64(work * 1000.0));
    if (!m_core->loaded.load())
        allowance += 6s;
    return std::min<std::chrono::milliseconds>(allowance, 30s);
}

} // namespace Velto::Platform

#include "moc_MoonshineDecoder.cpp"
