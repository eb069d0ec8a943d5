/*
 * Turns a recording into speaker-labelled turns without holding all of its sound at once.
 * transcribe() gives each file a thread and a Job; the Job reads blocks, resamples each channel to
 * kRate, cuts it into stretches by loudness and feeds these one at a time to that channel's
 * decoder. Reading and decoding pace each other through the queue of cut stretches: pump() pauses
 * while a queue is full, and the end of an utterance sets it going again. Every job leaves through
 * finish(), which sorts and joins the turns and, unless the job was stopped, passes them back to
 * the RecordingTranscriber's thread.
 */
#include "RecordingTranscriber.h"

#include "Hearing.h"

#include "Platform/Audio/AudioConverter.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Speech/SpeechRecognizer.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <vector>

namespace Velto::Standin {

namespace {

constexpr int kFrame = kRate / 100; // 10 ms; one as loud as kSpeechRms holds speech
// A stretch keeps this much quiet before and after its sound.
constexpr size_t kLead = kRate * 3 / 10;
// A pause this long ends a stretch; a long stretch ends at a shorter one,
// and one that runs on is cut: the recogniser hears up to half a minute.
constexpr qint64 kPause = kRate * 7 / 10;
constexpr size_t kLong = size_t(kRate) * 15;
constexpr qint64 kLongPause = kRate / 5;
constexpr size_t kLongest = size_t(kRate) * 25;
// Stretches cut ahead of a busy decoder before reading stops.
constexpr size_t kAhead = 3;
// Source frames read at a time, and reads per turn of the worker's loop.
constexpr int kBlock = 4096;
// A turn reads at most 16 * 4096 = 65536 source frames, about 1.4 s of sound at 48 kHz, then
// returns to the event loop so that waiting events run and the stop flag is read again.
constexpr int kBlocksPerTurn = 16;

} // namespace

// Does its work on the worker thread from start() until its deletion, so its fields need no lock;
// the stop flag, which the owner's thread sets, is atomic.
class RecordingTranscriber::Job : public QObject {
public:
    using Finished = std::function<void(QList<HeardTurn>, QString)>;

    Job(std::shared_ptr<Hearing> hearing, QString path, std::shared_ptr<std::atomic<bool>> stop, Finished finished)
        : m_hearing(std::move(hearing)), m_path(std::move(path)), m_stop(std::move(stop)),
          m_finished(std::move(finished))
    {
    }

    void start()
    {
        try {
            m_reader = Platform::FfmpegAudioFiles().open(m_path);
        } catch (const std::exception &e) {
            finish(QString::fromUtf8(e.what()));
            return;
        }
        // Channels past the second are not transcribed. A mono file can't tell the two sides
        // apart, so all its speech goes under othersLabel.
        const int channels = std::min(m_reader->channels(), 2);
        for (int c = 0; c < channels; ++c) {
            Channel channel;
            channel.speaker = channels == 2 && c == 0 ? QStringLiteral("You") : QLatin1String(othersLabel);
            channel.converter = Platform::AudioConverter::make(m_reader->sampleRate(), kRate,
                                                               Platform::AudioConverter::Output::float32);
            QString why;
            channel.decoder = m_hearing->decoder(Hearing::Use::recording, &why);
            if (!channel.converter || !channel.decoder) {
                finish(channel.converter ? why : QStringLiteral("the recording's sample rate can't be converted"));
                return;
            }
            // The decoder stays at this address when the Channel is moved into the vector. The
            // handlers capture no Channel, as it moves; they find it again by utterance id.
            Platform::SpeechDecoder *decoder = channel.decoder.get();
            connect(decoder, &Platform::SpeechDecoder::result, this,
                    [this](quint64 u, const Platform::SpeechResult &r) { onResult(u, r); });
            connect(decoder, &Platform::SpeechDecoder::ended, this, [this](quint64 u) { onEnded(u); });
            connect(decoder, &Platform::SpeechDecoder::failed, this, [this](quint64, const QString &e) { finish(e); });
            m_channels.push_back(std::move(channel));
        }
        if (m_channels.empty()) {
            finish(QStringLiteral("the recording holds no audio"));
            return;
        }
        // One buffer per channel of the file, not per transcribed one, since read() is given a
        // pointer for each of them.
        m_planes.assign(size_t(m_reader->channels()), std::vector<float>(kBlock));
        pump();
    }

private:
    struct Segment {
        qint64 start = 0; ///< its first sample on the recording's 16 kHz clock
        std::vector<float> samples;
    };
    // Sound moves from `frame` to `current`, to `ahead` and then to the decoder. `lead` collects
    // only while `current` is empty.
    struct Channel {
        QString speaker;
        std::unique_ptr<Platform::AudioConverter> converter;
        std::unique_ptr<Platform::SpeechDecoder> decoder;
        std::vector<float> frame;   ///< a 10 ms frame filling up
        std::vector<float> lead;    ///< quiet kept before the next sound
        std::vector<float> current; ///< the stretch being cut
        qint64 currentStart = 0;
        qint64 quiet = 0; ///< samples of quiet at the end of `current`
        qint64 at = 0;    ///< samples seen
        std::deque<Segment> ahead;
        quint64 busy = 0; ///< the utterance being decoded
        qint64 busyStart = 0;
    };

    bool stopped() const { return m_done || m_stop->load(); }
    // One full queue holds up both channels, because a single read advances them together.
    bool blocked() const
    {
        return std::any_of(m_channels.begin(), m_channels.end(),
                           [](const Channel &c) { return c.ahead.size() >= kAhead; });
    }

    // One turn of reading. It queues the next turn itself unless the file has ended or a queue is
    // full; in the latter case that channel's decoder is busy, and onEnded() resumes the reading.
    void pump()
    {
        m_pumpQueued = false;
        if (stopped()) {
            finish({});
            return;
        }
        for (int i = 0; i < kBlocksPerTurn && !m_eof && !blocked(); ++i) {
            std::vector<float *> planes;
            for (auto &p : m_planes)
                planes.push_back(p.data());
            int n = 0;
            try {
                n = m_reader->read(planes.data(), kBlock);
            } catch (const std::exception &e) {
                finish(QString::fromUtf8(e.what()));
                return;
            }
            // The last frame is usually short of 10 ms. It is skipped when empty, as frame()
            // divides by its size, and close() then queues a stretch that no pause has ended.
            if (n <= 0) {
                m_eof = true;
                for (Channel &c : m_channels) {
                    if (!c.frame.empty())
                        frame(c, c.frame);
                    close(c);
                }
                break;
            }
            for (size_t c = 0; c < m_channels.size(); ++c)
                take(m_channels[c], m_planes[c].data(), n);
        }
        for (Channel &c : m_channels)
            dispatch(c);
        if (!m_eof && !blocked())
            queuePump();
        finishIfDone();
    }

    // Keeps at most one turn waiting, however many callers ask for one.
    void queuePump()
    {
        if (m_pumpQueued)
            return;
        m_pumpQueued = true;
        QTimer::singleShot(0, this, [this] { pump(); });
    }

    void take(Channel &c, const float *source, int n)
    {
        const double rate = m_reader->sampleRate();
        // Room for the resampled block and 256 samples more: 4096 frames at 48 kHz need 1366, so
        // the buffer holds 1622. What doesn't fill a 10 ms frame waits in c.frame for the next
        // block.
        std::vector<float> out(size_t(std::ceil(double(n) * kRate / rate)) + 256);
        const int got = c.converter->convert(source, n, out.data(), int(out.size()));
        for (int i = 0; i < got; ++i) {
            c.frame.push_back(out[size_t(i)]);
            if (c.frame.size() == size_t(kFrame)) {
                frame(c, c.frame);
                c.frame.clear();
            }
        }
    }

    // Sorts one frame into speech or quiet by its root mean square. Quiet before a stretch goes to
    // the rolling lead; once a stretch is open every frame joins it, quiet or not, until a pause
    // or its length closes it.
    void frame(Channel &c, const std::vector<float> &f)
    {
        double sum = 0;
        for (float s : f)
            sum += double(s) * double(s);
        const bool loud = std::sqrt(sum / double(f.size())) >= kSpeechRms;
        const qint64 n = qint64(f.size());
        if (c.current.empty()) {
            if (loud) {
                // `at` still counts only the samples before this frame. Sound at sample 160000 (10
                // s) with a full lead of 4800 starts its stretch at 155200, or 9.7 s.
                c.currentStart = c.at - qint64(c.lead.size());
                c.current = std::move(c.lead);
                c.lead.clear();
                c.current.insert(c.current.end(), f.begin(), f.end());
                c.quiet = 0;
            } else {
                c.lead.insert(c.lead.end(), f.begin(), f.end());
                if (c.lead.size() > kLead)
                    c.lead.erase(c.lead.begin(), c.lead.begin() + qsizetype(c.lead.size() - kLead));
            }
        } else {
            c.current.insert(c.current.end(), f.begin(), f.end());
            c.quiet = loud ? 0 : c.quiet + n;
            // A 0.3 s pause leaves a 10 s stretch open but ends one of 15 s. At 25 s it is cut
            // even in mid-word, and the next loud frame opens a new stretch with no lead.
            if (c.quiet >= kPause || (c.current.size() >= kLong && c.quiet >= kLongPause)
                || c.current.size() >= kLongest)
                close(c);
        }
        c.at += n;
    }

    // After a 0.7 s pause the last 0.4 s is dropped and 0.3 s stays; after a 0.2 s pause nothing
    // is dropped. The dropped quiet doesn't return to the lead, so stretches never overlap.
    void close(Channel &c)
    {
        if (c.current.empty())
            return;
        // Quiet past the lead is of no use to the decode.
        const qint64 extra = std::max<qint64>(0, c.quiet - qint64(kLead));
        c.current.resize(c.current.size() - size_t(extra));
        c.ahead.push_back(Segment{c.currentStart, std::move(c.current)});
        c.current.clear();
        c.quiet = 0;
    }

    // Gives an idle decoder its next stretch. Ids are counted across both channels and start at 1,
    // which leaves 0 to mean idle and lets busyWith() tell the channels apart.
    void dispatch(Channel &c)
    {
        if (c.busy || c.ahead.empty() || stopped())
            return;
        Segment s = std::move(c.ahead.front());
        c.ahead.pop_front();
        c.busy = ++m_utterance;
        c.busyStart = s.start;
        try {
            c.decoder->begin(c.busy, Platform::SpeechShape::stretches);
        } catch (const std::exception &e) {
            finish(QString::fromUtf8(e.what()));
            return;
        }
        c.decoder->feed(QList<float>(s.samples.begin(), s.samples.end()));
        c.decoder->endAudio();
    }

    Channel *busyWith(quint64 u)
    {
        for (Channel &c : m_channels)
            if (c.busy == u)
                return &c;
        return nullptr;
    }

    // Keeps final, non-blank results only. A result that comes after its utterance ended finds no
    // channel and is dropped.
    void onResult(quint64 u, const Platform::SpeechResult &r)
    {
        Channel *c = busyWith(u);
        const QString text = r.text.simplified();
        if (!c || !r.isFinal || text.isEmpty())
            return;
        HeardTurn turn{c->speaker, text, msOf(c->busyStart), msOf(c->busyStart)};
        // Run times count from the start of the stretch: one from 0.3 to 2.1 s in a stretch at
        // 9700 ms gives a turn from 10000 to 11800 ms. Without a timed run the turn starts and
        // ends at the stretch's start.
        for (const Platform::SpeechRun &run : r.runs) {
            if (run.timed && std::isfinite(run.startSeconds) && std::isfinite(run.endSeconds)) {
                turn.startMs += qint64(std::llround(run.startSeconds * 1000));
                turn.endMs += qint64(std::llround(run.endSeconds * 1000));
                break;
            }
        }
        m_turns.append(turn);
    }

    void onEnded(quint64 u)
    {
        Channel *c = busyWith(u);
        if (!c)
            return;
        c->busy = 0;
        if (stopped()) {
            finish({});
            return;
        }
        // Read before dispatch(), which may take a stretch off the full queue. Only that change
        // has to restart the reading; otherwise a turn is already queued or the queue is still
        // full.
        const bool wasBlocked = blocked();
        dispatch(*c);
        if (wasBlocked && !m_eof && !blocked())
            queuePump();
        finishIfDone();
    }

    // The end of the file isn't enough: stretches still queued or being decoded have turns to add.
    void finishIfDone()
    {
        if (!m_eof || m_done)
            return;
        for (const Channel &c : m_channels)
            if (c.busy || !c.ahead.empty())
                return;
        finish({});
    }

    // Only the first call counts, so later signals or a turn still queued change nothing. An error
    // discards the turns already heard.
    void finish(const QString &error)
    {
        if (m_done)
            return;
        m_done = true;
        // The decoders belong to this thread: they go with it.
        for (Channel &c : m_channels)
            c.decoder.reset();
        m_reader.reset();
        // Turns were added as the two decoders finished them, so they may be out of time order.
        std::stable_sort(m_turns.begin(), m_turns.end(),
                         [](const HeardTurn &a, const HeardTurn &b) { return a.startMs < b.startMs; });
        QList<HeardTurn> joined;
        for (const HeardTurn &t : std::as_const(m_turns)) {
            // After a turn ending at 11800 ms, the same speaker's next one joins it at 13000 (gap
            // 1200) but not at 13300 (gap 1500). A turn of the other side in between also keeps
            // them apart.
            if (!joined.isEmpty() && joined.last().speaker == t.speaker
                && t.startMs - joined.last().endMs < joinGapMs) {
                joined.last().text += u' ' + t.text;
                joined.last().endMs = std::max(joined.last().endMs, t.endMs);
            } else {
                joined.append(t);
            }
        }
        if (!m_stop->load())
            m_finished(error.isEmpty() ? joined : QList<HeardTurn>(), error);
        QThread::currentThread()->quit();
    }

    std::shared_ptr<Hearing> m_hearing;
    QString m_path;
    std::shared_ptr<std::atomic<bool>> m_stop;
    Finished m_finished;
    std::unique_ptr<Platform::AudioFileReader> m_reader;
    std::vector<std::vector<float>> m_planes;
    std::vector<Channel> m_channels;
    QList<HeardTurn> m_turns;
    quint64 m_utterance = 0;
    bool m_eof = false;
    bool m_done = false;
    bool m_pumpQueued = false;
};

RecordingTranscriber::RecordingTranscriber(std::shared_ptr<Hearing> hearing, QObject *parent)
    : QObject(parent), m_hearing(std::move(hearing))
{
}

RecordingTranscriber::~RecordingTranscriber()
{
    // Each job ends at its next read or decoded stretch.
    for (const auto &[thread, stop] : std::as_const(m_jobs))
        stop->store(true);
    // All flags are set before the first wait, so the jobs wind down side by side. A result
    // already posted but not delivered is dropped with this object, and its thread, still listed,
    // is freed here.
    for (const auto &[thread, stop] : std::as_const(m_jobs)) {
        thread->wait();
        delete thread;
    }
}

void RecordingTranscriber::transcribe(const QString &path, Done done)
{
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("transcriber"));
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto *job = new Job(m_hearing, path, stop, [this, thread, done](QList<HeardTurn> turns, QString error) {
        // On the worker, which ends right after; this object outlives it.
        QMetaObject::invokeMethod(
            this,
            [this, thread, done, turns, error] {
                // The job leaves the list and its thread is freed before `done` runs, so running()
                // no longer counts it there.
                m_jobs.removeIf([thread](const auto &job) { return job.first == thread; });
                thread->wait();
                delete thread;
                done(turns, error);
            },
            Qt::QueuedConnection);
    });
    job->moveToThread(thread);
    connect(thread, &QThread::started, job, &Job::start);
    // Has the job deleted on the worker as the thread ends, not on the owner's thread.
    connect(thread, &QThread::finished, job, &QObject::deleteLater);
    m_jobs.append({thread, stop});
    thread->start();
}

} // namespace Velto::Standin

#include "moc_RecordingTranscriber.cpp"
