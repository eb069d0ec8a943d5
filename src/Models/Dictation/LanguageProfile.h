#pragma once

#include "Core/Json/JsonDecode.h"
#include "Core/Json/JsonEncode.h"
#include "Models/Dictation/ScriptGuard.h"

#include <QtCore/QJsonObject>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// A dictation language as the formatter sees it: hesitation sounds, what
/// ends a sentence or marks a pause, and the letters it is written in.
/// Characters are grapheme clusters held as strings.
struct LanguageProfile {
    QString code;        ///< lower case: "en", "hi-latn"
    QString displayName; ///< English name: "English", "Hinglish"
    ScriptFamily script = ScriptFamily::latin;
    QStringList fillers;        ///< hesitation sounds ("um")
    QStringList commaHedges;    ///< matched only with a following comma ("you know,")
    QStringList lexicalFillers; ///< filler words that are also ordinary words
    bool capitalisesStandaloneI = false;
    QSet<QString> sentenceEnders;
    QSet<QString> pauseMarks;
    QString terminalMark = QStringLiteral(".");
    bool usesSpaces = true;

    /// The regular-expression source that matches one filler (and, when
    /// asked, one comma hedge); none when there is nothing to match.
    std::optional<QString> fillerPattern(bool includingHedges) const;
    /// Whether a space belongs between the last character of the text so far
    /// and the first of the piece to be joined.
    bool joinSpace(const std::optional<QString> &before, const std::optional<QString> &after) const;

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
/// A code without a script entry is written in its own letters.
struct Selection {
    QStringList codes;               ///< most preferred first
    QHash<QString, QString> scripts; ///< code to "latin" or "native"

    /// The profiles of `codes`, in order; codes that name no profile
    /// exactly are skipped.
    QList<LanguageProfile> profiles() const;

    /// {"codes": [...], "scripts": {...}}, script entries by code.
    Json::OrderedObject toJson() const;
    /// Both keys are required; a script that is not a string fails.
    static Selection fromJson(const QJsonObject &object);

    bool operator==(const Selection &) const = default;
};

} // namespace Velto::DictationLanguages
