#pragma once

#include "Features/Dictation/Foundation/DictationSurface.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

/// Developer grammar: turns dictation aimed at code-like places (agent
/// prompts, commit messages, pull requests, code comments, terminals, code
/// panes) into what a developer would have typed: spoken symbols become
/// characters, case phrases become identifiers, numbers, versions, ports,
/// issue references and file names get their written forms, tool names their
/// makers' spelling, key terms their exact form, and on markdown surfaces
/// command lines and file names become inline code.
///
/// Every step works line by line on tokens of one line and never adds or
/// removes a line break. Pure functions over immutable tables built once;
/// callable from any thread at once. Characters are grapheme clusters.
namespace Velto::DevGrammar {

/// One word of a line with the punctuation peeled off its edges.
struct Tok {
    QString lead;
    QString core; ///< never empty
    QString trail;
    /// The trail holds one of , . ; ! ? (a colon does not pause).
    bool pauses() const;
    QString text() const { return lead + core + trail; }
    bool operator==(const Tok &) const = default;
};

/// One spoken symbol: its characters and how it binds to its neighbours.
struct Sym {
    QString text;
    bool bindLeft = false;  ///< no space after the preceding piece
    bool bindRight = false; ///< no space before the following piece
    bool operator==(const Sym &) const = default;
};

/// One output piece of a line while symbols are written.
struct Piece {
    QString text;
    bool bindLeft = false;
    bool bindRight = false;
    std::optional<QString> symbol; ///< set for symbols, flags and markers
};

// ---- tables --------------------------------------------------------------------

const QSet<QString> &edgePunctuation();
const QHash<QString, Sym> &symbolWords();
const QHash<QString, QString> &quoteWords();
const QSet<QString> &dashWords();
const QHash<QString, QString> &caseFormatters();
const QHash<QString, QString> &devPhrases();
const QHash<QString, QString> &codeOnlyPhrases();
const QHash<QString, QString> &devSingles();
const QHash<QString, QString> &codeOnlySingles();
const QHash<QString, QString> &proseSingles();
const QHash<QString, QString> &acronyms();
const QHash<QString, qint64> &ones();
const QHash<QString, qint64> &tens();
const QHash<QString, qint64> &scales();
const QHash<QString, QString> &issueVerbs();
const QHash<QString, QString> &extensionAliases();
const QSet<QString> &knownExtensions();
const QSet<QString> &notStems();
const QSet<QString> &dotfiles();
const QSet<QString> &binaries();
const QSet<QString> &spanBreakers();
const QSet<QString> &callKeywords();
/// Two-word continuations of a long flag; three-word entries are matched by
/// `dash` as well.
const QSet<QString> &longFlagPairs();

// ---- the token model ------------------------------------------------------------

/// Splits one line at spaces and peels edge punctuation into lead and trail.
QList<Tok> tokens(const QString &line);
/// The tokens' texts one space apart.
QString join(const QList<Tok> &toks);
/// Has letters or digits and starts with "-" or holds . / _ ~ # @ or a backslash.
bool looksLikeCode(const Tok &tok);

struct SymbolKey {
    QString key;
    int len = 0;
    bool operator==(const SymbolKey &) const = default;
};
/// The symbol phrase (one or two words) starting at token i, if any.
std::optional<SymbolKey> symbolKey(const QList<Tok> &toks, qsizetype i);

// ---- identifiers and vocabulary ---------------------------------------------------

/// «camel case user name» → userName; also pascal, snake, kebab, constant.
QString identifiers(const QString &text);
QString cased(const QStringList &words, const QString &style);
/// Tool names and acronyms as their makers write them.
QString words(const QString &text, DictationSurface surface);

// ---- written forms and numbers ----------------------------------------------------

QString written(const QString &text, DictationSurface surface);
bool isNumberWord(const QString &lowerWord);
/// The lower-cased number words from token `from` on (a pausing trail ends it).
QStringList numberRun(const QList<Tok> &toks, qsizetype from);
/// The words added up with their scales; none on overflow or other words.
std::optional<qint64> numberValue(const QStringList &words);
/// Digits side by side; only when every word is a single digit (zero to nine).
std::optional<QString> digitRun(const QStringList &words);
/// Two or more groups of two digits said one after the other («eighty
/// eighty», «twenty twenty five») written side by side.
std::optional<QString> pairRun(const QStringList &words);

// ---- spoken symbols -----------------------------------------------------------------

QString symbols(const QString &text, DictationSurface surface);
QList<Tok> symbolLine(const QList<Tok> &toks, DictationSurface surface);
QList<bool> evidence(const QList<Tok> &toks, const QList<bool> &literal, DictationSurface surface);

struct Marker {
    QString text;
    int used = 0;
    bool capitalise = false;
    bool operator==(const Marker &) const = default;
};
std::optional<Marker> lineMarker(const QList<Tok> &toks, qsizetype at, const QString &key, DictationSurface surface);

struct Dash {
    QString text;
    bool bindLeft = false;
    bool bindRight = false;
    int used = 0;
    bool operator==(const Dash &) const = default;
};
Dash dash(const QList<Tok> &toks, qsizetype at, bool lastIsIdentifier);

// ---- key terms and inline code -------------------------------------------------------

QString matchTerms(const QString &text, const QStringList &terms);
QStringList termParts(const QString &term);
QString markdownCode(const QString &text, const QStringList &terms);

// ---- entry point ---------------------------------------------------------------------

/// The steps in order: written forms, identifiers, vocabulary, symbols, key
/// terms, and inline code where the surface takes markdown. Blank text comes
/// back unchanged.
QString apply(const QString &text, DictationSurface surface, const QStringList &terms);

} // namespace Velto::DevGrammar
