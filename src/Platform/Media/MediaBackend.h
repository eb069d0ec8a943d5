#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

/// One streamed recording. Main thread only. After load() it stands paused
/// at 0 and learns its length asynchronously.
class MediaBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaBackend() override = default;

    virtual void load(const QUrl &url) = 0;
    /// A non-zero rate plays at that speed.
    virtual void setRate(float rate) = 0;
    /// The speed while moving; 0 while paused, stopped, at the end or failed.
    virtual float rate() const = 0;
    virtual void pause() = 0;
    /// Lands exactly on `ms`, also when asked before the media has loaded.
    virtual void seekExact(qint64 ms) = 0;
    virtual qint64 positionMs() const = 0;
    /// The real length once known.
    virtual std::optional<qint64> knownDurationMs() const = 0;

signals:
    /// Four times a second while moving, and when the position jumps.
    void tick();
    /// The recording cannot be played (unreachable, refused, not audio).
    void failed(const QString &message);
};

using MediaBackendFactory = std::function<std::unique_ptr<MediaBackend>()>;

/// QMediaPlayer with a QAudioOutput to the default sound output.
MediaBackendFactory qtMediaBackends();

/// Picks Qt's GStreamer media backend unless the environment names one:
/// the other backend opens addresses on the GUI thread. Call before the
/// first QMediaPlayer exists.
void preferGStreamerMedia();

} // namespace Velto
