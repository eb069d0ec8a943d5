/*
 * Runs pocketsphinx on a worker thread and turns its running hypothesis into speech results. The
 * public methods post jobs to that thread, where Core alone touches the library; jobs run in the
 * order posted, so begin, feed and endAudio take effect in call order. Core sends results back as
 * queued calls on the owner's thread. In transcription shape the utterance is one library
 * utterance with one final result; otherwise a pause ends a stretch with a final result and starts
 * the library afresh. Cancelling raises a shared atomic mark that both threads compare utterance
 * numbers with, so work and results already queued are dropped.
 */
#include "Platform/Speech/PocketsphinxDecoder.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QMetaObject>
#include <QtCore/QRegularExpression>

#include <pocketsphinx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace Velto::Platform {

namespace {

// Frames are relative to the start of the library utterance the word was heard in, not to the
// library's running count.
struct Word {
    QString text;
    int firstFrame = 0;
    int lastFrame = 0; // inclusive
};

// "<s>", "</s>", "<sil>" and noise fillers ("[NOISE]", "++UH++") are not
// words; "(2)" marks an alternative pronunciation.
std::optional<QString> spokenWord(const char *raw)
{
    QString word = QString::fromUtf8(raw);
    if (word.isEmpty() || word.startsWith(QLatin1Char('<')) || word.startsWith(QLatin1Char('['))
        || word.startsWith(QLatin1Char('+')))
        return std::nullopt;
    // Anchored at the end, so "read(2)" becomes "read" while brackets elsewhere in a word stay.
    static const QRegularExpression alternative(QStringLiteral("\\(\\d+\\)$"));
    word.remove(alternative);
    if (word.isEmpty())
        return std::nullopt;
    return word;
}

// 160 samples in 0.01 s means 16 kHz audio; dividing the two gives the 16000 samples per second
// used for times below.
constexpr double secondsPerFrame = 0.01;
constexpr qint64 samplesPerFrame = 160;

} // namespace

struct PocketsphinxDecoder::Core {
    // Worker thread only.
    cmd_ln_t *config = nullptr;
    ps_decoder_t *ps = nullptr;
    quint64 utterance = 0;
    bool inUtterance = false;
    SpeechShape shape = SpeechShape::stretches;
    qint64 samplesFed = 0;
    // Where the open stretch began within the utterance; added to word times because the frames
    // restart with each stretch.
    qint64 stretchStart = 0; // samples
    QString lastText;
    bool finalGiven = false; // a later stretch's text starts with a space
    QStringList terms;
    std::vector<int16> pcm;

    // Shared.
    std::atomic<quint64> droppedUpTo{0};
    // Guards receiver, which the owner's destructor clears while the worker may be about to post
    // to it.
    std::mutex receiverLock;
    PocketsphinxDecoder *receiver = nullptr;

    ~Core() { release(); }

    // Can run twice, from the job the decoder's destructor posts and from ~Core, so the pointers
    // are nulled once freed.
    void release()
    {
        if (ps)
            ps_free(ps);
        ps = nullptr;
        if (config)
            cmd_ln_free_r(config);
        config = nullptr;
    }

    // Utterance numbers must grow and start above 0: the mark begins at 0, and cancelling number 5
    // also drops 1 to 4.
    bool dropped() const { return utterance <= droppedUpTo.load(); }

    // Runs `fn` on the receiver's thread, unless the receiver is gone by then.
    void toMain(std::function<void(PocketsphinxDecoder &)> fn)
    {
        std::lock_guard lock(receiverLock);
        if (!receiver)
            return;
        PocketsphinxDecoder *target = receiver;
        // Queued while the lock is held, so the receiver can't be destroyed between the check and
        // the post. Once queued, Qt discards the call if the target is destroyed first.
        QMetaObject::invokeMethod(target, [target, fn = std::move(fn)] { fn(*target); }, Qt::QueuedConnection);
    }

    void deliver(SpeechResult result)
    {
        const quint64 u = utterance;
        toMain([u, result = std::move(result)](PocketsphinxDecoder &d) {
            // Checked again on the owner's thread, since cancel() may have come after the worker
            // queued this. The number is copied because the worker may have moved on to another
            // utterance by then.
            if (u > d.m_core->droppedUpTo.load())
                emit d.result(u, result);
        });
    }

    void deliverEnd()
    {
        const quint64 u = utterance;
        toMain([u](PocketsphinxDecoder &d) {
            // An end that arrives after the next begin() must not mark the newer utterance as
            // idle.
            if (u == d.m_utterance)
                d.m_open = false;
            if (u > d.m_core->droppedUpTo.load())
                emit d.ended(u);
        });
    }

    // The words of the utterance so far, frames counted from its first.
    // The library's frame numbers run on across utterances; the utterance's
    // opening "<s>" marks where this one began.
    QList<Word> words() const
    {
        QList<Word> out;
        std::optional<int> origin;
        for (ps_seg_t *seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
            int first = 0;
            int last = 0;
            ps_seg_frames(seg, &first, &last);
            // Taken from the first segment before fillers are filtered out. With "<s>" at 300 to
            // 310 and a word at 311 to 350, the word gets frames 11 to 50.
            if (!origin)
                origin = first;
            auto word = spokenWord(ps_seg_word(seg));
            if (!word)
                continue;
            // Keeps a word from ending before it starts, should the library report a last frame
            // below the first.
            out.append(Word{*word, first - *origin, std::max(first, last) - *origin});
        }
        return out;
    }

    static QString join(const QList<Word> &words)
    {
        QStringList texts;
        for (const Word &w : words)
            texts.append(w.text);
        return texts.join(QLatin1Char(' '));
    }

    // Gives words their times in the whole utterance. For a stretch starting at sample 32000 the
    // offset is 2 s, and a word on frames 10 to 49 runs from 2.10 to 2.50 s; the last frame is
    // inclusive, hence the added one.
    SpeechResult timed(const QList<Word> &words, bool isFinal, qint64 fromSample) const
    {
        SpeechResult r;
        r.text = join(words);
        r.isFinal = isFinal;
        const double offset = double(fromSample) / (samplesPerFrame / secondsPerFrame);
        for (const Word &w : words)
            r.runs.append(SpeechRun{w.text, true, offset + w.firstFrame * secondsPerFrame,
                                    offset + (w.lastFrame + 1) * secondsPerFrame});
        r.rangeStartSeconds = offset;
        r.rangeEndSeconds = double(samplesFed) / (samplesPerFrame / secondsPerFrame);
        return r;
    }

    void begin(quint64 u, SpeechShape s)
    {
        // The library needs the open utterance ended before another can start.
        if (inUtterance)
            ps_end_utt(ps);
        inUtterance = false;
        utterance = u;
        shape = s;
        samplesFed = 0;
        stretchStart = 0;
        lastText.clear();
        finalGiven = false;
        // Cancelled before the worker got here; inUtterance stays false, so the audio queued
        // behind it is ignored.
        if (dropped())
            return;
        if (ps_start_utt(ps) < 0) {
            toMain([u](PocketsphinxDecoder &d) {
                if (u == d.m_utterance)
                    d.m_open = false;
                emit d.failed(u, QStringLiteral("pocketsphinx could not start an utterance"));
            });
            return;
        }
        inUtterance = true;
    }

    void process(const QList<float> &input)
    {
        if (!inUtterance || dropped() || input.isEmpty())
            return;
        // The decoder reads 16-bit samples: the inverse of x / 32768.
        pcm.resize(size_t(input.size()));
        // 0.5 becomes 16384 and -1.0 becomes -32768, but 1.0 would give 32768, one more than 16
        // bits hold, so it is clamped.
        for (qsizetype i = 0; i < input.size(); ++i)
            pcm[size_t(i)] = int16(std::clamp(std::lround(double(input[i]) * 32768.0), -32768L, 32767L));
        // The two FALSE flags ask for the search to run now and say that this is not the whole
        // utterance.
        ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, FALSE);
        samplesFed += input.size();
        const QList<Word> ws = words();
        const QString text = join(ws);
        if (shape == SpeechShape::transcription) {
            // Sent only when the words change, so silence doesn't repeat the same result.
            if (text != lastText) {
                lastText = text;
                deliver(timed(ws, false, 0));
            }
            return;
        }
        if (text != lastText) {
            lastText = text;
            SpeechResult r;
            // Words that vanish again are reported as empty text, without the leading space.
            r.text = (finalGiven && !text.isEmpty() ? QStringLiteral(" ") : QString()) + text;
            r.rangeStartSeconds = double(stretchStart) / 16000.0;
            r.rangeEndSeconds = double(samplesFed) / 16000.0;
            deliver(r);
        }
        // Quiet is measured from the end of the last word: 32000 samples are 200 frames, and a
        // last word ending on frame 149 leaves 50, just enough to close. Silence before the first
        // word never closes a stretch.
        const qint64 framesInStretch = (samplesFed - stretchStart) / samplesPerFrame;
        if (!ws.isEmpty() && framesInStretch - (ws.last().lastFrame + 1) >= pauseFrames)
            closeStretch(false);
    }

    // Ends the stretch heard so far with its final result; a fresh one
    // starts unless the audio ended.
    void closeStretch(bool atEnd)
    {
        // Ended before the words are read, so they come from the library's finished hypothesis. If
        // none are left, no final result is sent.
        ps_end_utt(ps);
        const QList<Word> ws = words();
        if (!ws.isEmpty()) {
            SpeechResult r = timed(ws, true, stretchStart);
            if (finalGiven)
                r.text.prepend(QLatin1Char(' '));
            finalGiven = true;
            deliver(r);
        }
        lastText.clear();
        // Moved only after timed() has used the old start. lastText is cleared so that a new
        // stretch opening with the same words is still reported.
        stretchStart = samplesFed;
        if (!atEnd && ps_start_utt(ps) < 0)
            inUtterance = false;
    }

    void end()
    {
        if (!inUtterance || dropped())
            return;
        if (shape == SpeechShape::transcription) {
            ps_end_utt(ps);
            deliver(timed(words(), true, 0));
        } else {
            closeStretch(true);
        }
        inUtterance = false;
        // Queued behind the final result, so the owner sees that result before ended.
        deliverEnd();
    }

    void cancel()
    {
        // The owner raises the mark before posting this, so audio queued ahead of it was skipped.
        // No ended follows; the owner has already closed the utterance on its side.
        if (inUtterance && dropped()) {
            ps_end_utt(ps);
            inUtterance = false;
        }
    }

    void setContext(const QStringList &wanted)
    {
        // Without a pronunciation a word can't be added, so only words the
        // dictionary knows stay; they are heard as well as any other.
        terms.clear();
        for (const QString &term : wanted) {
            const QByteArray lower = term.toLower().toUtf8();
            // The lookup returns a string the caller must free. The term is looked up in lower
            // case but kept as it was written.
            if (char *phones = ps_lookup_word(ps, lower.constData())) {
                ckd_free(phones);
                terms.append(term);
            }
        }
    }
};

PocketsphinxDecoder::PocketsphinxDecoder(QString locale)
    : m_locale(std::move(locale)), m_core(std::make_shared<Core>())
{
    m_core->receiver = this;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("pocketsphinx"));
    m_thread->start();
    // Has no parent, because Qt refuses to move an object with one to another thread. Jobs sent to
    // it run on the worker.
    m_context = new QObject;
    m_context->moveToThread(m_thread);
}

PocketsphinxDecoder::~PocketsphinxDecoder()
{
    {
        // Comes first, so the worker queues nothing more for an object being destroyed.
        std::lock_guard lock(m_core->receiverLock);
        m_core->receiver = nullptr;
    }
    // The highest number drops every utterance, so audio still queued is skipped quickly and the
    // wait below stays short.
    m_core->droppedUpTo = std::numeric_limits<quint64>::max();
    post([](Core &core) { core.release(); });
    m_thread->quit();
    // The worker only ever runs a bounded piece of decoding; should it hang
    // anyway, the thread is left behind rather than the caller.
    if (m_thread->wait(QDeadlineTimer(5000))) {
        delete m_context;
        delete m_thread;
    }
}

void PocketsphinxDecoder::post(std::function<void(Core &)> work)
{
    // Each job holds its own reference to Core, which therefore outlives this object while a job
    // is queued or running.
    QMetaObject::invokeMethod(
        m_context, [core = m_core, work = std::move(work)] { work(*core); }, Qt::QueuedConnection);
}

QCoro::Task<std::unique_ptr<SpeechDecoder>> PocketsphinxDecoder::load(QString locale, QString modelDirectory)
{
    std::unique_ptr<PocketsphinxDecoder> decoder(new PocketsphinxDecoder(locale));
    const QByteArray hmm = (modelDirectory + QString::fromUtf8("/en-us/en-us")).toLocal8Bit();
    const QByteArray lm = (modelDirectory + QString::fromUtf8("/en-us/en-us.lm.bin")).toLocal8Bit();
    const QByteArray dict = (modelDirectory + QString::fromUtf8("/en-us/cmudict-en-us.dict")).toLocal8Bit();
    // The byte arrays are captured by value: the job runs later on the worker, and the pointers
    // passed to the library must still be valid then.
    decoder->post([hmm, lm, dict](Core &core) {
        // Silence is kept so that frame numbers stay the audio's own clock.
        core.config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                  dict.constData(), "-logfn", "/dev/null", "-remove_silence", "no", nullptr);
        if (core.config)
            core.ps = ps_init(core.config);
        const bool ok = core.ps != nullptr;
        core.toMain([ok](PocketsphinxDecoder &d) {
            emit d.loaded(ok, ok ? QString() : QStringLiteral("pocketsphinx could not load its model"));
        });
    });
    // Can't miss the signal although the job is already posted: loaded is emitted from a queued
    // call on this thread, which can't run before the coroutine suspends.
    const auto [ok, error] = co_await qCoro(decoder.get(), &PocketsphinxDecoder::loaded);
    // Throwing destroys the decoder, which also stops its thread.
    if (!ok)
        throw SpeechError(error.toStdString());
    co_return std::unique_ptr<SpeechDecoder>(std::move(decoder));
}

void PocketsphinxDecoder::setContext(const QStringList &terms)
{
    post([terms](Core &core) { core.setContext(terms); });
}

void PocketsphinxDecoder::begin(quint64 utterance, SpeechShape shape)
{
    // Set at once rather than on the worker, so isIdle() is already false when this returns.
    m_utterance = utterance;
    m_open = true;
    post([utterance, shape](Core &core) { core.begin(utterance, shape); });
}

void PocketsphinxDecoder::feed(const QList<float> &samples)
{
    post([samples](Core &core) { core.process(samples); });
}

void PocketsphinxDecoder::endAudio()
{
    post([](Core &core) { core.end(); });
}

void PocketsphinxDecoder::cancel()
{
    // Still open between endAudio() and ended, so an utterance that is finishing can be cancelled
    // too.
    if (!m_open)
        return;
    m_core->droppedUpTo = m_utterance;
    m_open = false;
    post([](Core &core) { core.cancel(); });
}

} // namespace Velto::Platform
