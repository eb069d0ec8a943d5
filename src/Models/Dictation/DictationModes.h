#pragma once

#include "Core/Json/JsonEncode.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// The writing rules of a dictation mode. The string rules are open
/// vocabularies read by the formatter. Every key is optional in JSON.
struct ModeRules {
    bool greeting = true;
    std::optional<QString> signOff; ///< "sign_off"
    QString fillers = QStringLiteral("remove");
    QString punctuation = QStringLiteral("infer");
    QString textCase = QStringLiteral("sentence"); ///< "case"
    bool rewrite = false;
    QString structure = QStringLiteral("prose");
    bool emoji = false;
    std::optional<qint64> maxParagraphs; ///< "max_paragraphs"
    qint64 dictionaryWeight = 1;         ///< "dictionary_weight"
    bool commands = true;

    /// Written in the service's own order, which differs from the fields':
    /// greeting, fillers, punctuation, rewrite, structure, emoji, commands,
    /// sign_off?, case, max_paragraphs?, dictionary_weight.
    Json::OrderedObject toJson() const;
    /// Absent or null keys take the defaults; a wrong type fails the decode.
    static ModeRules fromJson(const QJsonObject &object);

    bool operator==(const ModeRules &other) const;
};

/// A named output mode bound to applications. A binding is a whole
/// application id, or a prefix ending in "." ("com.jetbrains.").
struct DictationMode {
    QString key; ///< also the mode's identity
    QString label;
    QStringList bindings;
    bool isFallback = false;
    ModeRules rules;

    QString id() const { return key; }

    /// "key", "label", "bindings", "isFallback", "rules", always.
    Json::OrderedObject toJson() const;
    /// "key" is required; the others default (label to the key).
    static DictationMode fromJson(const QJsonObject &object);

    /// The five built-in modes: default, chat, email, code, notes.
    static const QList<DictationMode> &seeded();

    bool operator==(const DictationMode &other) const;
};

/// Combining the service's modes with the built-in ones, and choosing the
/// mode of the focused application. Pure functions.
namespace DictationModes {

/// The modes in force: the sent modes first (built-in modes of the same key
/// merge their remaining bindings into them), then the built-in modes no sent
/// mode replaced, without the bindings the sent modes claimed.
QList<DictationMode> merged(const QList<DictationMode> &token);

/// An exact binding anywhere beats a prefix binding anywhere; then the first
/// fallback mode; then the built-in "default".
DictationMode select(const std::optional<QString> &appId, const QList<DictationMode> &modes);

} // namespace DictationModes

} // namespace Velto
