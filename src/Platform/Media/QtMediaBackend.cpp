#include "Platform/Media/QtMediaBackend.h"

#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>

namespace Velto {

QtMediaBackend::QtMediaBackend(QObject *parent)
    : MediaBackend(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    m_ticks.setInterval(250);
    connect(&m_ticks, &QTimer::timeout, this, &MediaBackend::tick);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtMediaBackend::onStatus);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState)
            m_ticks.start();
        else
            m_ticks.stop();
        emit tick();
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this] {
        // While moving the timer ticks; a jump while still is told at once.
        if (m_player->playbackState() != QMediaPlayer::PlayingState)
            emit tick();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error == QMediaPlayer::NoError || m_failed)
            return;
        m_failed = true;
        m_ticks.stop();
        emit failed(text.isEmpty() ? QStringLiteral("The recording could not be played.") : text);
    });
}

QtMediaBackend::~QtMediaBackend()
{
    m_ticks.stop();
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
}

bool QtMediaBackend::loaded() const
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
        return true;
    default:
        return false;
    }
}

void QtMediaBackend::onStatus()
{
    const auto status = m_player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia && !m_failed) {
        m_failed = true;
        m_ticks.stop();
        const QString text = m_player->errorString();
        emit failed(text.isEmpty() ? QStringLiteral("The recording could not be played.") : text);
        return;
    }
    if (status == QMediaPlayer::EndOfMedia) {
        m_atEnd = true;
        m_ticks.stop();
        emit tick();
        return;
    }
    if (loaded() && m_pendingSeek) {
        const qint64 ms = *m_pendingSeek;
        m_pendingSeek.reset();
        m_player->setPosition(ms);
    }
    emit tick();
}

void QtMediaBackend::load(const QUrl &url)
{
    m_pendingSeek.reset();
    m_atEnd = false;
    m_failed = false;
    m_player->setSource(url);
}

void QtMediaBackend::setRate(float rate)
{
    if (rate == 0.0f) {
        pause();
        return;
    }
    if (m_failed)
        return;
    m_player->setPlaybackRate(rate);
    if (m_player->playbackState() != QMediaPlayer::PlayingState) {
        if (m_atEnd) {
            // Going on from the held end starts the recording again.
            m_atEnd = false;
            m_player->setPosition(0);
        }
        m_player->play();
    }
}

float QtMediaBackend::rate() const
{
    if (m_failed || m_player->playbackState() != QMediaPlayer::PlayingState)
        return 0.0f;
    return float(m_player->playbackRate());
}

void QtMediaBackend::pause()
{
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
}

void QtMediaBackend::seekExact(qint64 ms)
{
    m_atEnd = false;
    if (!loaded()) {
        m_pendingSeek = ms;
        return;
    }
    m_player->setPosition(ms);
}

qint64 QtMediaBackend::positionMs() const
{
    if (m_pendingSeek)
        return *m_pendingSeek;
    if (m_atEnd) {
        if (const auto length = knownDurationMs())
            return *length;
    }
    return m_player->position();
}

std::optional<qint64> QtMediaBackend::knownDurationMs() const
{
    const qint64 length = m_player->duration();
    if (length > 0)
        return length;
    return std::nullopt;
}

MediaBackendFactory qtMediaBackends()
{
    return [] { return std::make_unique<QtMediaBackend>(); };
}

void preferGStreamerMedia()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

} // namespace Velto
