#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// Text rules shared by the note's labels and its exported texts. A
// "character" here is what the user sees as one: a grapheme cluster, so an
// emoji with modifiers or a letter with combining marks counts once.
namespace Velto::TextUnits {

/// The grapheme clusters of `text`, in order.
QStringList graphemes(const QString &text);
qsizetype graphemeCount(const QString &text);
/// The first `count` grapheme clusters (all of them when fewer).
QString graphemePrefix(const QString &text, qsizetype count);

/// Trims tabs and space separators (U+0020, U+00A0, U+2000..U+200A, U+3000
/// and the rest of category Zs) from both ends; line breaks stay.
QString trimBlanks(const QString &text);
/// Trims only U+0020 and tabs from both ends.
QString trimSpacesAndTabs(const QString &text);

/// A letter, a mark or a digit (any Unicode letter, mark or number
/// category): what a word is made of, so a word never breaks at a combining
/// mark such as a Devanagari vowel sign.
bool isWordScalar(char32_t scalar);

/// The first grapheme upper-cased with the full Unicode mapping ("ß" gives
/// "SS"), the rest unchanged. Independent of the user's locale.
QString upperFirst(const QString &text);

/// An outside name (an application's, a window's title) as a sentence
/// embeds it: between U+2068 and U+2069 when it holds right-to-left letters
/// or direction controls, so it reads as itself and can't turn the rest of
/// the sentence around (U+202E); other names as they are. Isolate controls
/// inside the name are dropped.
QString isolated(const QString &name);

} // namespace Velto::TextUnits
