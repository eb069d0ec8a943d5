#pragma once

#include "Models/NoteDetail.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// One occurrence of the find query: a turn and a range of its text.
struct TranscriptMatch {
    int turn = 0;
    qsizetype from = 0;
    qsizetype length = 0;
    bool operator==(const TranscriptMatch &) const = default;
};

/// The query with spaces and tabs trimmed from both ends.
QString trimFind(const QString &find);
/// Occurrences of the trimmed query (two characters or more) in each text,
/// ignoring letter case only, never overlapping, by turn then position.
QList<TranscriptMatch> transcriptMatches(const QList<QString> &texts, const QString &find);
/// The turn being heard at `ms`: the last turn with a start not later than
/// ms + 200 before the first that starts later; none without a position.
std::optional<int> currentTurnAt(const QList<std::optional<qint64>> &starts, std::optional<qint64> ms);
/// The counter of the find bar.
QString findCounter(qsizetype matchCount, int matchIndex, const QString &find);
/// The text with its marks as escaped rich text (the words stay words).
QString markedText(const QString &text, const QList<std::pair<TranscriptMatch, bool>> &marks, const QString &markColor,
                   const QString &currentBackground);

/// The transcript's turns as rows for the host's list view, with the find
/// state and the turn being heard. Only the rows in view are built by the
/// view; everything per row is computed here.
class TranscriptModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString find READ find WRITE setFind NOTIFY findChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY matchesChanged)
    Q_PROPERTY(int matchIndex READ matchIndex NOTIFY matchIndexChanged)
    Q_PROPERTY(QString counter READ counter NOTIFY counterChanged)
    Q_PROPERTY(int currentTurn READ currentTurnOrMinus NOTIFY currentTurnChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY turnsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY turnsChanged)
    Q_PROPERTY(QString foot READ foot NOTIFY turnsChanged)
    Q_PROPERTY(QString markColor READ markColor WRITE setMarkColor NOTIFY marksStyleChanged)
    Q_PROPERTY(QString currentMarkBackground READ currentMarkBackground WRITE setCurrentMarkBackground NOTIFY
                   marksStyleChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        IsYouRole,
        TextRole,
        HasStartRole,
        StartMsRole,
        StartTextRole,
        NowRole,
        MarkedRole, ///< rich text when the turn has marks, else empty
        TooltipRole,
    };

    explicit TranscriptModel(QObject *parent = nullptr);

    /// The note's turns (and its plain text when it has none) and speakers.
    void setNote(const NoteDetail &note, const QList<NoteSpeaker> &speakers);
    void setWebHost(const QString &host);
    /// The shared player's position while it holds this note; none otherwise.
    void setCurrentMs(std::optional<qint64> ms);
    Q_INVOKABLE void setCurrentPosition(qint64 ms) { setCurrentMs(ms); }
    Q_INVOKABLE void clearCurrentPosition() { setCurrentMs(std::nullopt); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString find() const { return m_find; }
    void setFind(const QString &find);
    int matchCount() const { return int(m_matches.size()); }
    int matchIndex() const { return m_matchIndex; }
    const QList<TranscriptMatch> &matches() const { return m_matches; }
    QString counter() const { return findCounter(m_matches.size(), m_matchIndex, m_find); }
    std::optional<int> currentTurn() const { return m_current; }
    int currentTurnOrMinus() const { return m_current.value_or(-1); }
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    QString plainText() const { return m_plain; }
    QString emptyText() const;
    QString foot() const;
    QString markColor() const { return m_markColor; }
    void setMarkColor(const QString &color);
    QString currentMarkBackground() const { return m_currentBackground; }
    void setCurrentMarkBackground(const QString &color);

    /// Moves the current match by +1 or -1, wrapping at both ends.
    Q_INVOKABLE void step(int by);

signals:
    void findChanged();
    void matchesChanged();
    void matchIndexChanged();
    void counterChanged();
    void currentTurnChanged();
    void playingChanged();
    void turnsChanged();
    void marksStyleChanged();
    /// The host centres this turn's row, with a spring of this response.
    void scrollRequested(int turn, int responseMs);

private:
    void setMatchIndex(int index);
    void refreshMarks(const QList<int> &turns);
    QList<std::pair<TranscriptMatch, bool>> marksOf(int turn) const;

    QList<Utterance> m_turns;
    QList<QString> m_names;
    QList<QString> m_texts;
    QList<std::optional<qint64>> m_starts;
    QList<qsizetype> m_firstMatch; ///< per turn, index of its first match, or -1
    QString m_plain;
    QString m_webHost;
    QString m_find;
    QList<TranscriptMatch> m_matches;
    int m_matchIndex = 0;
    std::optional<qint64> m_currentMs;
    std::optional<int> m_current;
    bool m_playing = false;
    bool m_anyYou = false;
    QString m_markColor = QStringLiteral("#7c6cff");
    QString m_currentBackground = QStringLiteral("#597c6cff");
};

} // namespace Velto
