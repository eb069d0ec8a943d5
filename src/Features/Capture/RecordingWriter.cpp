/*
 * Turns microphone buffers and system-audio blocks into two-channel pieces, level ticks and two
 * live streams. The public calls copy their input and queue it, so one serial queue works on the
 * file, the buffer and the counters without locks. System blocks are brought to the microphone's
 * rate and collect in m_ring; each microphone buffer then draws an equal number of frames from it,
 * which makes the microphone the clock of the recording. Once finishNow has set m_finished, no
 * more audio or silence is accepted.
 */
#include "Features/Capture/RecordingWriter.h"

#include "Platform/Audio/AudioConverter.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QPromise>

#include <cmath>

namespace Velto {

namespace {

float rms(const float *s, int n)
{
    if (n <= 0)
        return 0;
    // Summed in double to keep precision over long buffers; samples 0.5 and -0.5 give sqrt(0.5 /
    // 2) = 0.5.
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return float(std::sqrt(sum / n));
}

} // namespace

std::shared_ptr<RecordingWriter> RecordingWriter::make(Setup setup)
{
    // The negated comparison also refuses a rate that is NaN.
    if (!(setup.source.sampleRate > 0) || setup.source.channels <= 0)
        throw NoInputError();
    // The private constructor rules out make_shared. A shared owner must exist before any work is
    // queued, since enqueue and finish take their pointers from it.
    std::shared_ptr<RecordingWriter> writer(new RecordingWriter(std::move(setup)));
    if (!QDir().mkpath(writer->m_setup.folder))
        throw std::runtime_error("The recording's folder could not be made.");
    return writer;
}

RecordingWriter::RecordingWriter(Setup setup)
    : m_setup(std::move(setup)), m_rate(m_setup.source.sampleRate),
      m_queue(std::make_unique<SerialQueue>("velto.recording")), m_youFeed(m_rate, m_setup.feed),
      m_othersFeed(m_rate, m_setup.othersFeed)
{
}

// The reset stops the queue before the other fields go; in the default order m_queue would outlast
// every field declared after it.
RecordingWriter::~RecordingWriter()
{
    // Work still queued holds the writer weakly and is dropped with the
    // queue; the open piece (if finish never ran) closes here.
    m_queue.reset();
}

template <typename Fn>
void RecordingWriter::enqueue(Fn fn)
{
    // The locked pointer keeps the writer alive for the length of one item. If it turns out to be
    // the last owner, the destructor runs on the queue's own thread, which SerialQueue allows.
    m_queue->async([weak = weak_from_this(), fn = std::move(fn)]() mutable {
        if (auto self = weak.lock())
            fn(*self);
    });
}

// ---- the capture threads ----------------------------------------------------

void RecordingWriter::push(const Platform::AudioBuffer &buffer)
{
    if (buffer.frames <= 0 || !buffer.data || buffer.format.channels <= 0)
        return;
    // The engine reuses its buffers: copy channel 0 now.
    std::vector<float> mic(static_cast<size_t>(buffer.frames));
    const int channels = buffer.format.channels;
    if (buffer.format.type == Platform::SampleType::Float32) {
        const auto *s = static_cast<const float *>(buffer.data);
        // Samples are interleaved: with two channels, frame 3 of channel 0 is s[6].
        for (int i = 0; i < buffer.frames; ++i)
            mic[size_t(i)] = s[i * channels];
    } else {
        // Whatever is not Float32 is read as 16-bit; -32768 becomes -1 and 16384 becomes 0.5.
        const auto *s = static_cast<const qint16 *>(buffer.data);
        for (int i = 0; i < buffer.frames; ++i)
            mic[size_t(i)] = float(s[i * channels]) / 32768.0f;
    }
    enqueue([mic = std::move(mic)](RecordingWriter &w) { w.process(mic); });
}

void RecordingWriter::pushOthers(std::vector<float> samples, double rate)
{
    if (samples.empty() || !(rate > 0))
        return;
    // Looks for the first nonzero sample on the caller's thread; once the flag is on, later blocks
    // skip the scan.
    if (!m_heard.on())
        for (float s : samples)
            if (s != 0) {
                m_heard.set(true);
                break;
            }
    enqueue([samples = std::move(samples), rate](RecordingWriter &w) { w.receiveOthers(samples, rate); });
}

void RecordingWriter::setPaused(bool paused)
{
    enqueue([paused](RecordingWriter &w) { w.pause(paused); });
}

void RecordingWriter::insertSilence(qint64 ms)
{
    if (ms < 1)
        return;
    enqueue([ms](RecordingWriter &w) { w.silence(ms); });
}

void RecordingWriter::closeSegment()
{
    enqueue([](RecordingWriter &w) { w.m_file.reset(); });
}

QCoro::Task<QStringList> RecordingWriter::finish()
{
    // Shared because the queue takes a std::function, which must be copyable, and QPromise can
    // only be moved.
    auto promise = std::make_shared<QPromise<QStringList>>();
    QFuture<QStringList> future = promise->future();
    promise->start();
    // The finish holds the writer, so the pieces are closed even when the
    // caller lets go of it meanwhile.
    m_queue->async([self = shared_from_this(), promise] {
        promise->addResult(self->finishNow());
        promise->finish();
    });
    co_return co_await future;
}

QStringList RecordingWriter::finishBlocking()
{
    QStringList pieces;
    m_queue->sync([&] { pieces = finishNow(); });
    return pieces;
}

void RecordingWriter::drain()
{
    m_queue->sync([] {});
}

// ---- the writer's queue -----------------------------------------------------

void RecordingWriter::process(const std::vector<float> &mic)
{
    if (m_paused || m_finished)
        return;
    const int n = int(mic.size());
    if (n == 0)
        return;
    // Drawn even when no piece can be opened, so that system audio does not pile up meanwhile.
    const std::vector<float> others = takeOthers(n);

    // Checked once per buffer, so a piece ends on a buffer boundary: at 48000 Hz, the first one at
    // or past 1440000 frames.
    if (!m_file || m_segmentFrames >= qint64(m_rate * pieceSeconds))
        openSegment();
    if (m_file)
        writeFrames(mic.data(), others.data(), n);

    // Levels, ticks and live words go on when no piece could be written.
    const float you = rms(mic.data(), n);
    const float theirs = rms(others.data(), n);
    if (theirs > heardLevel)
        m_othersHeardFrames += n;
    const qint64 now = m_setup.clock->continuousMs();
    // At most one tick per 100 ms. The very low starting value lets the first buffer tick and
    // still leaves the subtraction room.
    if (now - m_lastTickMs >= 100) {
        m_lastTickMs = now;
        tick(you, theirs);
    }
    m_youFeed.push(mic.data(), n);
    m_othersFeed.push(others.data(), n);
}

void RecordingWriter::receiveOthers(const std::vector<float> &block, double rate)
{
    if (m_paused || m_finished)
        return;
    if (std::abs(rate - m_rate) < 1) {
        m_ring.insert(m_ring.end(), block.begin(), block.end());
        return;
    }
    // A change of rate needs a new converter. If none can be made, this block is dropped and the
    // next one tries again.
    if (!m_othersConverter || std::abs(m_othersRate - rate) >= 1) {
        m_othersConverter = Platform::AudioConverter::make(rate, m_rate, Platform::AudioConverter::Output::float32);
        if (!m_othersConverter)
            return;
        m_othersRate = rate;
    }
    const int count = int(block.size());
    // Room for the exact ratio and 64 frames more: 441 frames at 44100 Hz become 480 at 48000 Hz,
    // so the capacity is 544.
    const int capacity = int(m_rate * count / rate) + 64;
    std::vector<float> out(static_cast<size_t>(capacity));
    const int produced = m_othersConverter->convert(block.data(), count, out.data(), capacity);
    if (produced <= 0)
        return;
    m_ring.insert(m_ring.end(), out.begin(), out.begin() + produced);
}

// Gives exactly n samples, silent where the buffer runs short, and holds about 120 ms back against
// uneven arrival. With n = 480 at 48000 Hz, output starts once 6240 samples wait (480 + 5760).
// Above 8640 waiting, each call skips 4 samples; above 29760 it jumps to the newest 5760.
std::vector<float> RecordingWriter::takeOthers(int n)
{
    std::vector<float> result(size_t(n), 0.0f);
    const qsizetype pre = qsizetype(m_rate * 0.12);
    const qsizetype high = qsizetype(m_rate * 0.5);
    const qsizetype low = qsizetype(m_rate * 0.06);
    const qsizetype available = qsizetype(m_ring.size()) - m_ringRead;

    if (m_priming && available < n + pre)
        return result;
    m_priming = false;

    qsizetype take = 0;
    if (available > pre + high) {
        // Too far behind: keep only the newest 120 ms.
        m_ringRead = qsizetype(m_ring.size()) - pre;
        take = pre;
    } else if (available > pre + low) {
        // A little behind: skip 1 % of the buffer to catch up.
        m_ringRead += n < 100 ? 1 : n / 100;
        take = qsizetype(m_ring.size()) - m_ringRead;
    } else {
        take = available;
    }

    const qsizetype copied = std::max<qsizetype>(0, std::min<qsizetype>(take, n));
    std::copy_n(m_ring.begin() + m_ringRead, copied, result.begin());
    m_ringRead += copied;
    // Running dry starts the priming again, so one longer silence rebuilds the reserve instead of
    // many short dropouts.
    if (copied < n || take < 0)
        m_priming = true;

    // Erasing from the front moves everything behind it, so it waits until more than a second has
    // been read.
    if (m_ringRead > qsizetype(m_rate)) {
        m_ring.erase(m_ring.begin(), m_ring.begin() + m_ringRead);
        m_ringRead = 0;
    }
    return result;
}

void RecordingWriter::openSegment()
{
    const QString name = QStringLiteral("seg-%1.m4a").arg(m_segments.size() + 1, 4, 10, QLatin1Char('0'));
    const QString path = QDir(m_setup.folder).filePath(name);
    m_file.reset();
    try {
        Platform::AudioFiles::Spec spec;
        spec.sampleRate = m_rate;
        spec.channels = 2;
        spec.bitRate = 128000;
        spec.fragmented = true;
        m_file = m_setup.files->create(path, spec);
    } catch (const Platform::AudioFileError &) {
        // Tried again, under the same number, with the next buffer.
        return;
    }
    // Listed only once the file exists, so a failed attempt leaves no entry and no gap in the
    // numbers.
    m_segments.append(path);
    m_segmentFrames = 0;
}

bool RecordingWriter::writeFrames(const float *ch0, const float *ch1, int n)
{
    const float *planes[2] = {ch0, ch1};
    // After a failed write the piece is closed and its frames are not counted; the next buffer
    // finds no file and opens the next number.
    if (!m_file->write(planes, n)) {
        m_file.reset();
        return false;
    }
    m_segmentFrames += n;
    m_totalFrames += n;
    return true;
}

void RecordingWriter::silence(qint64 ms)
{
    if (m_finished)
        return;
    // For example, 1500 ms at 48000 Hz is 72000 frames: eight blocks of 8192 and one of 6464. They
    // all go into the open piece, even past 30 seconds; the next microphone buffer then starts a
    // new one.
    const qint64 frames = qint64(double(ms) / 1000.0 * m_rate);
    if (frames <= 0 || frames > qint64(m_rate * 600))
        return;
    const bool wasPaused = m_paused;
    m_paused = false;
    const std::vector<float> zeros(silenceBlockFrames, 0.0f);
    bool complete = true;
    for (qint64 left = frames; left > 0;) {
        const int block = int(std::min<qint64>(left, silenceBlockFrames));
        if (!m_file)
            openSegment();
        if (!m_file || !writeFrames(zeros.data(), zeros.data(), block)) {
            complete = false;
            break;
        }
        left -= block;
    }
    if (complete)
        tick(0, 0);
    m_paused = wasPaused;
}

void RecordingWriter::pause(bool paused)
{
    m_paused = paused;
    if (!paused)
        return;
    // System samples from before the pause must not be paired with microphone audio after it, so
    // the buffer empties and priming starts over.
    m_ring.clear();
    m_ringRead = 0;
    m_priming = true;
    m_youFeed.reset();
    m_othersFeed.reset();
}

void RecordingWriter::tick(float you, float others)
{
    if (!m_setup.onTick)
        return;
    WriterTick t;
    t.ms = qint64(double(m_totalFrames) * 1000.0 / m_rate);
    t.you = you;
    t.others = others;
    t.othersHeardMs = qint64(double(m_othersHeardFrames) * 1000.0 / m_rate);
    t.othersEverHeard = m_heard.on();
    m_setup.onTick(t);
}

QStringList RecordingWriter::finishNow()
{
    // A second finish gives the same list without ending the streams or ticking again.
    if (!m_finished) {
        m_finished = true;
        m_file.reset();
        m_youFeed.finish();
        m_othersFeed.finish();
        tick(0, 0);
    }
    return m_segments;
}

} // namespace Velto
