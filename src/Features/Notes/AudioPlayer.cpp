/*
 * Plays one note's recording through a backend made by the given factory, and mirrors the
 * backend's position, length and running state into properties that signal on change. play()
 * reuses or builds the backend, whose ticks and failures come back through onTick() and
 * onFailed(). A failure keeps the note id and position under m_failed, so a later play() of that
 * note can resume there, while close() clears them.
 */
#include "Features/Notes/AudioPlayer.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlayer, "velto.notes.player")

namespace Velto {

AudioPlayer::AudioPlayer(MediaBackendFactory backends, QObject *parent)
    : QObject(parent), m_backends(std::move(backends))
{
}

AudioPlayer::AudioPlayer(QObject *parent) : AudioPlayer(qtMediaBackends(), parent) {}

AudioPlayer::~AudioPlayer()
{
    tearDown();
}

bool AudioPlayer::playableAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    const QString host = url.host();
    return url.scheme() == u"http" && (host == u"127.0.0.1" || host == u"localhost" || host == u"::1");
}

bool AudioPlayer::playableFile(const QUrl &url) const
{
    // A missing file or folder has an empty canonical path and is refused. The separator added to
    // the folder keeps siblings out: with the folder /rec, /rec-old/a.ogg does not pass.
    if (m_localFolder.isEmpty() || !url.isLocalFile())
        return false;
    // Links resolved first: only a plain file that really lies inside.
    const QFileInfo file(url.toLocalFile());
    const QString folder = QFileInfo(m_localFolder).canonicalFilePath();
    const QString path = file.canonicalFilePath();
    return !folder.isEmpty() && file.isFile() && path.startsWith(folder + QDir::separator());
}

void AudioPlayer::play(const QString &note, const QString &title, const QUrl &url, std::optional<qint64> from,
                       std::optional<qint64> durationHint)
{
    // A healthy recording of the same note keeps its backend, so this call only seeks, sets the
    // speed and starts; url, title and durationHint go unused.
    const bool reuse = holds(note) && !m_failed;
    if (!reuse) {
        // A failed recording of the same note is rebuilt from the fresh
        // address, at the asked moment or where it stood.
        const bool rebuild = holds(note);
        if (rebuild && !from)
            from = m_positionMs;
        tearDown();
        if (!rebuild) {
            m_noteId = note;
            emit noteIdChanged();
            if (m_title != title) {
                m_title = title;
                emit titleChanged();
            }
            setDuration(durationHint.value_or(0));
        }
        m_failed = false;
        if (!playableAddress(url) && !playableFile(url)) {
            // The note id stays set and the wanted position is stored, so another play() of this
            // note with a good address counts as a rebuild and starts from that moment.
            m_failed = true;
            if (from)
                setPosition(std::max<qint64>(0, *from));
            setPlaying(false);
            emit playbackFailed(note, QStringLiteral("This recording's address cannot be played."));
            return;
        }
        m_backend = m_backends();
        connect(m_backend.get(), &MediaBackend::tick, this, &AudioPlayer::onTick);
        connect(m_backend.get(), &MediaBackend::failed, this, &AudioPlayer::onFailed);
        m_backend->load(url);
    }
    // The seek comes before setRate(), which starts the backend, so playback is asked to begin at
    // the wanted moment.
    if (from)
        seek(*from);
    if (m_backend)
        m_backend->setRate(m_rate);
    setPlaying(true);
}

void AudioPlayer::seek(qint64 ms)
{
    ms = std::max<qint64>(0, ms);
    setPosition(ms);
    if (m_backend)
        m_backend->seekExact(ms);
}

void AudioPlayer::togglePlay()
{
    if (!m_backend) {
        if (m_failed && m_noteId)
            emit playbackFailed(*m_noteId, QStringLiteral("This recording's address cannot be played."));
        return;
    }
    // A fresh address can come in only through play(), so a failed recording is reported again
    // here, not restarted.
    if (m_failed) {
        setPlaying(false);
        emit playbackFailed(*m_noteId, QStringLiteral("The recording could not be played."));
        return;
    }
    if (m_backend->rate() != 0.0f) {
        m_backend->pause();
        setPlaying(false);
        return;
    }
    // With a length of 60000 ms, going on at 59750 or later starts from 0, while 59749 resumes in
    // place. An unknown length is 0 and skips this.
    if (m_durationMs > 0 && m_positionMs >= m_durationMs - restartMarginMs)
        seek(0);
    m_backend->setRate(m_rate);
    setPlaying(true);
}

void AudioPlayer::setRate(float rate)
{
    if (m_rate != rate) {
        m_rate = rate;
        emit rateChanged();
    }
    // Setting a rate on the backend also starts it, so while paused the new speed is just stored;
    // togglePlay() and play() apply it later.
    if (m_playing && m_backend)
        m_backend->setRate(rate);
}

void AudioPlayer::close()
{
    // The backend goes first, so that no late tick refills the values cleared below. The chosen
    // speed and the local folder survive.
    tearDown();
    m_failed = false;
    if (m_noteId) {
        m_noteId.reset();
        emit noteIdChanged();
    }
    if (!m_title.isEmpty()) {
        m_title.clear();
        emit titleChanged();
    }
    setPosition(0);
    setDuration(0);
    setPlaying(false);
}

void AudioPlayer::tearDown()
{
    if (!m_backend)
        return;
    // No tick of the old recording may reach us once it is dropped.
    disconnect(m_backend.get(), nullptr, this, nullptr);
    m_backend->pause();
    m_backend.reset();
}

void AudioPlayer::onTick()
{
    if (!m_backend || m_failed)
        return;
    setPosition(m_backend->positionMs());
    // The backend's own length replaces the hint given to play() once it is known and above zero.
    if (const auto length = m_backend->knownDurationMs(); length && *length > 0)
        setDuration(*length);
    setPlaying(m_backend->rate() != 0.0f);
}

void AudioPlayer::onFailed(const QString &message)
{
    if (!m_backend || !m_noteId)
        return;
    // The backend stays until the next play() or close(), but m_failed makes onTick() ignore it,
    // which keeps the position where playback broke.
    m_failed = true;
    setPlaying(false);
    // The media stack's reason ("Forbidden", a GStreamer message) goes to the
    // log; users read a sentence of the app's own.
    qCInfo(lcPlayer) << "playback failed:" << message;
    emit playbackFailed(*m_noteId, QStringLiteral("The recording could not be played. Press play to try again."));
}

void AudioPlayer::setPlaying(bool value)
{
    if (m_playing != value) {
        m_playing = value;
        emit playingChanged();
    }
}

void AudioPlayer::setPosition(qint64 ms)
{
    if (m_positionMs != ms) {
        m_positionMs = ms;
        emit positionMsChanged();
    }
}

void AudioPlayer::setDuration(qint64 ms)
{
    if (m_durationMs != ms) {
        m_durationMs = ms;
        emit durationMsChanged();
    }
}

} // namespace Velto

#include "moc_AudioPlayer.cpp"
