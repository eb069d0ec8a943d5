/*
 * Starts recordings in the shared player and derives from that player what a note's scrubber bar
 * shows. Play and scrubber release take one of two paths: a note the player already holds is
 * toggled or sought directly, any other has its address fetched in a task and then starts at the
 * wanted moment. The bar itself stores just the note id, the page's duration and a drag position.
 * Player signals are merged into one changed, on which the view reads everything again.
 */
#include "Features/Notes/NotePlayerBar.h"

#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NotesStore.h"
#include "Models/NoteDetail.h"

#include <QtGui/QKeySequence>

#include <cmath>

namespace Velto {

QString rateLabel(float rate)
{
    if (rate == std::floor(rate))
        return QString::number(qint64(rate)) + u'x';
    // The rate widens to double here, so the text is short only for values binary holds exactly,
    // such as 1.25 and 1.5; 1.1f would show a long tail of digits.
    return QString::number(rate, 'g', QLocale::FloatingPointShortest) + u'x';
}

/// The space key as this desktop writes it.
static QString spaceKey()
{
    return QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText);
}

const QList<float> &playerSpeeds()
{
    static const QList<float> speeds{1.0f, 1.25f, 1.5f, 2.0f};
    return speeds;
}

NotePlayback::NotePlayback(NotesStore &store, AudioPlayer &player, QObject *parent)
    : QObject(parent), m_store(store), m_player(player)
{
    connect(&m_player, &AudioPlayer::playbackFailed, this,
            [this](const QString &, const QString &message) { m_store.setLastErrorText(message); });
}

QString NotePlayback::titleOf(const QString &noteId) const
{
    const auto summary = m_store.summary(noteId);
    const QString title = summary ? summary->displayTitle() : QStringLiteral("Untitled recording");
    const NotePlatform platform = summary ? summary->platform(m_store.origins()) : NotePlatform::mic;
    return title + QStringLiteral(" \u00b7 ") + label(platform);
}

std::optional<qint64> NotePlayback::hintOf(const QString &noteId) const
{
    if (const auto summary = m_store.summary(noteId); summary && summary->durationMs)
        return summary->durationMs;
    // Kept in a local so the iterator and its end come from the same container.
    const auto details = m_store.details();
    if (const auto it = details.constFind(noteId); it != details.constEnd())
        return it->durationMs;
    return std::nullopt;
}

void NotePlayback::play(const QString &noteId, qint64 ms)
{
    // The plays run to their end; they are cancelled only with this object.
    m_tasks.push_back(start([this, noteId, ms](CancelToken) { return playTask(noteId, ms); }));
}

// The id is taken by value because the coroutine goes on after the caller's string may be gone.
QCoro::Task<> NotePlayback::playTask(QString noteId, qint64 ms)
{
    QPointer<NotePlayback> self(this);
    QPointer<NotesStore> store(&m_store);
    const auto url = co_await m_store.audioURL(noteId);
    // This object or the store may have been destroyed during the wait, so both are checked before
    // any member is used. Without an address the play ends quietly.
    if (!self || !store || !url)
        co_return;
    m_player.play(noteId, titleOf(noteId), *url, ms, hintOf(noteId));
}

NotePlayerBar::NotePlayerBar(AudioPlayer &player, NotePlayback &playback, QObject *parent)
    : QObject(parent), m_player(player), m_playback(playback)
{
    // The braced list compiles only while the signals share one signature; a signal with other
    // parameters needs its own connect.
    for (auto signal : {&AudioPlayer::noteIdChanged, &AudioPlayer::playingChanged, &AudioPlayer::positionMsChanged,
                        &AudioPlayer::durationMsChanged, &AudioPlayer::rateChanged})
        connect(&m_player, signal, this, &NotePlayerBar::changed);
}

void NotePlayerBar::setNoteId(const QString &id)
{
    if (m_noteId == id)
        return;
    m_noteId = id;
    emit changed();
}

void NotePlayerBar::setDurationMs(qint64 ms)
{
    const std::optional<qint64> value = ms < 0 ? std::nullopt : std::optional(ms);
    if (m_durationMs == value)
        return;
    m_durationMs = value;
    emit changed();
}

bool NotePlayerBar::holds() const
{
    return !m_noteId.isEmpty() && m_player.holds(m_noteId);
}

qint64 NotePlayerBar::totalMs() const
{
    // The player's length wins once it is known; until then the page's length stands in, and 0
    // when there is none.
    if (holds() && m_player.durationMs() > 0)
        return m_player.durationMs();
    return m_durationMs.value_or(0);
}

QString NotePlayerBar::elapsedText() const
{
    return clockFromMs(holds() ? m_player.positionMs() : 0);
}

QString NotePlayerBar::totalText() const
{
    return clockFromMs(totalMs());
}

QString NotePlayerBar::playIcon() const
{
    return holds() && m_player.playing() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString NotePlayerBar::playHelp() const
{
    const bool pause = holds() && m_player.playing();
    return (pause ? QStringLiteral("Pause (") : QStringLiteral("Play (")) + spaceKey() + u')';
}

QString NotePlayerBar::rateText() const
{
    return rateLabel(m_player.rate());
}

QStringList NotePlayerBar::speedLabels() const
{
    QStringList out;
    for (float speed : playerSpeeds())
        out.append(rateLabel(speed));
    return out;
}

double NotePlayerBar::fraction() const
{
    // While dragging, the pointer's place wins, so position updates from the player do not pull
    // the knob away.
    if (m_dragging)
        return *m_dragging;
    const qint64 total = totalMs();
    if (total < 1)
        return 0;
    const double elapsed = holds() ? double(m_player.positionMs()) : 0.0;
    // Capped because the position can pass a total that came from the page: 61000 of 60000 ms
    // still gives 1.
    return std::min(1.0, elapsed / double(total));
}

void NotePlayerBar::playClicked()
{
    if (holds())
        m_player.togglePlay();
    else
        m_playback.play(m_noteId, 0);
}

double NotePlayerBar::fractionAt(double x, double width)
{
    // A width under 1 counts as 1, which avoids dividing by zero before layout. x 50 of 200 gives
    // 0.25, x -10 gives 0.
    return std::clamp(x / (width < 1 ? 1.0 : width), 0.0, 1.0);
}

void NotePlayerBar::dragTo(double x, double width)
{
    m_dragging = fractionAt(x, width);
    emit changed();
}

void NotePlayerBar::release(double x, double width)
{
    const double at = fractionAt(x, width);
    m_dragging.reset();
    // Released at 0.25 of 120000 ms, the moment is 30000 ms. With no known length it is 0, the
    // start.
    const auto moment = qint64(at * double(totalMs()));
    if (holds())
        m_player.seek(moment);
    else
        m_playback.play(m_noteId, moment);
    emit changed();
}

void NotePlayerBar::chooseSpeed(int index)
{
    // The index follows the order of speedLabels, which is built from the same list; one outside
    // it is ignored.
    if (index >= 0 && index < playerSpeeds().size())
        m_player.setRate(playerSpeeds().at(index));
}

} // namespace Velto

#include "moc_NotePlayerBar.cpp"
