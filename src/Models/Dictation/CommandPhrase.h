#pragma once

#include "Core/Json/JsonDecode.h"
#include "Core/Json/JsonEncode.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The actions a spoken command can trigger. Raw values are the case names;
/// building one matches exactly ("selectAll", not "select all" or "selectall").
enum class VoiceCommandAction { paragraph, newline, scratch, bullets, shorten, undo, send, selectAll };
QString rawValue(VoiceCommandAction action);
std::optional<VoiceCommandAction> voiceCommandActionFromRaw(const QString &raw);
QList<VoiceCommandAction> allVoiceCommandActions();
inline size_t qHash(VoiceCommandAction a, size_t seed = 0)
{
    return ::qHash(int(a), seed);
}

/// A spoken phrase and what it stands for: kind "command" (an action) or
/// "snippet" (replaced by its body).
struct CommandPhrase {
    QString kind;
    QString phrase;
    std::optional<QString> action; ///< normally a VoiceCommandAction raw value
    std::optional<QString> body;   ///< the text a snippet inserts

    /// "kind", "phrase", then "action" and "body" when present.
    Json::OrderedObject toJson() const;
    /// "kind" and "phrase" required; "action" and "body" optional.
    static CommandPhrase fromJson(const QJsonObject &object);

    /// The ten built-in commands.
    static const QList<CommandPhrase> &seeded();

    bool operator==(const CommandPhrase &other) const;
};

/// A spelling replacement: `from` as recognised, `to` as written.
struct ReplacementPair {
    QString from;
    QString to;

    Json::OrderedObject toJson() const;
    static ReplacementPair fromJson(const QJsonObject &object);

    bool operator==(const ReplacementPair &other) const;
};

namespace Json {
/// A VoiceCommandAction is its raw value as a JSON string.
template <>
struct Codec<VoiceCommandAction> {
    static std::optional<VoiceCommandAction> decode(const QJsonValue &v);
};
} // namespace Json

} // namespace Velto
