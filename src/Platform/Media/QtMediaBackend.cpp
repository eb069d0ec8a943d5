#include "Platform/Media/QtMediaBackend.h"

#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>

#include <utility>

namespace Velto {

QtMediaBackend::QtMediaBackend(QObject *parent)
    : MediaBackend(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    m_ticks.setInterval(250);
    connect(&m_ticks, &QTimer::timeout, this, &MediaBackend::tick);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtMediaBackend::onStatus);
    connect(m_player, &QMediaPlayer::durationChanged, this, &QtMediaBackend::startWhenReady);
    connect(m_player, &QMediaPlayer::seekableChanged, this, &QtMediaBackend::startWhenReady);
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
        m_wantPlay = false;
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
    case QMediaPlayer::EndOfMedia: return true;
    default: return false;
    }
}

bool QtMediaBackend::moving() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void QtMediaBackend::onStatus()
{
    const auto status = m_player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia && !m_failed) {
        m_failed = true;
        m_wantPlay = false;
        m_ticks.stop();
        const QString text = m_player->errorString();
        emit failed(text.isEmpty() ? QStringLiteral("The recording could not be played.") : text);
        return;
    }
    if (status == QMediaPlayer::EndOfMedia) {
        m_atEnd = true;
        m_wantPlay = false;
        m_pendingSeek.reset();
        m_ticks.stop();
        emit tick();
        return;
    }
    startWhenReady();
    emit tick();
}

bool QtMediaBackend::ready() const
{
    return loaded() && knownDurationMs() && m_player->isSeekable();
}

void QtMediaBackend::startWhenReady()
{
    // Nothing reaches the pipeline before it has loaded, knows its length
    // and has found it can seek (a seek before that is dropped): a play
    // asked earlier starts here, at the position asked meanwhile.
    if (!ready())
        return;
    if (m_wantPlay && !moving())
        start();
    else if (m_pendingSeek && moving())
        seekExact(*std::exchange(m_pendingSeek, std::nullopt));
}

void QtMediaBackend::start()
{
    // A stopped player (at the end) drops a seek and a speed: pause first.
    // The speed goes first, while the pipeline rests; the seek then waits
    // for it to settle and carries that speed.
    const bool newRate = m_player->playbackRate() != m_rate;
    if ((newRate || m_pendingSeek) && m_player->playbackState() == QMediaPlayer::StoppedState)
        m_player->pause();
    if (newRate)
        m_player->setPlaybackRate(m_rate);
    if (m_pendingSeek) {
        const qint64 ms = *m_pendingSeek;
        m_pendingSeek.reset();
        m_player->setPosition(ms);
    }
    m_player->play();
}

void QtMediaBackend::load(const QUrl &url)
{
    m_pendingSeek.reset();
    m_wantPlay = false;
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
    m_rate = rate;
    m_wantPlay = true;
    if (!ready())
        return;
    if (moving()) {
        m_player->setPlaybackRate(rate);
        return;
    }
    if (m_atEnd) {
        // Going on from the held end starts the recording again.
        m_atEnd = false;
        if (!m_pendingSeek)
            m_pendingSeek = 0;
    }
    start();
}

float QtMediaBackend::rate() const
{
    return m_wantPlay && !m_failed ? m_rate : 0.0f;
}

void QtMediaBackend::pause()
{
    m_wantPlay = false;
    if (moving())
        m_player->pause();
}

void QtMediaBackend::seekExact(qint64 ms)
{
    m_atEnd = false;
    // Kept while paused or loading; applied when it goes on.
    if (!moving() || !ready()) {
        m_pendingSeek = ms;
        emit tick();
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

#include "moc_QtMediaBackend.cpp"
