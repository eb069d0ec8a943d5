#pragma once

#include "Features/Dictation/Foundation/LanguageProfile.h"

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

} // namespace Velto::DictationLanguages
