#pragma once

// What can be learned when the user edits text that dictation typed: the
// words that changed, a verdict on each change (a spelling pair, a word, or
// a refusal with a short reason) and the merge of accepted lessons into what
// is already known. Pure functions: no state, no input or output, no log;
// safe on any thread.
//
// "Characters" are user-perceived characters (grapheme clusters) throughout,
// and lower-casing ignores the user's locale.

#include "Models/Dictation/CommandPhrase.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <iosfwd>
#include <optional>

namespace Velto::AutoLearn {

/// One word of a text: its core (leading and trailing characters that are
/// neither letters nor numbers removed) and whether a sentence starts there.
struct Word {
    QString core;
    bool startsSentence = false;
    bool operator==(const Word &) const = default;
};

/// One changed stretch: 1 to 3 typed words the user replaced by one word.
struct Candidate {
    QString typed;      ///< the replaced typed words, joined by single spaces
    QString kept;       ///< the one word the user put in their place
    QStringList before; ///< up to 2 kept words just before it, oldest first
    QStringList after;  ///< up to 2 kept words just after it
    bool sentenceStart = false;
    bool operator==(const Candidate &) const = default;
};

/// The judgement on one candidate.
struct Verdict {
    enum class Kind { LearnSpelling, LearnWord, Reject };
    Kind kind = Kind::Reject;
    /// LearnSpelling: from; LearnWord: the word; Reject: the reason.
    QString first;
    /// LearnSpelling: to; empty otherwise.
    QString second;

    static Verdict learnSpelling(const QString &from, const QString &to) { return {Kind::LearnSpelling, from, to}; }
    static Verdict learnWord(const QString &word) { return {Kind::LearnWord, word, {}}; }
    static Verdict reject(const QString &reason) { return {Kind::Reject, reason, {}}; }
    bool operator==(const Verdict &) const = default;
};

/// A lesson a merge did not take, with why.
struct Skipped {
    QString lesson;
    QString reason;
    bool operator==(const Skipped &) const = default;
};

/// What is known already: replacement pairs and terms.
struct Existing {
    QList<ReplacementPair> pairs;
    QStringList terms;
};

/// The outcome of a merge, each list in the order of the verdicts.
struct Merged {
    QList<ReplacementPair> pairs;
    QStringList terms;
    QList<Skipped> skipped;
    bool operator==(const Merged &) const = default;
};

/// The alignment table's limit: typed words times kept words.
inline constexpr qsizetype maxTableSize = 400'000;
/// More changed regions than this mean a rewrite, not corrections.
inline constexpr int maxRegions = 8;

QList<Word> words(const QString &text);
/// At most one candidate: the single changed stretch between the common
/// beginning and end of both texts.
QList<Candidate> candidates(const QString &typed, const QString &kept);
/// Up to `max` candidates from a word alignment of both texts.
QList<Candidate> alignedCandidates(const QString &typed, const QString &kept, int max);
Verdict verdict(const Candidate &candidate);
/// The reason a change alters the meaning (number, negation, weekday,
/// month, pronoun), or nullopt.
std::optional<QString> meaningChange(const QString &typed, const QString &kept);
Merged merge(const QList<Verdict> &verdicts, const Existing &existing);

/// Lower-cased, only letters and numbers kept.
QString letters(const QString &text);
/// The sound key: an onset code, then consonant class digits.
QString key(const QString &text);
/// Levenshtein distance over user-perceived characters.
int editDistance(const QString &a, const QString &b);
bool soundsAlike(const QString &a, const QString &b);
/// The word occurs in the text as a whole word, ignoring case.
bool containsWord(const QString &word, const QString &text);

/// Lower case by the Unicode default mapping, whatever the locale.
QString lowered(const QString &text);
/// The number of user-perceived characters.
qsizetype length(const QString &text);
/// The first `count` user-perceived characters.
QString prefix(const QString &text, qsizetype count);

// Readable test failures.
void PrintTo(const Verdict &verdict, std::ostream *os);
void PrintTo(const Candidate &candidate, std::ostream *os);
void PrintTo(const Skipped &skipped, std::ostream *os);

} // namespace Velto::AutoLearn

Q_DECLARE_TYPEINFO(Velto::AutoLearn::Word, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Velto::AutoLearn::Candidate, Q_RELOCATABLE_TYPE);
