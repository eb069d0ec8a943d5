#include "Features/Spotter/ProactiveLoop.h"

#include "Features/Spotter/SpotterText.h"
#include "Models/TextUnits.h"

#include <algorithm>

namespace Velto::ProactiveLoop {

namespace {

// Unicode white space, line breaks included; all of it lies in the BMP.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

QString side(Turn::Who who)
{
    return who == Turn::Who::other ? QStringLiteral("them") : QStringLiteral("you");
}

ProactiveTurn wire(const Turn &turn)
{
    QString text = SpotterText::oneLine(turn.text);
    // A text of no more UTF-16 units than the limit can't hold more
    // graphemes either, which spares the boundary walk for nearly every turn.
    if (text.size() > turnCharacters)
        text = TextUnits::graphemePrefix(text, turnCharacters);
    return {side(turn.who), text};
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

// A text's words as views into its lower-cased, composed form.
struct EchoWords {
    QString text;
    QList<QStringView> words;
};

EchoWords echoWords(const QString &text)
{
    EchoWords out;
    // QString's lower-casing is the same in every locale; composing makes a
    // precomposed and a decomposed accent the same word.
    out.text = text.toLower().normalized(QString::NormalizationForm_C);
    const QStringView all(out.text);
    qsizetype start = -1;
    bool hasLetter = false;
    const auto close = [&](qsizetype end) {
        // A piece of apostrophes alone holds no letter or number: no word.
        if (start >= 0 && hasLetter)
            out.words << all.mid(start, end - start);
        start = -1;
        hasLetter = false;
    };
    for (qsizetype at = 0, next = 0; at < all.size(); at = next) {
        char32_t c = all[at].unicode();
        next = at + 1;
        if (QChar::isHighSurrogate(c) && next < all.size() && all[next].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), all[next++].unicode());
        // Letters and numbers are classified per code point, so letters
        // beyond the BMP count; a combining mark stays with the letter it
        // follows, as the user sees one character.
        if (QChar::isLetterOrNumber(c)) {
            if (start < 0)
                start = at;
            hasLetter = true;
        } else if (c == u'\'' || (start >= 0 && isMark(c))) {
            if (start < 0)
                start = at;
        } else {
            close(at);
        }
    }
    close(all.size());
    return out;
}

} // namespace

QString sentKey(const Turn &turn)
{
    return turn.id + keySeparator + turn.text;
}

QList<Turn> pending(const QList<Turn> &turns, const QSet<QString> &sent)
{
    QList<Turn> out;
    for (const Turn &turn : turns)
        if (!isBlank(turn.text) && !sent.contains(sentKey(turn)))
            out << turn;
    return out;
}

QList<ProactiveTurn> batch(const QList<Turn> &turns)
{
    QList<ProactiveTurn> out;
    const qsizetype from = std::max<qsizetype>(0, turns.size() - batchTurns);
    out.reserve(turns.size() - from);
    for (qsizetype i = from; i < turns.size(); ++i)
        out << wire(turns[i]);
    return out;
}

std::optional<QString> trigger(const QList<Turn> &turns)
{
    for (auto turn = turns.crbegin(); turn != turns.crend(); ++turn)
        if (turn->who == Turn::Who::other && !isBlank(turn->text))
            return SpotterText::oneLine(turn->text);
    return std::nullopt;
}

Added adding(const ProactiveCard &card, const QList<ProactiveCard> &cards)
{
    Added out;
    out.cards = cards;
    out.cards << card;
    const qsizetype surplus = out.cards.size() - cardsKept;
    if (surplus > 0) {
        out.dropped = out.cards.first(surplus);
        out.cards.remove(0, surplus);
    }
    return out;
}

QList<ProactiveTurn> nextContext(const QList<Turn> &turns)
{
    // From the newest back, so a long transcript is read only as far as it
    // takes to find the context.
    QList<Turn> kept;
    for (auto turn = turns.crbegin(); turn != turns.crend() && kept.size() < contextTurns; ++turn)
        if (!isBlank(turn->text))
            kept.prepend(*turn);
    return batch(kept);
}

QList<ProactiveNextPair> nextPairs(const QList<ProactiveNextPair> &pairs)
{
    QList<ProactiveNextPair> out;
    for (const ProactiveNextPair &pair : pairs) {
        if (out.size() == pairsKept)
            break;
        if (!isBlank(pair.theyMightSay) && !isBlank(pair.youCouldSay))
            out << pair;
    }
    return out;
}

QStringList expired(const QList<ProactiveCard> &cards, const QDateTime &now, double lifetime)
{
    QStringList out;
    for (const ProactiveCard &card : cards)
        if (card.kind == ProactiveCard::Kind::offer && !card.opened
            && double(card.createdAt.msecsTo(now)) / 1000.0 >= lifetime)
            out << card.id;
    return out;
}

bool isEcho(const QString &text, const QStringList &others, qsizetype minWords)
{
    const EchoWords heard = echoWords(text);
    const qsizetype count = heard.words.size();
    if (count == 0 || count < minWords)
        return false;
    for (const QString &other : others) {
        const EchoWords theirs = echoWords(other);
        if (theirs.words.isEmpty())
            continue;
        const QSet<QStringView> known(theirs.words.cbegin(), theirs.words.cend());
        const auto found = std::count_if(heard.words.cbegin(), heard.words.cend(),
                                         [&](QStringView word) { return known.contains(word); });
        // 70 % or more, in whole numbers so 7 of 10 is exactly the share.
        if (found * 10 >= count * 7)
            return true;
    }
    return false;
}

} // namespace Velto::ProactiveLoop
