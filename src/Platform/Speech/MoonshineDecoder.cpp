#include "Platform/Speech/MoonshineDecoder.h"

#include "Platform/Speech/SherpaOnnxApi.h"
#include "Platform/Speech/SpeechStretches.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

namespace Velto::Platform {

namespace SO = SherpaOnnx;

namespace {

constexpr int kRate = 16000;
constexpr qsizetype kFrame = kRate / 100; // 10 ms
// Below this a 10 ms frame counts as quiet (about -54 dBFS): a stretch with
// no louder frame is not decoded at all, so silence never turns into words.
constexpr double kQuietRms = 0.002;
// What a decode hears around the sound: Moonshine finishes its last words
// reliably only with about a second of quiet after them, and wanders in a
// long quiet before them. Quiet beyond these is cut, quiet short of the
// tail is made up with zeros, so the words do not depend on how long the
// key was held after speaking.
constexpr qsizetype kLead = kRate / 2;
constexpr qsizetype kTail = kRate;
// The quiet the detector waits for before it calls a pause, and how far
// back from the longest stretch a forced cut looks for the quietest point.
constexpr float kPauseSeconds = 0.25f;
constexpr qsizetype kCutSearch = 6 * kRate;
// The detector keeps the speech it is in; a stretch is cut long before this.
constexpr float kVadBufferSeconds = 60.0f;
// How much audio is listened to at a time, however much is fed at once.
constexpr qsizetype kListenStep = kRate / 10;

// The library's entry points, resolved once per thread that uses them. The
// library stays loaded for the life of the process: onnxruntime does not
// take unloading well, and what matters for memory is the models, which are
// let go.
struct Api {
    SO::CreateOfflineRecognizerFn createRecognizer = nullptr;
    SO::DestroyOfflineRecognizerFn destroyRecognizer = nullptr;
    SO::CreateOfflineStreamFn createStream = nullptr;
    SO::DestroyOfflineStreamFn destroyStream = nullptr;
    SO::AcceptWaveformOfflineFn acceptWaveform = nullptr;
    SO::DecodeOfflineStreamFn decodeStream = nullptr;
    SO::GetOfflineStreamResultFn streamResult = nullptr;
    SO::DestroyOfflineRecognizerResultFn destroyResult = nullptr;
    SO::CreateVoiceActivityDetectorFn createVad = nullptr;
    SO::DestroyVoiceActivityDetectorFn destroyVad = nullptr;
    SO::VadAcceptWaveformFn vadAccept = nullptr;
    SO::VadEmptyFn vadEmpty = nullptr;
    SO::VadFrontFn vadFront = nullptr;
    SO::VadPopFn vadPop = nullptr;
    SO::DestroySpeechSegmentFn destroySegment = nullptr;
    SO::VadResetFn vadReset = nullptr;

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
        resolve(createVad, "SherpaOnnxCreateVoiceActivityDetector");
        resolve(destroyVad, "SherpaOnnxDestroyVoiceActivityDetector");
        resolve(vadAccept, "SherpaOnnxVoiceActivityDetectorAcceptWaveform");
        resolve(vadEmpty, "SherpaOnnxVoiceActivityDetectorEmpty");
        resolve(vadFront, "SherpaOnnxVoiceActivityDetectorFront");
        resolve(vadPop, "SherpaOnnxVoiceActivityDetectorPop");
        resolve(destroySegment, "SherpaOnnxDestroySpeechSegment");
        resolve(vadReset, "SherpaOnnxVoiceActivityDetectorReset");
        if (!ok) {
            createRecognizer = nullptr;
            *error = QStringLiteral("on-device speech is unavailable: %1 lacks the functions it needs").arg(path);
        }
        return ok;
    }
};

// The runtime takes its memory in blocks of many megabytes (model files,
// weights, its arena). By default the C library raises the size it maps
// blocks apart at from 128 KiB to that of each mapped block freed, so that
// after the first model load every later block comes from heaps it keeps
// when they are freed: hundreds of megabytes held for the rest of the
// session after the models are let go. A threshold set by hand stays put,
// and blocks above it go back to the system as they are freed.
void mapBigBlocksApart()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

// What the models' threads freed and the C library holds, back to the
// system.
void giveBackFreedMemory()
{
    malloc_trim(0);
}

// The library stays loaded (see Api), but while no model is loaded its code
// and read-only data need not stay resident: their pages are left to the
// page cache, from which the next dictation reads them again.
void pageOutCode(const QString &libraryFolder)
{
    // Read through stdio: /proc files tell no size, and QFile takes that as empty.
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return;
    const QByteArray folder = QFile::encodeName(libraryFolder) + '/';
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, maps)) {
        // start-end perms offset device inode path: the path is the rest of
        // the line from its first '/', spaces and all.
        const QByteArray line(buffer);
        const QList<QByteArray> fields = line.simplified().split(' ');
        const qsizetype slash = line.indexOf('/');
        if (fields.size() < 6 || slash < 0 || !line.mid(slash).startsWith(folder) || fields[1].contains('w'))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool okStart = false, okEnd = false;
        const quintptr start = range.value(0).toULongLong(&okStart, 16);
        const quintptr end = range.value(1).toULongLong(&okEnd, 16);
        if (okStart && okEnd && end > start)
            madvise(reinterpret_cast<void *>(start), end - start, MADV_PAGEOUT);
    }
    std::fclose(maps);
}

/// Samples [first, last) of the audio that hold sound above the quiet
/// level; empty when there is none.
std::pair<qsizetype, qsizetype> soundSpan(std::span<const float> audio)
{
    const auto n = qsizetype(audio.size());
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

/// A closed stretch on its way to the final decode.
struct Stretch {
    quint64 utterance = 0;
    int index = 0;
    qsizetype start = 0; ///< its first sample on the utterance's clock
    std::vector<float> samples;
    QString live; ///< its last live words, should the final decode hear none
    bool last = false;
};

} // namespace

struct MoonshineDecoder::Core : std::enable_shared_from_this<MoonshineDecoder::Core> {
    explicit Core(Setup s) : setup(std::move(s)) {}

    const Setup setup;
    QObject *context = nullptr;      // the listening thread's
    QObject *finalContext = nullptr; // the finishing thread's

    // Shared.
    std::atomic<quint64> droppedUpTo{0};
    std::atomic<quint64> endedAudio{0}; ///< the utterance whose audio is complete
    std::atomic<quint64> counted{0};    ///< the utterance `undecoded` counts for
    std::atomic<qint64> undecoded{0};   ///< its samples fed and not finally decoded yet
    std::atomic<bool> listenLoaded{false};
    std::atomic<bool> finalLoaded{false};
    /// Seconds of decoding per second of audio, as last measured; a
    /// cautious guess until then.
    std::atomic<double> finalRate{0.5};
    std::atomic<double> liveRate{0.25};
    std::mutex receiverLock;
    MoonshineDecoder *receiver = nullptr;

    // The listening thread's.
    struct Listening {
        Api api;
        const SO::OfflineRecognizer *tiny = nullptr;
        const SO::VoiceActivityDetector *vad = nullptr;
        quint64 utterance = 0;
        bool inUtterance = false;
        std::vector<float> audio; ///< the open stretch's
        qsizetype openStart = 0;  ///< where it starts on the utterance's clock
        qsizetype fed = 0;
        int index = 0;
        qsizetype liveAt = 0;
        qsizetype liveGap = liveEverySamples;
        bool livePending = false;
        QString lastLive;
        std::vector<float> input;
    } listen;

    // The finishing thread's.
    struct Finishing {
        Api api;
        const SO::OfflineRecognizer *model = nullptr;
        quint64 failed = 0; ///< an utterance whose final model would not load
        std::vector<float> input;
    } finish;

    ~Core()
    {
        releaseListening();
        releaseFinishing();
    }

    bool dropped(quint64 u) const { return u <= droppedUpTo.load(); }

    void toMain(std::function<void(MoonshineDecoder &)> fn)
    {
        std::lock_guard lock(receiverLock);
        if (!receiver)
            return;
        MoonshineDecoder *target = receiver;
        QMetaObject::invokeMethod(
            target, [target, fn = std::move(fn)] { fn(*target); }, Qt::QueuedConnection);
    }

    void fail(quint64 u, const QString &error)
    {
        toMain([u, error](MoonshineDecoder &d) { d.onFailed(u, error); });
    }

    const SO::OfflineRecognizer *create(Api &api, const QString &folder, int threads)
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
        // file) by throwing through its C interface; on a worker thread
        // nothing else would catch it and the process would end.
        try {
            return api.createRecognizer(&config);
        } catch (...) {
            return nullptr;
        }
    }

    const SO::VoiceActivityDetector *createVad(Api &api)
    {
        const QByteArray model = QFile::encodeName(setup.vadModel);
        // Room past the fields this build knows, zeroed, should the library
        // read a field added after them.
        struct {
            SO::VadModelConfig config;
            char spare[128];
        } padded{};
        SO::VadModelConfig &config = padded.config;
        config.sileroVad.model = model.constData();
        config.sileroVad.threshold = 0.5f;
        config.sileroVad.minSilenceDuration = kPauseSeconds;
        config.sileroVad.minSpeechDuration = 0.1f;
        config.sileroVad.windowSize = 512;
        config.sileroVad.maxSpeechDuration = kVadBufferSeconds / 2;
        config.sampleRate = kRate;
        config.numThreads = 1;
        config.provider = "cpu";
        try {
            return api.createVad(&config, kVadBufferSeconds);
        } catch (...) {
            return nullptr;
        }
    }

    /// The text of `audio` by one model, trimmed; empty for silence.
    /// `framed`: around the sound as kLead and kTail say, else as it is.
    static QString decode(Api &api, const SO::OfflineRecognizer *model, std::span<const float> audio,
                          std::vector<float> &input, std::atomic<double> &rate, bool framed = true)
    {
        const auto end = qsizetype(audio.size());
        const auto [first, last] = soundSpan(audio);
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

    // ---- The listening thread.

    bool ensureListening(QString *error)
    {
        Listening &l = listen;
        if (l.tiny && l.vad)
            return true;
        if (!l.api.open(setup.libraryPath, error))
            return false;
        mapBigBlocksApart();
        if (!l.tiny)
            l.tiny = create(l.api, setup.tinyFolder, 1);
        if (!l.vad)
            l.vad = createVad(l.api);
        if (!l.tiny || !l.vad) {
            releaseListening();
            *error = QStringLiteral("the Moonshine models could not be loaded");
            return false;
        }
        listenLoaded = true;
        return true;
    }

    void releaseListening()
    {
        Listening &l = listen;
        if (l.tiny)
            l.api.destroyRecognizer(l.tiny);
        if (l.vad)
            l.api.destroyVad(l.vad);
        const bool held = l.tiny || l.vad;
        l.tiny = nullptr;
        l.vad = nullptr;
        listenLoaded = false;
        l.audio = {};
        l.input = {};
        if (held)
            lettingGo();
    }

    void begin(quint64 u)
    {
        Listening &l = listen;
        l.utterance = u;
        l.inUtterance = false;
        l.audio.clear();
        l.openStart = 0;
        l.fed = 0;
        l.index = 0;
        l.liveAt = 0;
        l.liveGap = liveEverySamples;
        l.lastLive.clear();
        if (dropped(u))
            return;
        QString error;
        if (!ensureListening(&error)) {
            fail(u, error);
            return;
        }
        l.api.vadReset(l.vad);
        l.inUtterance = true;
    }

    void process(const QList<float> &samples)
    {
        // Audio handed over in one piece (a whole recording heard again)
        // is listened to as it would have streamed in: the detector's
        // pauses and the longest-stretch cut are found where they fall,
        // not after the end of it all.
        const std::span<const float> all(samples.constData(), size_t(samples.size()));
        for (size_t at = 0; at < all.size(); at += size_t(kListenStep))
            listenTo(all.subspan(at, std::min(all.size() - at, size_t(kListenStep))));
    }

    void listenTo(std::span<const float> samples)
    {
        Listening &l = listen;
        if (!l.inUtterance || dropped(l.utterance))
            return;
        l.audio.insert(l.audio.end(), samples.begin(), samples.end());
        l.fed += qsizetype(samples.size());
        l.api.vadAccept(l.vad, samples.data(), int32_t(samples.size()));
        while (!l.api.vadEmpty(l.vad)) {
            const SO::SpeechSegment *segment = l.api.vadFront(l.vad);
            const qsizetype speechEnd = segment ? qsizetype(segment->start) + segment->n : l.fed;
            if (segment)
                l.api.destroySegment(segment);
            l.api.vadPop(l.vad);
            paused(speechEnd);
        }
        if (l.fed - l.openStart >= longestStretchSamples) {
            // No pause for a long stretch: cut where it is quietest, which
            // is between two words, not in one.
            const qsizetype from = longestStretchSamples - kCutSearch;
            const qsizetype at = Stretches::quietestPoint(l.audio, from, qsizetype(l.audio.size()));
            close(l.openStart + at, false);
        }
        if (l.livePending || l.fed - l.liveAt < l.liveGap)
            return;
        // Queued behind the audio already on its way, so the decode sees it.
        l.livePending = true;
        QMetaObject::invokeMethod(
            context, [core = shared_from_this()] { core->live(); }, Qt::QueuedConnection);
    }

    /// The detector heard a pause after speech that ended at `speechEnd`.
    void paused(qsizetype speechEnd)
    {
        Listening &l = listen;
        // It speaks up a short quiet after the speech ended: the cut goes
        // midway into that quiet, clear of the words on both sides.
        const qsizetype cut = std::clamp(speechEnd + (l.fed - speechEnd) / 2, l.openStart, l.fed);
        if (cut - l.openStart >= shortestStretchSamples)
            close(cut, false);
    }

    /// Closes the open stretch at `cut` (on the utterance's clock) and hands
    /// it to the finishing thread.
    void close(qsizetype cut, bool last)
    {
        Listening &l = listen;
        const qsizetype length = std::clamp<qsizetype>(cut - l.openStart, 0, qsizetype(l.audio.size()));
        Stretch stretch;
        stretch.utterance = l.utterance;
        stretch.index = l.index;
        stretch.start = l.openStart;
        stretch.samples.assign(l.audio.begin(), l.audio.begin() + length);
        stretch.live = l.lastLive;
        stretch.last = last;
        l.audio.erase(l.audio.begin(), l.audio.begin() + length);
        l.openStart += length;
        l.index += 1;
        l.lastLive.clear();
        l.liveAt = std::max(l.liveAt, l.openStart);
        const quint64 u = stretch.utterance;
        const int index = stretch.index;
        toMain([u, index](MoonshineDecoder &d) { d.onClosed(u, index); });
        QMetaObject::invokeMethod(
            finalContext,
            [core = shared_from_this(), stretch = std::move(stretch)]() mutable {
                core->finishStretch(std::move(stretch));
            },
            Qt::QueuedConnection);
    }

    void live()
    {
        Listening &l = listen;
        l.livePending = false;
        // Once the audio is complete only the final decodes matter.
        if (!l.inUtterance || dropped(l.utterance) || endedAudio.load() == l.utterance)
            return;
        QElapsedTimer timer;
        timer.start();
        l.liveAt = l.fed;
        const QString text = decode(l.api, l.tiny, l.audio, l.input, liveRate);
        // Wait for at least twice as much new audio as the decode took, so
        // live words never take more than a third of a core.
        l.liveGap = std::max<qsizetype>(liveEverySamples, qsizetype(2.0 * double(timer.elapsed()) * kRate / 1000.0));
        if (text == l.lastLive)
            return;
        l.lastLive = text;
        const quint64 u = l.utterance;
        const int index = l.index;
        const double heard = double(l.fed) / kRate;
        toMain([u, index, text, heard](MoonshineDecoder &d) { d.onLive(u, index, text, heard); });
    }

    void end()
    {
        Listening &l = listen;
        if (!l.inUtterance || dropped(l.utterance))
            return;
        l.inUtterance = false;
        close(l.fed, true);
        l.audio = {};
        l.input = {};
    }

    void cancel()
    {
        Listening &l = listen;
        if (l.inUtterance && dropped(l.utterance)) {
            l.inUtterance = false;
            l.audio = {};
        }
    }

    // ---- The finishing thread.

    bool ensureFinishing(QString *error)
    {
        Finishing &f = finish;
        if (f.model)
            return true;
        if (!f.api.open(setup.libraryPath, error))
            return false;
        mapBigBlocksApart();
        f.model = create(f.api, setup.finalFolder, setup.finalThreads);
        if (!f.model) {
            *error = QStringLiteral("the Moonshine models could not be loaded");
            return false;
        }
        finalLoaded = true;
        return true;
    }

    void releaseFinishing()
    {
        Finishing &f = finish;
        const bool held = f.model;
        if (f.model)
            f.api.destroyRecognizer(f.model);
        f.model = nullptr;
        finalLoaded = false;
        f.input = {};
        if (held)
            lettingGo();
    }

    /// After either thread let its models go.
    void lettingGo()
    {
        giveBackFreedMemory();
        if (!listenLoaded.load() && !finalLoaded.load())
            // The maps name the library by its real path, links resolved.
            pageOutCode(QFileInfo(setup.libraryPath).canonicalPath());
    }

    void beginFinishing(quint64 u)
    {
        if (dropped(u))
            return;
        QString error;
        if (!ensureFinishing(&error)) {
            finish.failed = u;
            fail(u, error);
        }
    }

    void finishStretch(Stretch stretch)
    {
        Finishing &f = finish;
        const quint64 u = stretch.utterance;
        if (dropped(u) || f.failed == u || !f.model)
            return;
        const std::span<const float> audio(stretch.samples);
        QString text = decode(f.api, f.model, audio, f.input, finalRate);
        // Now and then Moonshine ends a sentence before its first word: the
        // audio as it came is asked next, and failing that the live words
        // stand, rather than sound turning into no text.
        const auto [first, last] = soundSpan(audio);
        if (text.isEmpty() && last > 0)
            text = decode(f.api, f.model, audio, f.input, finalRate, false);
        if (text.isEmpty())
            text = stretch.live;
        if (counted.load() == u)
            undecoded -= qint64(stretch.samples.size());
        SpeechResult r;
        r.text = text;
        r.isFinal = true;
        r.rangeStartSeconds = double(stretch.start) / kRate;
        r.rangeEndSeconds = double(stretch.start + qsizetype(stretch.samples.size())) / kRate;
        if (!text.isEmpty())
            r.runs = {
                SpeechRun{text, true, double(stretch.start + first) / kRate, double(stretch.start + last) / kRate}};
        const int index = stretch.index;
        const bool lastOne = stretch.last;
        toMain([u, index, r, lastOne](MoonshineDecoder &d) { d.onFinal(u, index, r, lastOne); });
        if (lastOne) {
            f.input = {};
            toMain([u](MoonshineDecoder &d) { d.onEnded(u); });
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
    m_finalThread = new QThread;
    m_finalThread->setObjectName(QStringLiteral("moonshine-final"));
    m_finalThread->start();
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_finalContext = new QObject;
    m_finalContext->moveToThread(m_finalThread);
    m_core->context = m_context;
    m_core->finalContext = m_finalContext;
    m_idle.setSingleShot(true);
    m_idle.setInterval(m_setup.idleRelease);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_open || !m_compositions.empty())
            return;
        post([](Core &core) { core.releaseListening(); });
        postFinal([](Core &core) { core.releaseFinishing(); });
    });
}

MoonshineDecoder::~MoonshineDecoder()
{
    {
        std::lock_guard lock(m_core->receiverLock);
        m_core->receiver = nullptr;
    }
    m_core->droppedUpTo = std::numeric_limits<quint64>::max();
    post([](Core &core) { core.releaseListening(); });
    postFinal([](Core &core) { core.releaseFinishing(); });
    m_thread->quit();
    m_finalThread->quit();
    // Each worker ends the step it is in: a model load, or a decode bounded
    // by a stretch's length (queued ones are dropped above). They are
    // waited for however long that takes on a busy machine: a worker left
    // running inside the speech library crashes the process when it exits,
    // as the library's own data is destroyed under it.
    m_thread->wait();
    m_finalThread->wait();
    delete m_context;
    delete m_finalContext;
    delete m_thread;
    delete m_finalThread;
}

void MoonshineDecoder::post(std::function<void(Core &)> work)
{
    QMetaObject::invokeMethod(
        m_context, [core = m_core, work = std::move(work)] { work(*core); }, Qt::QueuedConnection);
}

void MoonshineDecoder::postFinal(std::function<void(Core &)> work)
{
    QMetaObject::invokeMethod(
        m_finalContext, [core = m_core, work = std::move(work)] { work(*core); }, Qt::QueuedConnection);
}

void MoonshineDecoder::setContext(const QStringList &)
{
    // Moonshine has no way to favour words: custom words are not hinted on
    // this computer; the formatter's dictionary pass still applies them.
}

void MoonshineDecoder::begin(quint64 utterance, SpeechShape shape)
{
    m_idle.stop();
    if (m_open && m_core->endedAudio.load() != m_utterance) {
        // The previous utterance was still taking audio: it is dropped. One
        // whose audio ended goes on finishing beside the new one.
        m_core->droppedUpTo = m_utterance;
        m_compositions.erase(m_utterance);
    }
    m_utterance = utterance;
    m_open = true;
    Composition composition;
    composition.shape = shape;
    m_compositions[utterance] = composition;
    m_core->counted = utterance;
    m_core->undecoded = 0;
    post([utterance](Core &core) { core.begin(utterance); });
    postFinal([utterance](Core &core) { core.beginFinishing(utterance); });
}

void MoonshineDecoder::feed(const QList<float> &samples)
{
    if (m_open)
        m_core->undecoded += samples.size();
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
    m_compositions.erase(m_utterance);
    m_open = false;
    m_idle.start();
    post([](Core &core) { core.cancel(); });
}

bool MoonshineDecoder::modelsLoaded() const
{
    return m_core->listenLoaded.load() && m_core->finalLoaded.load();
}

std::chrono::milliseconds MoonshineDecoder::finishAllowance() const
{
    using namespace std::chrono_literals;
    // What is left to decode at the end is the open stretch and any closed
    // one the finishing thread has not reached: never the whole utterance.
    // Twice the measured time, for a busy machine; the models may still be
    // loading on a first press.
    const double seconds = double(std::max<qint64>(0, m_core->undecoded.load())) / kRate;
    const double work = seconds * m_core->finalRate.load() * 2.0;
    std::chrono::milliseconds allowance = 400ms + std::chrono::milliseconds(qint64(work * 1000.0));
    if (!modelsLoaded())
        allowance += 6s;
    return std::min<std::chrono::milliseconds>(allowance, 30s);
}

MoonshineDecoder::Composition *MoonshineDecoder::composing(quint64 utterance)
{
    if (utterance <= m_core->droppedUpTo.load())
        return nullptr;
    const auto it = m_compositions.find(utterance);
    return it == m_compositions.end() ? nullptr : &it->second;
}

void MoonshineDecoder::onLive(quint64 utterance, int index, const QString &text, double heardSeconds)
{
    Composition *c = composing(utterance);
    if (!c)
        return;
    if (c->pieces.size() <= index)
        c->pieces.resize(index + 1);
    c->pieces[index].live = text;
    c->heardSeconds = heardSeconds;
    emitVolatile(utterance, *c);
}

void MoonshineDecoder::onClosed(quint64 utterance, int index)
{
    Composition *c = composing(utterance);
    if (!c)
        return;
    if (c->pieces.size() <= index)
        c->pieces.resize(index + 1);
    c->closed = std::max(c->closed, index + 1);
    emitUnfinished(utterance, *c);
}

void MoonshineDecoder::onFinal(quint64 utterance, int index, const SpeechResult &result, bool last)
{
    Composition *c = composing(utterance);
    if (!c)
        return;
    if (c->pieces.size() <= index)
        c->pieces.resize(index + 1);
    Piece &piece = c->pieces[index];
    piece.final = true;
    piece.text = result.text;
    piece.runs = result.runs;
    c->heardSeconds = std::max(c->heardSeconds, result.rangeEndSeconds);
    if (c->shape == SpeechShape::stretches) {
        if (!result.text.isEmpty()) {
            // A stretch after the first starts a new word: its text
            // carries the space before it, as a streaming recogniser's do.
            SpeechResult stretch = result;
            if (index > 0)
                stretch.text.prepend(QLatin1Char(' '));
            emit this->result(utterance, stretch);
            // The words the final took over are no longer volatile.
            c->lastVolatile.clear();
        }
        emitVolatile(utterance, *c);
    } else if (last) {
        // The whole transcription, once, with a run per stretch.
        SpeechResult whole;
        whole.isFinal = true;
        whole.rangeEndSeconds = c->heardSeconds;
        std::optional<double> endOfLast;
        for (const Piece &p : std::as_const(c->pieces)) {
            if (p.text.isEmpty())
                continue;
            const double pause = endOfLast && !p.runs.isEmpty() ? p.runs.first().startSeconds - *endOfLast : 1.0;
            whole.text = Stretches::join(whole.text, p.text, pause);
            whole.runs += p.runs;
            if (!p.runs.isEmpty())
                endOfLast = p.runs.last().endSeconds;
        }
        emit this->result(utterance, whole);
    } else {
        emitVolatile(utterance, *c);
    }
    emitUnfinished(utterance, *c);
}

void MoonshineDecoder::emitVolatile(quint64 utterance, Composition &c)
{
    SpeechResult r;
    r.rangeEndSeconds = c.heardSeconds;
    std::optional<double> endOfLast;
    // In stretches, words after a final start with the space before them.
    bool spaced = false;
    bool first = true;
    for (qsizetype i = 0; i < c.pieces.size(); ++i) {
        const Piece &p = c.pieces[i];
        if (p.final && c.shape == SpeechShape::stretches)
            continue;
        if (std::exchange(first, false))
            spaced = i > 0 && c.shape == SpeechShape::stretches;
        const QString &words = p.final ? p.text : p.live;
        const double pause = p.final && endOfLast && !p.runs.isEmpty() ? p.runs.first().startSeconds - *endOfLast : 1.0;
        if (!words.trimmed().isEmpty())
            r.text = Stretches::join(r.text, words, pause);
        if (p.final) {
            r.runs += p.runs;
            if (!p.runs.isEmpty())
                endOfLast = p.runs.last().endSeconds;
        }
    }
    if (spaced && !r.text.isEmpty())
        r.text.prepend(QLatin1Char(' '));
    if (r.text == c.lastVolatile)
        return;
    c.lastVolatile = r.text;
    emit result(utterance, r);
}

void MoonshineDecoder::emitUnfinished(quint64 utterance, Composition &c)
{
    int left = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(c.closed, c.pieces.size()); ++i)
        left += c.pieces[i].final ? 0 : 1;
    if (left == c.unfinished)
        return;
    c.unfinished = left;
    emit unfinished(utterance, left);
}

void MoonshineDecoder::onEnded(quint64 utterance)
{
    const bool known = m_compositions.erase(utterance) > 0;
    if (utterance == m_utterance && m_open) {
        m_open = false;
        m_idle.start();
    }
    if (known && utterance > m_core->droppedUpTo.load())
        emit ended(utterance);
}

void MoonshineDecoder::onFailed(quint64 utterance, const QString &error)
{
    // Either thread may fail to load its model: the utterance ends once.
    if (m_compositions.erase(utterance) == 0)
        return;
    if (utterance == m_utterance && m_open) {
        m_open = false;
        m_idle.start();
    }
    emit failed(utterance, error);
}

} // namespace Velto::Platform

#include "moc_MoonshineDecoder.cpp"
