#pragma once

#include "Core/Async/Tasks.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace Velto {

class AudioPlayer;
class NotesStore;

/// The text of a speed: whole numbers as digits, else the shortest decimal
/// text, then "x" (1x, 1.25x, 1.5x, 2x).
QString rateLabel(float rate);
/// The speeds offered, in order.
const QList<float> &playerSpeeds();

/// Plays a note's recording from a moment: fetches its signed address
/// through the notes store and hands it to the shared player. A recording
/// the player cannot play shows in the store's error line.
class NotePlayback : public QObject {
    Q_OBJECT
public:
    NotePlayback(NotesStore &store, AudioPlayer &player, QObject *parent = nullptr);

    /// Returns at once; several plays end where the last address arrives.
    Q_INVOKABLE void play(const QString &noteId, qint64 ms);
    /// The player's title of a note: its display title, " · ", its platform.
    QString titleOf(const QString &noteId) const;
    /// The list record's length, else the loaded detail's; else none.
    std::optional<qint64> hintOf(const QString &noteId) const;

private:
    QCoro::Task<> playTask(QString noteId, qint64 ms);

    NotesStore &m_store;
    AudioPlayer &m_player;
    std::vector<TaskHandle> m_tasks;
};

/// What the player bar of one note shows and does; the view draws this.
class NotePlayerBar : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString noteId READ noteId WRITE setNoteId NOTIFY changed)
    Q_PROPERTY(qint64 durationMs READ durationMs WRITE setDurationMs NOTIFY changed)
    Q_PROPERTY(bool holds READ holds NOTIFY changed)
    Q_PROPERTY(qint64 totalMs READ totalMs NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString playIcon READ playIcon NOTIFY changed)
    Q_PROPERTY(QString playHelp READ playHelp NOTIFY changed)
    Q_PROPERTY(QString rateText READ rateText NOTIFY changed)
    Q_PROPERTY(QStringList speedLabels READ speedLabels CONSTANT)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool knobShown READ knobShown NOTIFY changed)
    Q_PROPERTY(bool dragging READ isDragging NOTIFY changed)
public:
    NotePlayerBar(AudioPlayer &player, NotePlayback &playback, QObject *parent = nullptr);

    QString noteId() const { return m_noteId; }
    void setNoteId(const QString &id);
    /// The page's length of the note; a negative value is none.
    qint64 durationMs() const { return m_durationMs.value_or(-1); }
    void setDurationMs(qint64 ms);

    bool holds() const;
    qint64 totalMs() const;
    QString elapsedText() const;
    QString totalText() const;
    QString playIcon() const;
    QString playHelp() const;
    QString rateText() const;
    QStringList speedLabels() const;
    double fraction() const;
    bool knobShown() const { return holds() || m_dragging.has_value(); }
    bool isDragging() const { return m_dragging.has_value(); }

    Q_INVOKABLE void playClicked();
    /// The pointer at x of a scrubber `width` wide, while held.
    Q_INVOKABLE void dragTo(double x, double width);
    /// Released at x: seeks the loaded note, or plays this one from there.
    Q_INVOKABLE void release(double x, double width);
    Q_INVOKABLE void chooseSpeed(int index);

signals:
    void changed();

private:
    static double fractionAt(double x, double width);

    AudioPlayer &m_player;
    NotePlayback &m_playback;
    QString m_noteId;
    std::optional<qint64> m_durationMs;
    std::optional<double> m_dragging;
};

} // namespace Velto
