#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// Writes Devanagari in Latin letters with common Hinglish spellings. A word
/// is spelled by the user's learned spelling, else a fixed lexicon, else
/// letter rules that drop the unspoken inherent "a". Pure functions.
namespace Romanizer {

/// A map from Devanagari word to the user's preferred Latin spelling.
using Spellings = QHash<QString, QString>;

/// True when the text holds a scalar in U+0900–U+097F or U+A8E0–U+A8FF.
bool needsRomanizing(const QString &text);

/// The text with every Devanagari word in Latin letters, Devanagari digits
/// as ASCII digits and dandas as full stops; everything else unchanged.
QString toLatin(const QString &text, const Spellings &personal = {});

/// The Latin spelling of one Devanagari word.
QString resolve(const QString &word, const Spellings &personal = {});

/// A spelling the user taught by retyping a romanised word.
struct Learned {
    QString word;     ///< the Devanagari word, trimmed, in NFC
    QString spelling; ///< the user's Latin spelling, trimmed
    bool operator==(const Learned &) const = default;
};

/// The pair to keep when the user typed `to` in place of the romanisation
/// of `from`; none when it is no single Devanagari word, the typed text is
/// empty, longer than 64 characters, multi-line or not Latin, or the rules
/// already spell it so. A text capitalised only at its start is lower-cased.
std::optional<Learned> learn(const QString &from, const QString &to);

} // namespace Romanizer

} // namespace Velto
