#pragma once

#include "Features/Dictation/Foundation/ScriptGuard.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// A dictation language: its code, name, writing system and whether words
/// are separated by spaces. (The formatter's filler and punctuation tables
/// join these when the formatter is built.)
struct LanguageProfile {
    QString code; ///< lower case: "en", "hi-latn"
    QString displayName;
    ScriptFamily script = ScriptFamily::latin;
    bool usesSpaces = true;

    /// White-space separated pieces for languages written with spaces, word
    /// segments otherwise (at least one when the text holds a letter).
    qsizetype countWords(const QString &text) const;

    /// The 23 profiles, English first.
    static const QList<LanguageProfile> &all();
    static const QHash<QString, LanguageProfile> &byCode();
    /// Other names of a language, lower case, to its code.
    static const QHash<QString, QString> &aliases();
    /// English.
    static const LanguageProfile &defaultProfile();

    /// The profile code for a language name, code or locale identifier
    /// ("en_US", "pt-BR", "Hinglish"); none when nothing matches.
    static std::optional<QString> codeFor(const QString &name);
    /// The profile `codeFor()` finds, else the default profile.
    static LanguageProfile named(const QString &name);

    bool operator==(const LanguageProfile &) const = default;
};

} // namespace Velto

namespace Velto::DictationLanguages {

/// The chosen dictation languages and, per language code, "latin" or "native".
struct Selection {
    QStringList codes;
    QHash<QString, QString> scripts;
    bool operator==(const Selection &) const = default;
};

} // namespace Velto::DictationLanguages
