#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QThread;

namespace Velto::Standin {

class Hearing;

/// One turn of a recording's transcript: a stretch of speech on one channel.
struct HeardTurn {
    QString speaker; ///< "You" (the microphone) or the other side's label
    QString text;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool operator==(const HeardTurn &) const = default;
};

/// Transcribes an uploaded recording (AAC in MPEG-4, the microphone on
/// channel 0 and everything else on channel 1) on a worker thread of its
/// own: each channel is read, cut where its speaker pauses and decoded by
/// a decoder of its own, a few stretches ahead of the decoder at most, so
/// an hour-long recording is never held whole. The main thread only gets
/// the turns.
class RecordingTranscriber : public QObject {
    Q_OBJECT
public:
    /// The other side's speaker label.
    static constexpr const char *othersLabel = "A";

    /// The turns in time order, or an error (the file could not be read,
    /// or the recogniser failed).
    using Done = std::function<void(const QList<HeardTurn> &turns, const QString &error)>;

    explicit RecordingTranscriber(std::shared_ptr<Hearing> hearing, QObject *parent = nullptr);
    /// Stops every transcription under way; their `done` never runs.
    ~RecordingTranscriber() override;

    /// Starts transcribing `path`; `done` runs on this object's thread.
    void transcribe(const QString &path, Done done);
    /// Transcriptions under way.
    int running() const { return int(m_jobs.size()); }

    /// Consecutive turns of one speaker less than this apart read as one.
    static constexpr qint64 joinGapMs = 1500;

private:
    class Job;
    std::shared_ptr<Hearing> m_hearing;
    QList<std::pair<QThread *, std::shared_ptr<std::atomic<bool>>>> m_jobs; ///< and each one's stop
};

} // namespace Velto::Standin
