#pragma once

#include "Platform/Media/MediaBackend.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

namespace Velto {

/// The one recording player of the app: one note's recording at a time,
/// from a chosen moment at a chosen speed. Main thread only.
class AudioPlayer : public QObject {
    Q_OBJECT
    /// The id of the note whose recording is loaded; empty when none.
    Q_PROPERTY(QString noteId READ noteId NOTIFY noteIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionMsChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY durationMsChanged)
    Q_PROPERTY(float rate READ rate WRITE setRate NOTIFY rateChanged)
public:
    /// The speed is within 250 ms of the end: going on starts again from 0.
    static constexpr qint64 restartMarginMs = 250;

    explicit AudioPlayer(MediaBackendFactory backends, QObject *parent = nullptr);
    /// Plays through Qt's media backend.
    explicit AudioPlayer(QObject *parent = nullptr);
    ~AudioPlayer() override;

    QString noteId() const { return m_noteId.value_or(QString()); }
    bool holds(const QString &note) const { return m_noteId && *m_noteId == note; }
    QString title() const { return m_title; }
    bool playing() const { return m_playing; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    float rate() const { return m_rate; }

    /// Loads the note's recording unless it is loaded (and has not failed),
    /// seeks to `from` when given, and plays at `rate`. Only https addresses
    /// (plain http to this computer) and files kept in the local folder are
    /// played; any other fails.
    void play(const QString &note, const QString &title, const QUrl &url, std::optional<qint64> from = std::nullopt,
              std::optional<qint64> durationHint = std::nullopt);
    Q_INVOKABLE void seek(qint64 ms);
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void setRate(float rate);
    Q_INVOKABLE void close();

    static bool playableAddress(const QUrl &url);
    /// Where the recordings kept on this computer are: a plain file inside
    /// it plays from its file:// address. None: no file plays.
    void setLocalFolder(const QString &folder) { m_localFolder = folder; }
    bool playableFile(const QUrl &url) const;

signals:
    void noteIdChanged();
    void titleChanged();
    void playingChanged();
    void positionMsChanged();
    void durationMsChanged();
    void rateChanged();
    /// The loaded recording cannot be played; `playing` is already false.
    /// `message` is a sentence for users, never the media stack's reason.
    void playbackFailed(const QString &noteId, const QString &message);

private:
    void tearDown();
    void onTick();
    void onFailed(const QString &message);
    void setPlaying(bool value);
    void setPosition(qint64 ms);
    void setDuration(qint64 ms);

    MediaBackendFactory m_backends;
    std::unique_ptr<MediaBackend> m_backend;
    bool m_failed = false;
    std::optional<QString> m_noteId;
    QString m_title;
    bool m_playing = false;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    float m_rate = 1.0f;
    QString m_localFolder;
};

} // namespace Velto
