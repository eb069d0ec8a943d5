#include "Features/Dictation/Focus/ScreenContext.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTextBoundaryFinder>

namespace Velto {

namespace {

// The grapheme clusters of a text.
QStringList characters(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() > 0) {
        const qsizetype end = finder.position();
        out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

char32_t firstCodePoint(const QString &character)
{
    if (character.isEmpty())
        return 0;
    if (character.size() > 1 && character.at(0).isHighSurrogate() && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(character.at(0), character.at(1));
    return character.at(0).unicode();
}

bool isLetterOrNumber(const QString &c)
{
    const char32_t cp = firstCodePoint(c);
    return QChar::isLetter(cp) || QChar::isNumber(cp);
}
bool isSpace(const QString &c)
{
    return QChar::isSpace(firstCodePoint(c));
}

bool hasLetter(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (QChar::isLetter(c))
            return true;
    return false;
}

QString trimmedWord(const QString &word)
{
    QStringList chars = characters(word);
    while (!chars.isEmpty() && !isLetterOrNumber(chars.first()))
        chars.removeFirst();
    while (!chars.isEmpty() && !isLetterOrNumber(chars.last()))
        chars.removeLast();
    return chars.join(QString());
}

QStringList identifiers(const QString &text)
{
    QStringList out;
    for (const QString &piece : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString word = trimmedWord(piece);
        if (ScreenContext::isIdentifier(word))
            out.push_back(word);
    }
    return out;
}

} // namespace

bool ScreenContext::isIdentifier(const QString &word)
{
    const QStringList chars = characters(word);
    if (chars.size() < shortestIdentifier)
        return false;
    bool letter = false;
    for (const QString &c : chars) {
        const char32_t cp = firstCodePoint(c);
        if (!(QChar::isLetter(cp) || QChar::isNumber(cp) || cp == U'.' || cp == U'_' || cp == U'-' || cp == U'/'))
            return false;
        letter = letter || QChar::isLetter(cp);
    }
    if (!letter)
        return false;
    for (qsizetype i = 1; i < chars.size(); ++i)
        if (QChar::isUpper(firstCodePoint(chars[i])))
            return true;
    for (qsizetype i = 1; i + 1 < chars.size(); ++i) {
        const char32_t cp = firstCodePoint(chars[i]);
        if ((cp == U'_' || cp == U'.') && isLetterOrNumber(chars[i - 1]) && isLetterOrNumber(chars[i + 1]))
            return true;
    }
    return false;
}

QStringList ScreenContext::terms(const std::optional<QString> &before, const std::optional<QString> &windowTitle,
                                 qsizetype limit)
{
    QStringList candidates = identifiers(before.value_or(QString()));
    std::reverse(candidates.begin(), candidates.end());
    candidates += identifiers(windowTitle.value_or(QString()));
    QStringList accepted;
    QSet<QString> seen;
    for (const QString &candidate : candidates) {
        const qsizetype length = characters(candidate).size();
        const QString lower = candidate.toLower();
        if (accepted.size() < limit && length >= shortestIdentifier && length <= longestTerm && !seen.contains(lower))
            accepted.push_back(candidate);
        seen.insert(lower);
    }
    return accepted;
}

QStringList ScreenContext::keyterms(const QStringList &dictionary, const QStringList &screen, qsizetype cap,
                                    qsizetype chars)
{
    QStringList accepted;
    QSet<QString> seen;
    for (const QString &candidate : dictionary + screen) {
        const QString term = candidate.trimmed();
        const QString lower = term.toLower();
        if (accepted.size() < cap && !term.isEmpty() && characters(term).size() <= chars && !seen.contains(lower)) {
            accepted.push_back(term);
            seen.insert(lower);
        }
    }
    return accepted;
}

std::optional<QString> ScreenContext::sendableBefore(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QStringList chars = characters(*text);
    const QString piece = chars.mid(std::max<qsizetype>(0, chars.size() - sendableTail)).join(QString());
    if (piece.trimmed().isEmpty() || !hasLetter(piece))
        return std::nullopt;
    return piece;
}

std::optional<QString> ScreenContext::sendablePiece(const std::optional<QString> &text, qsizetype limit)
{
    if (!text)
        return std::nullopt;
    const QStringList chars = characters(*text);
    QStringList piece = chars.mid(0, limit);
    if ((chars.size() > limit || text->size() >= limit) && !piece.isEmpty() && !isSpace(piece.last())) {
        qsizetype lastSpace = -1;
        for (qsizetype i = piece.size() - 1; i >= 0; --i)
            if (isSpace(piece[i])) {
                lastSpace = i;
                break;
            }
        if (lastSpace < 0)
            return std::nullopt;
        piece = piece.mid(0, lastSpace);
    }
    const QString out = piece.join(QString());
    if (out.trimmed().isEmpty() || !hasLetter(out))
        return std::nullopt;
    return out;
}

QStringList ScreenContext::terms(const FocusTarget &target, qsizetype limit)
{
    if (target.secure)
        return {};
    return terms(target.before, target.windowTitle, limit);
}

std::optional<QString> ScreenContext::sendableBefore(const FocusTarget &target)
{
    return target.secure ? std::nullopt : sendableBefore(target.before);
}

std::optional<QString> ScreenContext::sendableAfter(const FocusTarget &target, qsizetype limit)
{
    return target.secure ? std::nullopt : sendablePiece(target.after, limit);
}

std::optional<QString> ScreenContext::sendableSelected(const FocusTarget &target, qsizetype limit)
{
    return target.secure ? std::nullopt : sendablePiece(target.selected, limit);
}

} // namespace Velto
