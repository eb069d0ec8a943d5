#pragma once

#include "Platform/Media/MediaBackend.h"

#include <QtCore/QTimer>

class QMediaPlayer;
class QAudioOutput;

namespace Velto {

/// QMediaPlayer over GStreamer. Its pipeline breaks now and then ("Internal
/// data stream error") when a speed change reaches it while a seek is still
/// settling: Qt makes each a flushing seek up to the length it reads, and
/// waits for the pipeline to settle before a seek but not before a speed.
/// And it drops a seek asked before it has found it can seek. So while paused or loading a seek and a
/// speed are only kept; going on applies the speed first (the pipeline at
/// rest), then the position (Qt waits for the pipeline to settle before a
/// seek), then plays. Also smoothed over: its rate reads the chosen speed
/// while paused (read as 0 here); at the end it stops a little short of or
/// past the length (the end is held at the length here).
class QtMediaBackend final : public MediaBackend {
    Q_OBJECT
public:
    explicit QtMediaBackend(QObject *parent = nullptr);
    ~QtMediaBackend() override;

    void load(const QUrl &url) override;
    void setRate(float rate) override;
    float rate() const override;
    void pause() override;
    void seekExact(qint64 ms) override;
    qint64 positionMs() const override;
    std::optional<qint64> knownDurationMs() const override;

private:
    bool loaded() const;
    bool moving() const;
    void onStatus();
    bool ready() const;
    void startWhenReady();
    void start();

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QTimer m_ticks;
    std::optional<qint64> m_pendingSeek;
    /// The chosen speed, kept while paused.
    float m_rate = 1.0f;
    /// Play was asked and neither pause, the end nor a failure came since.
    bool m_wantPlay = false;
    bool m_atEnd = false;
    bool m_failed = false;
};

} // namespace Velto
