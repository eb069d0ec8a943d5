#pragma once

#include "Backend/Speech/SpeechProtocol.h"
#include "Models/Dictation/HistoryLine.h"

#include <map>
#include <optional>

namespace Velto::Cloud {

/// Folds the service's "Turn" messages into the latest version of every turn
/// and derives the live text, the words and which turns are final. A plain
/// value: no clock, no input or output, no dictation state, so a recording's
/// live words fold their messages through the same apply().
class TurnLedger {
public:
    struct Turn {
        qint64 order = 0;
        QString text;            ///< whitespace-collapsed
        QList<WordTiming> words; ///< the final words only
        bool ended = false;
        bool formatted = false;
        bool committed = false; ///< never changes again
        bool operator==(const Turn &) const = default;
    };

    explicit TurnLedger(SpeechModel model = SpeechModel::Universal35Pro) : m_model(model) {}

    /// Folds one message; anything but a "Turn" with "turn_order" leaves the
    /// ledger as it was, and so does a re-send of a committed turn.
    void apply(const CloudTurnMessage &message);

    /// Turns with text, in ascending order.
    QList<Turn> ordered() const;
    /// The texts of ordered() joined by spaces. Committed turns never change,
    /// so the text of the leading committed ones is kept joined and a long
    /// session costs only its open turns.
    QString text() const;
    QList<WordTiming> words() const;
    /// Some turn with text is not committed yet.
    bool hasUnformattedText() const;

    SpeechModel model() const { return m_model; }
    const std::map<qint64, Turn> &turns() const { return m_turns; }
    /// Messages with "end_of_turn": true folded in (per message, not turn).
    int endsSeen() const { return m_endsSeen; }

    /// Splits at every Unicode whitespace, drops empty pieces, joins with one space.
    static QString collapse(const QString &text);

    bool operator==(const TurnLedger &) const = default;

private:
    void settle(qint64 changed);

    SpeechModel m_model;
    std::map<qint64, Turn> m_turns;
    int m_endsSeen = 0;
    /// The leading run of committed turns: the last one's order and their
    /// texts joined.
    std::optional<qint64> m_settledUpTo;
    QString m_settledText;
};

} // namespace Velto::Cloud
