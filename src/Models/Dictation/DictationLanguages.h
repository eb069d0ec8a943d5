#pragma once

#include "Models/Dictation/LanguageProfile.h"
#include "Models/Dictation/ScriptGuard.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::DictationLanguages {

/// Whether Hindi is written in Latin letters or in its own script.
enum class Writing { latin, native };
/// Whether languages written in Arabic script keep it or use Latin letters.
enum class Letters { native, latin };
/// What the user speaks, as the settings offer it.
enum class Speaks { english, hinglish, hindi };

QString rawValue(Writing writing);
QString rawValue(Letters letters);
std::optional<Writing> writingFromRaw(const QString &raw);
std::optional<Letters> lettersFromRaw(const QString &raw);
/// "English", "Hinglish", "Hindi".
QString label(Speaks speaks);

/// The automatic choice: "en", then "hi" when Hindi is spoken, with a heard
/// language's profile code first when it is neither English nor Hindi.
Selection automatic(Writing writing, bool hindi, const std::optional<QString> &heard, Letters arabicScript);
/// Older settings: Hindi is on when the stored writing was "native" or the
/// stored language list held "hi".
bool hindi(const std::optional<QString> &migratingWriting, const std::optional<QStringList> &codes);
/// Older settings: Latin letters when the stored scripts map "ur" or "ar" to "latin".
Letters arabicScript(const std::optional<QMap<QString, QString>> &migrating);
/// The single older-style language name of a selection ("Hinglish", "English", ...).
QString legacyName(const Selection &selection);

// Everything below that takes a selection tidies it first, so an untidy one
// (as `automatic` gives) may be passed.

/// Known codes only, each once, at most three ("en" when none is left);
/// "latin" kept only for kept languages that can be written two ways.
Selection tidied(const Selection &selection);
/// The letters check's wish for each chosen language, plus "hi-latn".
ScriptGuard::Preferences preferences(const Selection &selection);
/// The code of the profile that formats `text`: the first chosen language
/// whose own letters the text holds, else the first Latin-letter one.
QString governing(const QString &text, const Selection &selection);
/// Whether some language must be turned into Latin letters by the service
/// (an Arabic-script language chosen in Latin letters).
bool lettersNeedCloud(const Selection &selection);
/// Whether Hindi is to be written in Latin letters (done on this computer).
bool romanize(const Selection &selection);
/// The letters map the service is sent: each chosen language that has
/// letters of its own, to "latin" or "native"; none when there is none.
std::optional<QMap<QString, QString>> wireScripts(const Selection &selection);
/// The letters a language may be written in.
QList<Letters> letterChoices(const QString &code);
/// Whether a language in Latin letters needs the service (Arabic script).
bool latinNeedsCloud(const QString &code);

} // namespace Velto::DictationLanguages
