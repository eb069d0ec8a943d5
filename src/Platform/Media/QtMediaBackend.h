#pragma once

#include "Platform/Media/MediaBackend.h"

#include <QtCore/QTimer>

class QMediaPlayer;
class QAudioOutput;

namespace Velto {

/// QMediaPlayer over GStreamer. Three things of that backend are smoothed
/// over: a seek asked before the media has loaded is dropped by it (kept
/// here and applied once loaded); its rate reads the chosen speed while
/// paused (read as 0 here); at the end it stops a little short of or past
/// the length (the end is held at the length here).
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
    void onStatus();

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QTimer m_ticks;
    std::optional<qint64> m_pendingSeek;
    bool m_atEnd = false;
    bool m_failed = false;
};

} // namespace Velto
