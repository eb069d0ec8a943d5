/*
 * Holds a transcript as parallel lists indexed by turn, and layers find matches and the playback
 * position on top. setNote() fills the lists and recomputes both layers; setFind() and
 * setCurrentMs() later update their own layer and signal the affected rows. Matches form one flat
 * list sorted by turn, with m_firstMatch pointing to where each turn's run begins, so data() can
 * gather a row's marks without scanning them all. These lists must change together, since data()
 * indexes them with the same row.
 */
#include "Features/Notes/TranscriptModel.h"

#include "Backend/Backend.h"
#include "Features/Notes/NoteText.h"

namespace Velto {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Counts code points, not UTF-16 units: a low surrogate that follows a high one adds nothing. An
// emoji stored as a pair has size 2 but counts as 1, so alone it is too short to search for. An
// unpaired surrogate counts as one.
qsizetype characters(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++n;
    }
    return n;
}

QString escaped(QStringView text)
{
    // Escaping comes first; the other way round, the inserted line-break tags would be escaped too
    // and show as text.
    return text.toString().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

QString trimFind(const QString &find)
{
    // The bounds close in from both ends: two spaces, "a b" and one space give from 2 and to 5, so
    // three characters remain. Blank input makes them meet and yields an empty string. Newlines
    // are not trimmed.
    qsizetype from = 0;
    qsizetype to = find.size();
    while (from < to && isBlank(find.at(from)))
        ++from;
    while (to > from && isBlank(find.at(to - 1)))
        --to;
    return find.mid(from, to - from);
}

QList<TranscriptMatch> transcriptMatches(const QList<QString> &texts, const QString &find)
{
    QList<TranscriptMatch> out;
    const QString query = trimFind(find);
    // The minimum also keeps an empty query out of the loop below, where a step of zero would
    // never advance.
    if (characters(query) < 2)
        return out;
    // Qt's case-insensitive search folds letter case only: accents and
    // widths still count.
    const QStringMatcher matcher(query, Qt::CaseInsensitive);
    for (int turn = 0; turn < texts.size(); ++turn) {
        const QString &text = texts.at(turn);
        qsizetype at = 0;
        while ((at = matcher.indexIn(text, at)) >= 0) {
            out.append({turn, at, query.size()});
            // Jumping past the whole match prevents overlaps: "aa" in "aaaa" is found at 0 and 2,
            // not at 1. Offsets and lengths are in UTF-16 units, as QString indexes them.
            at += query.size();
        }
    }
    return out;
}

std::optional<int> currentTurnAt(const QList<std::optional<qint64>> &starts, std::optional<qint64> ms)
{
    if (!ms)
        return std::nullopt;
    std::optional<int> candidate;
    // The 200 ms lead marks a turn slightly before it begins. With starts 0, none and 5000,
    // position 4700 gives limit 4900 and turn 0, while 4900 gives 5100 and turn 2.
    const qint64 limit = *ms + 200;
    for (int i = 0; i < starts.size(); ++i) {
        const auto &start = starts.at(i);
        if (!start)
            continue;
        // The scan ends at the first later start, so it relies on starts in ascending order. Turns
        // without a start are passed over and never become current. A position more than 200 ms
        // before the first start gives none.
        if (*start > limit)
            break;
        candidate = i;
    }
    return candidate;
}

QString findCounter(qsizetype matchCount, int matchIndex, const QString &find)
{
    // The index counts from zero and the display from one: index 2 of 12 matches reads "3 of 12".
    // Without matches, a query under two characters shows nothing instead of a zero.
    if (matchCount > 0)
        return QStringLiteral("%1 of %2").arg(matchIndex + 1).arg(matchCount);
    return characters(find) < 2 ? QString() : QStringLiteral("0");
}

QString markedText(const QString &text, const QList<std::pair<TranscriptMatch, bool>> &marks, const QString &markColor,
                   const QString &currentBackground)
{
    if (marks.isEmpty())
        return {};
    // Every piece of the words is escaped: markup in a turn shows as text.
    QString out = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    // Position in the raw text up to which output has been written. Ranges refer to unescaped
    // text, so each piece is cut first and escaped afterwards; escaping the whole text first would
    // shift every offset. For "say hello" with a mark at 4 of length 5, "say " goes out plain,
    // "hello" marked, and the position ends at 9.
    qsizetype at = 0;
    for (const auto &[match, current] : marks) {
        // Marks must come in ascending order. One that starts before the written position, or runs
        // past the end of the text, is left out, so no words are repeated or read out of range.
        if (match.from < at || match.from + match.length > text.size())
            continue;
        out += escaped(QStringView(text).mid(at, match.from - at));
        if (current)
            out += QStringLiteral("<span style=\"color:#ffffff;font-weight:bold;background-color:%1\">")
                       .arg(currentBackground);
        else
            out += QStringLiteral("<span style=\"color:%1;font-weight:bold\">").arg(markColor);
        out += escaped(QStringView(text).mid(match.from, match.length));
        out += QStringLiteral("</span>");
        at = match.from + match.length;
    }
    out += escaped(QStringView(text).mid(at));
    out += QStringLiteral("</span>");
    return out;
}

TranscriptModel::TranscriptModel(QObject *parent)
    : QAbstractListModel(parent), m_webHost(NoteText::webHost(Backend::BaseUrls().web))
{
}

void TranscriptModel::setNote(const NoteDetail &note, const QList<NoteSpeaker> &speakers)
{
    QList<Utterance> turns;
    QString plain;
    // Without a transcript both locals stay empty, and the model is cleared of any earlier note.
    if (const auto transcript = note.transcriptJson.value) {
        if (transcript->utterances)
            turns = *transcript->utterances;
        plain = transcript->text.value_or(QString());
    }
    QList<QString> names;
    QList<QString> texts;
    QList<std::optional<qint64>> starts;
    bool anyYou = false;
    for (const auto &turn : std::as_const(turns)) {
        names.append(NoteDetail::speakerName(turn.speaker, speakers));
        texts.append(turn.text);
        starts.append(turn.start);
        anyYou = anyYou || turn.speaker == u"You";
    }
    // A fresh copy of the same words (the store reloads a note on every
    // poll and action) keeps the rows and the find position.
    if (names == m_names && texts == m_texts && starts == m_starts && plain == m_plain && anyYou == m_anyYou
        && turns.size() == m_turns.size()) {
        bool sameSpeakers = true;
        // Raw speaker values are compared as well, because different speakers can resolve to the
        // same name and IsYouRole depends on the raw value. The size test above keeps both lists
        // in range.
        for (qsizetype i = 0; i < turns.size() && sameSpeakers; ++i)
            sameSpeakers = turns.at(i).speaker == m_turns.at(i).speaker;
        if (sameSpeakers)
            return;
    }
    // All per-turn data is replaced between begin and end, so an attached view doesn't read rows
    // from a half-updated model.
    beginResetModel();
    m_turns = turns;
    m_plain = plain;
    m_names = names;
    m_texts = texts;
    m_starts = starts;
    m_anyYou = anyYou;
    m_matches = transcriptMatches(m_texts, m_find);
    m_firstMatch.fill(-1, m_turns.size());
    // Walking backwards lets the earliest match of a turn be written last and win. Matches on
    // turns 0, 2 and 2 of three turns give 0, -1, 1.
    for (qsizetype i = m_matches.size() - 1; i >= 0; --i)
        m_firstMatch[m_matches.at(i).turn] = i;
    m_matchIndex = 0;
    // Recomputed from the stored position, since the same time can fall in another turn of the new
    // list, or in none.
    m_current = currentTurnAt(m_starts, m_currentMs);
    endResetModel();
    // Emitted after the reset is complete, so handlers that read properties see the new state
    // throughout.
    emit turnsChanged();
    emit matchesChanged();
    emit matchIndexChanged();
    emit counterChanged();
    emit currentTurnChanged();
}

void TranscriptModel::setWebHost(const QString &host)
{
    m_webHost = host;
    // The host appears only in foot(), which is announced through turnsChanged; the rows stay as
    // they are.
    emit turnsChanged();
}

int TranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_turns.size());
}

QList<std::pair<TranscriptMatch, bool>> TranscriptModel::marksOf(int turn) const
{
    QList<std::pair<TranscriptMatch, bool>> marks;
    if (turn < 0 || turn >= m_firstMatch.size() || m_firstMatch.at(turn) < 0)
        return marks;
    // One turn's matches lie next to each other in the sorted list, so the run ends at the first
    // match of another turn. The flag is true for the match at m_matchIndex alone.
    for (qsizetype i = m_firstMatch.at(turn); i < m_matches.size() && m_matches.at(i).turn == turn; ++i)
        marks.append({m_matches.at(i), i == m_matchIndex});
    return marks;
}

QVariant TranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_turns.size())
        return {};
    const int row = index.row();
    const auto &start = m_starts.at(row);
    switch (role) {
    case NameRole: return m_names.at(row);
    case IsYouRole: return m_turns.at(row).speaker == u"You";
    case TextRole: return m_texts.at(row);
    case HasStartRole: return start.has_value();
    // A missing start also reads as 0, so HasStartRole is needed to tell it from a turn that
    // begins at 0.
    case StartMsRole: return start.value_or(0);
    case StartTextRole: return start ? clockFromMs(*start) : QString();
    // An empty optional never equals a row number, so no row is current without a position.
    case NowRole: return m_current == row;
    case MarkedRole: return markedText(m_texts.at(row), marksOf(row), m_markColor, m_currentBackground);
    case TooltipRole: return start ? QStringLiteral("Play from ") + clockFromMs(*start) : QString();
    default: return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    return {{NameRole, "name"},         {IsYouRole, "isYou"},     {TextRole, "words"},
            {HasStartRole, "hasStart"}, {StartMsRole, "startMs"}, {StartTextRole, "startText"},
            {NowRole, "now"},           {MarkedRole, "marked"},   {TooltipRole, "tip"}};
}

void TranscriptModel::setFind(const QString &find)
{
    if (m_find == find)
        return;
    m_find = find;
    // Rows of the old matches are collected before the list is replaced, as they must lose their
    // marks even if the new query misses them. Only neighbouring duplicates are dropped: old turns
    // 1 and 3 with new turn 1 give 1, 3, 1, and turn 1 is simply refreshed twice.
    QList<int> touched;
    for (const auto &m : std::as_const(m_matches))
        if (touched.isEmpty() || touched.last() != m.turn)
            touched.append(m.turn);
    m_matches = transcriptMatches(m_texts, m_find);
    m_firstMatch.fill(-1, m_turns.size());
    for (qsizetype i = m_matches.size() - 1; i >= 0; --i)
        m_firstMatch[m_matches.at(i).turn] = i;
    for (const auto &m : std::as_const(m_matches))
        if (touched.isEmpty() || touched.last() != m.turn)
            touched.append(m.turn);
    // A new query starts at its first match, and the index signal is sent only if the index was
    // elsewhere. The counter is announced regardless, because the number of matches may have
    // changed.
    const bool indexMoved = m_matchIndex != 0;
    m_matchIndex = 0;
    emit findChanged();
    emit matchesChanged();
    if (indexMoved)
        emit matchIndexChanged();
    emit counterChanged();
    refreshMarks(touched);
    if (!m_matches.isEmpty())
        emit scrollRequested(m_matches.first().turn, 250);
}

void TranscriptModel::refreshMarks(const QList<int> &turns)
{
    for (int turn : turns) {
        const QModelIndex at = index(turn);
        // Naming the single role tells the view that the row's other values still hold.
        emit dataChanged(at, at, {MarkedRole});
    }
}

void TranscriptModel::setMatchIndex(int index)
{
    if (m_matchIndex == index)
        return;
    // Read before the index moves, because the turn that had the current mark must be redrawn in
    // the ordinary style.
    const int before = m_matches.value(m_matchIndex).turn;
    m_matchIndex = index;
    emit matchIndexChanged();
    emit counterChanged();
    refreshMarks({before, m_matches.at(index).turn});
    if (index < m_matches.size())
        emit scrollRequested(m_matches.at(index).turn, 250);
}

void TranscriptModel::step(int by)
{
    const int n = int(m_matches.size());
    if (n == 0)
        return;
    // The remainder keeps the sign of its left operand in C++, so n is added before the second
    // one. With five matches, index 0 and step -1 give -1, then 4; index 4 and step +1 give 0.
    setMatchIndex(((m_matchIndex + by) % n + n) % n);
}

void TranscriptModel::setCurrentMs(std::optional<qint64> ms)
{
    // Stored even when the turn stays the same, so that setNote() can place the latest position in
    // a new list.
    m_currentMs = ms;
    const auto current = currentTurnAt(m_starts, ms);
    if (current == m_current)
        return;
    const auto before = m_current;
    // Set before dataChanged is emitted, because data() answers NowRole from this field. Position
    // updates within one turn return above and redraw nothing.
    m_current = current;
    if (before)
        emit dataChanged(index(*before), index(*before), {NowRole});
    if (current)
        emit dataChanged(index(*current), index(*current), {NowRole});
    emit currentTurnChanged();
    // Only a playing recording is followed; a paused one is only marked.
    if (current && m_playing)
        emit scrollRequested(*current, 300);
}

void TranscriptModel::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    // Starting playback doesn't scroll by itself; following begins when the current turn next
    // changes.
    m_playing = playing;
    emit playingChanged();
}

QString TranscriptModel::emptyText() const
{
    // Plain text counts as content even without turns, so the message appears only when both are
    // missing.
    if (!m_turns.isEmpty() || !m_plain.isEmpty())
        return {};
    return QStringLiteral("No transcript for this note.");
}

QString TranscriptModel::foot() const
{
    // Tested first because a transcript with such a turn also satisfies the turns test below. With
    // no turns at all the foot is empty, even if there is plain text.
    if (m_anyYou)
        return QStringLiteral("Your side was recorded on its own channel, so \"You\" is exact. Other voices are told "
                              "apart by sound and can be named on ")
               + m_webHost + u'.';
    if (!m_turns.isEmpty())
        return QStringLiteral("All voices share one channel here, so they are told apart by sound. Allow system audio "
                              "in Settings to get \"You\" exact next time.");
    return {};
}

void TranscriptModel::setMarkColor(const QString &color)
{
    if (m_markColor == color)
        return;
    m_markColor = color;
    emit marksStyleChanged();
    // The colour is written into each marked row's rich text, so the whole range is refreshed. An
    // empty model has no first or last row to name.
    if (!m_turns.isEmpty())
        emit dataChanged(index(0), index(int(m_turns.size()) - 1), {MarkedRole});
}

void TranscriptModel::setCurrentMarkBackground(const QString &color)
{
    if (m_currentBackground == color)
        return;
    m_currentBackground = color;
    emit marksStyleChanged();
    // The background is part of the rich text too, so a style signal alone would leave MarkedRole
    // values with the old colour.
    if (!m_turns.isEmpty())
        emit dataChanged(index(0), index(int(m_turns.size()) - 1), {MarkedRole});
}

} // namespace Velto

#include "moc_TranscriptModel.cpp"
