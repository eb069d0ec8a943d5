#pragma once

#include "Models/Dictation/CommandPhrase.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Models/Dictation/LanguageProfile.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

/// Turns the words a recogniser heard into the text typed into the focused
/// field: commands, the user's dictionary, fillers, punctuation, addresses,
/// casing, paragraphs, spoken emoji, developer grammar, letters and the fit
/// to the caret. Pure functions of their arguments and fixed tables; safe on
/// any thread. Characters are grapheme clusters.
namespace Velto::DictationFormatter {

/// The whole pipeline, in its fixed order of steps.
FormatResult format(const QString &text, const FormatContext &context);

/// Sets what a context takes from the focused field: the characters around
/// the caret, whether the field is empty, its surface, and whether it takes
/// code (by its application's class or the context's mode). A password field
/// gives nothing around the caret.
void fitToTarget(FormatContext &context, const FocusTarget &target);

/// The surfaces developer grammar runs on.
bool isDeveloperSurface(DictationSurface surface);

// ---- replacement pairs and dictionary terms ---------------------------------

/// The 18 characters that may stand around a word: . , ! ? ; : " ' ( ) [ ] { } “ ” ‘ ’
const QSet<QString> &boundaryPunctuation();

struct Stripped {
    QString prefix;
    QString core;
    QString suffix;
    bool operator==(const Stripped &) const = default;
};
Stripped stripBoundary(const QString &word);

/// One word of a text with what surrounds it; the text is the concatenation
/// of prefix, core, suffix and sep over all tokens.
struct Token {
    QString prefix;
    QString core;
    QString suffix;
    QString sep; ///< the white space after it
    bool operator==(const Token &) const = default;
};
QList<Token> tokenize(const QString &text);

/// A dictionary term prepared for matching (1 to 3 words).
struct TermEntry {
    QString term;       ///< trimmed
    QStringList tokens; ///< its words without boundary punctuation, lower case
    QString phrase;     ///< the tokens one space apart
    static std::optional<TermEntry> make(const QString &term);
    bool operator==(const TermEntry &) const = default;
};

/// "from" becomes "to", and any casing of "to" becomes its exact form.
QString applyPairs(const QString &text, const QList<ReplacementPair> &pairs);
/// Runs of one to three words that are, or are spelled close to, a term of
/// as many words become the term; the terms put in are added to `used`.
QString applyDictionary(const QString &text, const QStringList &terms, QStringList &used);
/// The terms found in the text as whole words (at most 100).
QStringList matchedTerms(const QString &text, const QStringList &terms);
/// Jaro-Winkler similarity over characters, 0 to 1, case-sensitive.
double jaroWinkler(const QString &a, const QString &b);

// ---- fillers, spoken punctuation, emoji ----------------------------------------

QString removeFillers(const QString &text, const LanguageProfile &profile);
QString spokenPunctuation(const QString &text, bool developerSurface);
/// Whether a "dash" at `index` starts a flag ("dash dash verbose", "dash v").
bool flagShape(const QStringList &words, qsizetype index);
bool isEmoji(const QString &character);
QString stripEmoji(const QString &text);

// ---- addresses -------------------------------------------------------------------

/// The 45 top-level domains recognised, in their order of alternation.
const QStringList &topLevelDomains();
/// Words that may not end an e-mail address's local part.
const QSet<QString> &notLocalParts();
QString formatAddresses(const QString &text);

// ---- paragraphs, casing, full stops ------------------------------------------------

/// Contains "@" or "/", or a letter or digit, "." and two letters.
bool looksLikeAddress(const QString &word);
QString limitParagraphs(const QString &text, qint64 max);
QString sentenceCase(const QString &text, const LanguageProfile &profile);
QString terminalPeriods(const QString &text, const LanguageProfile &profile);
/// The run of non-whitespace characters starting at `index`.
QString wordStarting(qsizetype index, const QStringList &characters);

// ---- fitting to the caret ------------------------------------------------------------

/// Characters after which inserted text continues a sentence.
const QSet<QString> &midSentence();
/// Closing quotes and brackets skipped before a text's sentence terminal.
const QSet<QString> &closingPunctuation();
bool isCJK(const QString &character);
bool isSentenceTerminal(const QString &character);

QString join(const QString &text, const FormatContext &context);
QString applyRegister(const QString &text, const StyleMemory::Preference &preference, const LanguageProfile &profile,
                      bool fieldEmpty);
std::optional<qsizetype> firstLetterIndex(const QStringList &characters);
bool shouldLowercase(const QString &word, const QStringList &terms);
QString droppingTerminalMark(const QString &text, const LanguageProfile &profile);
bool wantsTrailingSpace(const QString &text);

} // namespace Velto::DictationFormatter
