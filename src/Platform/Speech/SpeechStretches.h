#pragma once

// How one utterance is cut into stretches that are decoded apart, and how
// their texts are joined again into the text of one utterance.

#include <QtCore/QString>

#include <span>

namespace Velto::Platform::Stretches {

/// The sample in [from, to) of `audio` (16 kHz) where a cut is least likely
/// to fall inside a word: the middle of the quietest 50 ms, the latest of
/// equals. `to` when the range is shorter than 50 ms.
qsizetype quietestPoint(std::span<const float> audio, qsizetype from, qsizetype to);

/// `before` and then `after`, said `pauseSeconds` apart in one utterance, as
/// one text: one space between them, and where the speaker went on with the
/// same sentence (a pause too short for a sentence's end, `before` ending on
/// a word no sentence ends with or without a full stop, `after` opening with
/// a word that carries a sentence on), the full stop a recogniser puts at the
/// end of every stretch is dropped and `after` does not open with a capital
/// (the word "I", acronyms and names written with inner capitals keep
/// theirs).
QString join(const QString &before, const QString &after, double pauseSeconds);

/// Where `head` and then `tail` (both trimmed, neither empty) meet in join():
/// whether the full stop `head` ends with goes, and whether the first letter
/// of `tail` turns lower case. Reads only the ends of both, so a text can be
/// joined onto at a cost that does not grow with its length.
struct Seam {
    bool dropsStop = false;
    bool lowersFirst = false;
};
Seam seam(QStringView head, QStringView tail, double pauseSeconds);

/// A pause shorter than this is a forced cut between two words, never the
/// end of a sentence.
inline constexpr double kSentencePauseSeconds = 0.2;

} // namespace Velto::Platform::Stretches
