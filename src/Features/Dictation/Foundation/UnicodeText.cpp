/*
 * Splits text into grapheme clusters, sorts clusters into classes, trims blanks and runs
 * regular-expression replacements. The class tests expect one cluster, as characters() yields it,
 * and mostly judge by its first scalar, so a letter followed by combining accents still counts as
 * that letter. The replace helpers build on one another: the pattern forms fetch a compiled
 * expression from regex(), and replaceEach() does the actual rewriting. The table of compiled
 * expressions inside regex() is the one piece of state, kept separately for each thread.
 */
#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QChar>
#include <QtCore/QHash>
#include <QtCore/QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace Velto::UnicodeText {

QStringList characters(const QString &text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder returns -1 once it has passed the last boundary, which ends the loop.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        out.push_back(text.mid(start, end - start));
        start = end;
    }
    // Keeps any tail the finder did not reach, so joining the pieces always gives the text back.
    if (start < text.size())
        out.push_back(text.mid(start));
    return out;
}

char32_t firstScalar(QStringView character)
{
    if (character.isEmpty())
        return 0;
    const QChar first = character.front();
    // A scalar above U+FFFF takes two UTF-16 units: D83D DE00 combine to U+1F600. A lone surrogate
    // falls through and is returned as its own unit value.
    if (first.isHighSurrogate() && character.size() > 1 && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, character[1]);
    return first.unicode();
}

// Both bounds count characters, not UTF-16 units, and must lie within the list. An empty range, or
// `from` past `to`, gives empty text.
QString joined(const QStringList &characters, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype i = from; i < to; ++i)
        out += characters.at(i);
    return out;
}

bool isLetter(const QString &character)
{
    return !character.isEmpty() && QChar::isLetter(firstScalar(character));
}

bool isNumber(const QString &character)
{
    return !character.isEmpty() && QChar::isNumber(firstScalar(character));
}

bool isLetterOrNumber(const QString &character)
{
    return !character.isEmpty() && QChar::isLetterOrNumber(firstScalar(character));
}

bool isUpper(const QString &character)
{
    return !character.isEmpty() && QChar::isUpper(firstScalar(character));
}

bool isLower(const QString &character)
{
    return !character.isEmpty() && QChar::isLower(firstScalar(character));
}

bool isWhitespace(const QString &character)
{
    return !character.isEmpty() && QChar::isSpace(firstScalar(character));
}

bool isPunctuation(const QString &character)
{
    return !character.isEmpty() && QChar::isPunct(firstScalar(character));
}

bool isBlank(const QString &character)
{
    if (character.isEmpty())
        return false;
    const char32_t c = firstScalar(character);
    // Tab is a control character, not a space separator, so it needs its own test. Line breaks
    // fail both.
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isEmoji(const QString &character)
{
    if (character.isEmpty())
        return false;
    const QList<uint> scalars = character.toUcs4();
    for (uint s : scalars)
        if (u_hasBinaryProperty(UChar32(s), UCHAR_EMOJI_PRESENTATION))
            return true;
    // The bound shuts out low scalars that carry the Emoji property but normally show as text: "7"
    // and U+00A9 are refused, while U+2764 passes even without a variation selector.
    const uint first = scalars.front();
    return first >= 0x238D && u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI);
}

bool isSentenceTerminal(const QString &character)
{
    if (character.isEmpty())
        return false;
    // One scalar without the property is enough to refuse: a full stop carrying a combining accent
    // is not a terminal.
    for (uint s : character.toUcs4())
        if (!u_hasBinaryProperty(UChar32(s), UCHAR_S_TERM))
            return false;
    return true;
}

bool isCJK(const QString &character)
{
    const char32_t c = firstScalar(character);
    // Kana, Bopomofo and Han ranges. Hangul syllables, from U+AC00, lie outside them. Empty text
    // reads as scalar 0 and is refused.
    return (c >= 0x3040 && c <= 0x312F) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF)
           || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F);
}

bool hasDevanagari(const QString &text)
{
    for (char32_t c : QStringView(text).toUcs4())
        if ((c >= 0x0900 && c <= 0x097F) || (c >= 0xA8E0 && c <= 0xA8FF))
            return true;
    return false;
}

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    // Stopping at `start` keeps the range from turning negative when the text is nothing but
    // blanks.
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// Wider than trimSpacesAndTabs: a no-break space (U+00A0) goes too, while line breaks stay.
QString trimBlanks(const QString &text)
{
    // Space separators are all in the Basic Multilingual Plane.
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QRegularExpression regex(const QString &pattern, bool caseInsensitive)
{
    // One table per thread: the formatter runs on any thread, and a compiled
    // expression shared between threads would race on its first use.
    thread_local QHash<QString, QRegularExpression> plain, folded;
    // The key is the pattern alone, so the two case modes need separate tables.
    QHash<QString, QRegularExpression> &cache = caseInsensitive ? folded : plain;
    if (auto it = cache.constFind(pattern); it != cache.constEnd())
        return *it;
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, options);
    re.optimize();
    // Bounds memory when patterns are built from changing text. The whole table is dropped, so
    // later calls compile again; expressions already handed out are copies and stay usable.
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(pattern, re);
    return re;
}

QString escaped(const QString &literal)
{
    return QRegularExpression::escape(literal);
}

QString replaceEach(const QString &text, const QRegularExpression &re,
                    const std::function<QString(const QRegularExpressionMatch &)> &with)
{
    if (!re.isValid() || text.isEmpty())
        return text;
    QString out;
    qsizetype last = 0;
    bool any = false;
    // Matches are found in the original text, so replacements are never searched again and their
    // length does not shift later offsets. For \d on "a1b2" the matches start at 1 and 3, and
    // `last` goes 0, 2, 4.
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        any = true;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += with(m);
        last = m.capturedEnd();
    }
    if (!any)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

// Goes through replaceEach because QString::replace would read "\1" in the replacement as a group
// reference.
QString replaceLiteral(const QString &text, const QRegularExpression &re, const QString &literal)
{
    return replaceEach(text, re, [&](const QRegularExpressionMatch &) { return literal; });
}

QString replacePattern(const QString &text, const QString &pattern, const QString &literal, bool caseInsensitive)
{
    return replaceLiteral(text, regex(pattern, caseInsensitive), literal);
}

QString replaceTemplate(const QString &text, const QString &pattern, const QString &templ, bool caseInsensitive)
{
    return replaceEach(text, regex(pattern, caseInsensitive), [&](const QRegularExpressionMatch &m) {
        QString out;
        for (qsizetype i = 0; i < templ.size(); ++i) {
            // One digit is read, so "$12" is group 1 followed by "2", and "$0" gives the whole
            // match. A "$" without a digit after it is copied as it stands, and a group that took
            // no part inserts nothing.
            if (templ[i] == u'$' && i + 1 < templ.size() && templ[i + 1].isDigit()) {
                out += m.captured(templ[i + 1].digitValue());
                ++i;
            } else {
                out += templ[i];
            }
        }
        return out;
    });
}

} // namespace Velto::UnicodeText
