#pragma once

#include "Models/Dictation/ScriptGuard.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform::Language {
class LanguageRecognizer;
}

/// Which language a dictation's words were spoken in, as a profile code.
/// It answers only when the letters and the recogniser settle it, never
/// "en", and nothing for Hindi said in Latin letters.
namespace Velto::LanguageDetector {

/// The recogniser's choices for Latin-letter text, English first.
const QStringList &latinCandidates();
/// Words that, in Latin letters, mark a text as Hinglish on their own.
const QSet<QString> &hindiWords();
/// Hinglish words that mark a text only when two different ones occur.
const QSet<QString> &sharedHindiWords();

/// The profile code of the language of `text` ("es", "ar", "ja"...), or none.
/// `recognizer` is asked at most once, and only when the letters leave the
/// answer open.
std::optional<QString> language(const QString &text, const Platform::Language::LanguageRecognizer &recognizer);

/// How many letters (scalars with Unicode's Alphabetic property) of each
/// script family the text holds.
QHash<ScriptFamily, int> letterCounts(const QString &text);
/// The text lower-cased and split at everything that is neither a letter
/// nor an apostrophe.
QStringList words(const QString &text);

} // namespace Velto::LanguageDetector
