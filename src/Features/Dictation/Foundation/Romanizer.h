#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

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

} // namespace Romanizer

} // namespace Velto
