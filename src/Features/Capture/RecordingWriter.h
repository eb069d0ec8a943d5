#pragma once

#include "Features/Capture/Feed16k.h"
#include "Features/Capture/Flag.h"
#include "Features/Capture/SerialQueue.h"
#include "Platform/Audio/AudioFiles.h"
#include "Platform/Audio/AudioFormat.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Velto {

namespace Platform {
class AudioConverter;
class Clock;
} // namespace Platform

/// The writer's report to the capture store.
struct WriterTick {
    /// Audio written so far in all pieces, silence included.
    qint64 ms = 0;
    /// Root mean square of the last microphone buffer and of the system
    /// samples paired with it (linear, -1...1 scale).
    float you = 0;
    float others = 0;
    /// Milliseconds of buffers whose system level was above 0.0025.
    qint64 othersHeardMs = 0;
    /// A system sample other than exactly zero has arrived.
    bool othersEverHeard = false;
    bool operator==(const WriterTick &) const = default;
};

/// The microphone is missing or has no usable format.
struct NoInputError : std::runtime_error {
    NoInputError() : std::runtime_error("No microphone is available.") {}
};

/// One recording's writer: pairs the microphone (channel 0) with the system
/// audio (channel 1) sample for sample at the microphone's rate, writes
/// 30-second AAC pieces "seg-NNNN.m4a" into the recording's folder, reports
/// ticks and feeds the two 16 kHz live-words streams.
///
/// Every field but `heard` belongs to the writer's serial queue; the public
/// calls only copy what they are given and queue it. Queued work holds the
/// writer weakly, so work queued after the last owner let go is dropped.
class RecordingWriter : public std::enable_shared_from_this<RecordingWriter> {
public:
    struct Setup {
        QString folder;
        /// The microphone's format; its rate is the rate of everything here.
        Platform::AudioFormat source;
        std::shared_ptr<StreamState<QByteArray>> feed;
        std::shared_ptr<StreamState<QByteArray>> othersFeed;
        /// Called on the writer's queue: hand it on, never wait on another thread.
        std::function<void(const WriterTick &)> onTick;
        Platform::AudioFiles *files = nullptr;
        const Platform::Clock *clock = nullptr;
    };

    static constexpr int pieceSeconds = 30;
    static constexpr int silenceBlockFrames = 8192;
    static constexpr float heardLevel = 0.0025f;

    /// Throws NoInputError for an unusable format, std::runtime_error when
    /// the folder cannot be made.
    static std::shared_ptr<RecordingWriter> make(Setup setup);
    ~RecordingWriter();

    double rate() const { return m_rate; }
    QString folder() const { return m_setup.folder; }

    /// One microphone buffer, on the capture thread: channel 0 is copied and
    /// queued. Empty buffers are ignored.
    void push(const Platform::AudioBuffer &buffer);
    /// One block of mono system samples at `rate`, on the system tap's thread.
    void pushOthers(std::vector<float> samples, double rate);
    void setPaused(bool paused);
    /// Writes `ms` of silence (up to 10 minutes; more inserts nothing), even
    /// while paused.
    void insertSilence(qint64 ms);
    /// The next buffer or block of silence opens a new piece.
    void closeSegment();

    /// Ends the recording after all work queued before: closes the piece,
    /// ends both streams, sends a last tick with levels 0, and gives the
    /// pieces in order. Never blocks the caller.
    QCoro::Task<QStringList> finish();
    /// The same, blocking the caller until the queue ran it. Nothing on the
    /// queue waits for another thread, so this cannot deadlock.
    QStringList finishBlocking();

    /// Returns once everything queued so far has run.
    void drain();

private:
    explicit RecordingWriter(Setup setup);

    template <typename Fn>
    void enqueue(Fn fn);

    void process(const std::vector<float> &mic);
    void receiveOthers(const std::vector<float> &block, double rate);
    std::vector<float> takeOthers(int n);
    void openSegment();
    bool writeFrames(const float *ch0, const float *ch1, int n);
    void silence(qint64 ms);
    void pause(bool paused);
    void tick(float you, float others);
    QStringList finishNow();

    Setup m_setup;
    double m_rate = 0;
    std::unique_ptr<SerialQueue> m_queue;
    Flag m_heard;

    // The queue's own.
    Feed16k m_youFeed;
    Feed16k m_othersFeed;
    std::unique_ptr<Platform::AudioFileWriter> m_file;
    QStringList m_segments;
    qint64 m_segmentFrames = 0;
    qint64 m_totalFrames = 0;
    bool m_paused = false;
    bool m_finished = false;
    qint64 m_lastTickMs = std::numeric_limits<qint64>::min() / 2;
    std::vector<float> m_ring;
    qsizetype m_ringRead = 0;
    bool m_priming = true;
    std::unique_ptr<Platform::AudioConverter> m_othersConverter;
    double m_othersRate = 0;
    qint64 m_othersHeardFrames = 0;
};

} // namespace Velto
