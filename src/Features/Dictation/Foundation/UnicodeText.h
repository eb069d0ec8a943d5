#pragma once

// Unicode rules the text steps of dictation share: characters are grapheme
// clusters, their class is read from their first scalar, the emoji and
// sentence-terminal properties come from ICU, and regular expressions are
// compiled with Unicode properties on (else \b and \w are ASCII-only and
// words with accents never match).

#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace Velto::UnicodeText {

/// The grapheme clusters of a text, in order.
QStringList characters(const QString &text);

/// The first scalar of a character (0 for empty text).
char32_t firstScalar(QStringView character);
/// Characters `from` up to `to` (not included) as one text.
QString joined(const QStringList &characters, qsizetype from, qsizetype to);

bool isLetter(const QString &character);
bool isNumber(const QString &character);
bool isLetterOrNumber(const QString &character);
bool isUpper(const QString &character);
bool isLower(const QString &character);
/// White space, line breaks included.
bool isWhitespace(const QString &character);
/// Unicode punctuation (the P categories).
bool isPunctuation(const QString &character);
/// Blanks: spaces, tabs and other space separators, not line breaks.
bool isBlank(const QString &character);

/// An emoji: a scalar with Emoji_Presentation, or a first scalar of U+238D
/// or above with Emoji. Digits, "#" and "*" are not emoji here.
bool isEmoji(const QString &character);
/// Every scalar has the Sentence_Terminal property.
bool isSentenceTerminal(const QString &character);
/// CJK letters, by the first scalar.
bool isCJK(const QString &character);
/// A scalar in U+0900–U+097F or U+A8E0–U+A8FF.
bool hasDevanagari(const QString &text);

/// Trims spaces and tabs only.
QString trimSpacesAndTabs(const QString &text);
/// Trims blanks (see isBlank) only.
QString trimBlanks(const QString &text);

/// A compiled expression with Unicode properties on; invalid when the
/// pattern does not compile (callers then leave their text alone). Compiled
/// forms are kept per thread, so repeated patterns cost one compile.
QRegularExpression regex(const QString &pattern, bool caseInsensitive = false);
/// The pattern escaped to match itself literally.
QString escaped(const QString &literal);

/// Every match replaced by what `with` makes of it, inserted literally.
QString replaceEach(const QString &text, const QRegularExpression &re,
                    const std::function<QString(const QRegularExpressionMatch &)> &with);
/// Every match replaced by `literal`; an invalid expression changes nothing.
QString replaceLiteral(const QString &text, const QRegularExpression &re, const QString &literal);
/// The same for a pattern; one that does not compile changes nothing.
QString replacePattern(const QString &text, const QString &pattern, const QString &literal,
                       bool caseInsensitive = false);
/// Every match replaced by a template in which "$1" .. "$9" stand for groups.
QString replaceTemplate(const QString &text, const QString &pattern, const QString &templ,
                        bool caseInsensitive = false);

} // namespace Velto::UnicodeText
