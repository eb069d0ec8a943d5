/*
 * Keeps the newest version of each speech turn under its order number and joins the texts into one
 * running transcript. apply() merges a message into its turn, then calls settle(), which extends a
 * cached text over the leading committed turns. text() starts from that cache and adds the turns
 * after it, so a change to the map must be followed by settle().
 */
#include "Backend/Speech/TurnLedger.h"

namespace Velto::Cloud {

QString TurnLedger::collapse(const QString &text)
{
    // QChar::isSpace covers the Unicode separators and the line and
    // paragraph breaks; no character outside the BMP is whitespace.
    QStringList pieces;
    QString current;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                pieces.append(std::exchange(current, QString()));
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces.join(u' ');
}

void TurnLedger::apply(const CloudTurnMessage &message)
{
    // An absent type compares unequal to the name and so returns here too.
    if (message.type != QStringLiteral("Turn") || !message.turnOrder)
        return;
    const qint64 order = *message.turnOrder;
    auto existing = m_turns.find(order);
    if (existing != m_turns.end() && existing->second.committed)
        return;
    Turn turn = existing != m_turns.end() ? existing->second : Turn{order, {}, {}, false, false, false};
    const bool end = message.endOfTurn.value_or(false);
    const bool isFormatted = message.turnIsFormatted.value_or(false);
    // The text is replaced by each message, and becomes empty when the transcript is absent;
    // `ended` and `formatted`, once true, stay true.
    turn.text = collapse(message.transcript.value_or(QString()));
    turn.ended = turn.ended || end;
    // A message without words keeps the earlier ones, while an empty list clears them.
    if (message.words) {
        QList<WordTiming> words;
        for (const auto &w : *message.words)
            if (w.isFinal && !w.text.isEmpty())
                words.append(WordTiming{w.text, w.startMs, w.endMs});
        turn.words = words;
    }
    turn.formatted = turn.formatted || (end && isFormatted);
    turn.committed = end && (isFormatted || m_model == SpeechModel::Universal35Pro);
    m_turns[order] = turn;
    if (end)
        ++m_endsSeen;
    settle(order);
}

void TurnLedger::settle(qint64 changed)
{
    // Only a turn that arrives late, below the settled run, changes it: then
    // the run is joined afresh.
    if (m_settledUpTo && changed <= *m_settledUpTo) {
        // With turns 1 and 3 settled, a first message for turn 2 lands here: the run restarts from
        // the beginning and stops after 1 until turn 2 is committed.
        m_settledUpTo.reset();
        m_settledText.clear();
    }
    for (auto it = m_settledUpTo ? m_turns.upper_bound(*m_settledUpTo) : m_turns.begin();
         it != m_turns.end() && it->second.committed; ++it) {
        // A committed turn without text adds no space but still moves the run on.
        if (!it->second.text.isEmpty()) {
            if (!m_settledText.isEmpty())
                m_settledText += u' ';
            m_settledText += it->second.text;
        }
        m_settledUpTo = it->first;
    }
}

QList<TurnLedger::Turn> TurnLedger::ordered() const
{
    QList<Turn> out;
    for (const auto &[order, turn] : m_turns)
        if (!turn.text.isEmpty())
            out.append(turn);
    return out;
}

QString TurnLedger::text() const
{
    QString out = m_settledText;
    for (auto it = m_settledUpTo ? m_turns.upper_bound(*m_settledUpTo) : m_turns.begin(); it != m_turns.end(); ++it) {
        if (it->second.text.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u' ';
        out += it->second.text;
    }
    return out;
}

QList<WordTiming> TurnLedger::words() const
{
    QList<WordTiming> out;
    for (const Turn &t : ordered())
        out.append(t.words);
    return out;
}

bool TurnLedger::hasUnformattedText() const
{
    for (const Turn &t : ordered())
        if (!t.committed)
            return true;
    return false;
}

} // namespace Velto::Cloud
