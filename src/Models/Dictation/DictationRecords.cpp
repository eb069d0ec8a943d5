/*
 * Maps the dictation records to and from JSON, one key per field. Each fromJson starts from a
 * default-built struct and fills it through required or optional, so the choice between those two
 * decides whether a missing key fails the decode or leaves a fallback. Each toJson inserts keys
 * one after another into an ordered object, and nested records are encoded by their own toJson.
 * The functions share no state, so they can be called in any order.
 */
#include "Models/Dictation/DictationRecords.h"

#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationSession.h"

namespace Velto {

using Json::optional;
using Json::required;

DictationSettingsResponse DictationSettingsResponse::fromJson(const QJsonObject &o)
{
    DictationSettingsResponse r;
    // These fallbacks repeat the member initialisers in the header. Change both together, or a
    // default-built struct and one decoded from an empty object stop comparing equal.
    r.enabled = optional<bool>(o, QStringLiteral("enabled")).value_or(true);
    r.keepText = optional<bool>(o, QStringLiteral("keepText")).value_or(true);
    r.onDeviceOnly = optional<bool>(o, QStringLiteral("onDeviceOnly")).value_or(false);
    // Stays an optional so that an absent number of days remains distinct from 0.
    r.retentionDays = optional<qint64>(o, QStringLiteral("retentionDays"));
    r.autoLearn = optional<bool>(o, QStringLiteral("autoLearn")).value_or(false);
    return r;
}

SttToken SttToken::fromJson(const QJsonObject &o)
{
    SttToken r;
    // The only key an answer must carry. The rest fall back, so an object holding just a token
    // decodes with expiresIn 60 and empty lists.
    r.token = required<QString>(o, QStringLiteral("token"));
    r.expiresIn = optional<qint64>(o, QStringLiteral("expiresIn")).value_or(60);
    r.onDeviceOnly = optional<bool>(o, QStringLiteral("onDeviceOnly")).value_or(false);
    r.keyterms = optional<QStringList>(o, QStringLiteral("keyterms")).value_or(QStringList{});
    r.replacements =
        optional<QList<ReplacementPair>>(o, QStringLiteral("replacements")).value_or(QList<ReplacementPair>{});
    r.modes = optional<QList<DictationMode>>(o, QStringLiteral("modes")).value_or(QList<DictationMode>{});
    r.commands = optional<QList<CommandPhrase>>(o, QStringLiteral("commands")).value_or(QList<CommandPhrase>{});
    return r;
}

Json::OrderedObject TranscribeBody::toJson() const
{
    // All three keys are written unconditionally; an empty list goes out as an empty array rather
    // than being left out.
    Json::OrderedObject o;
    o.insert(QStringLiteral("audio"), audio);
    o.insert(QStringLiteral("languages"), languages);
    o.insert(QStringLiteral("keyterms"), keyterms);
    return o;
}

TranscribeResponse TranscribeResponse::fromJson(const QJsonObject &o)
{
    TranscribeResponse r;
    r.text = required<QString>(o, QStringLiteral("text"));
    r.provider = optional<QString>(o, QStringLiteral("provider"));
    r.model = optional<QString>(o, QStringLiteral("model"));
    r.ms = optional<qint64>(o, QStringLiteral("ms"));
    return r;
}

Json::OrderedObject PolishContext::toJson() const
{
    Json::OrderedObject o;
    o.insertIfPresent(QStringLiteral("app"), app);
    o.insertIfPresent(QStringLiteral("windowTitle"), windowTitle);
    o.insertIfPresent(QStringLiteral("before"), before);
    // Tests presence, not content: a list that is present but empty is still written, and only an
    // absent one drops the key.
    if (terms)
        o.insert(QStringLiteral("terms"), *terms);
    o.insertIfPresent(QStringLiteral("after"), after);
    o.insertIfPresent(QStringLiteral("selected"), selected);
    return o;
}

Json::OrderedObject SttInfo::toJson() const
{
    Json::OrderedObject o;
    o.insertIfPresent(QStringLiteral("winner"), winner);
    o.insertIfPresent(QStringLiteral("trigger"), trigger);
    o.insertIfPresent(QStringLiteral("assemblyMs"), assemblyMs);
    o.insertIfPresent(QStringLiteral("deepgramMs"), deepgramMs);
    return o;
}

SttInfo SttInfo::fromJson(const QJsonObject &o)
{
    SttInfo r;
    r.winner = optional<QString>(o, QStringLiteral("winner"));
    r.trigger = optional<QString>(o, QStringLiteral("trigger"));
    r.assemblyMs = optional<qint64>(o, QStringLiteral("assemblyMs"));
    r.deepgramMs = optional<qint64>(o, QStringLiteral("deepgramMs"));
    return r;
}

Json::OrderedObject PolishBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("romanize"), romanize);
    o.insert(QStringLiteral("fixGrammar"), fixGrammar);
    o.insertIfPresent(QStringLiteral("modeKey"), modeKey);
    o.insert(QStringLiteral("directives"), directives);
    o.insertIfPresent(QStringLiteral("surface"), surface);
    // An empty list leaves the key out here, whereas directives above is written even when empty.
    if (!languages.isEmpty())
        o.insert(QStringLiteral("languages"), languages);
    if (scripts) {
        Json::OrderedObject s;
        // QMap iterates in ascending key order, so equal maps give the same key order: entries
        // added as "ur" then "hi" are written "hi", "ur".
        for (auto it = scripts->cbegin(); it != scripts->cend(); ++it)
            s.insert(it.key(), it.value());
        o.insert(QStringLiteral("scripts"), s);
    }
    if (accepts)
        o.insert(QStringLiteral("accepts"), *accepts);
    if (context)
        o.insert(QStringLiteral("context"), context->toJson());
    // Presence decides, so an empty but present list writes an empty array. Order and duplicates
    // are kept, as each pair is appended in turn.
    if (spellings) {
        Json::OrderedArray pairs;
        for (const ReplacementPair &p : *spellings)
            pairs.append(QJsonArray{p.from, p.to});
        o.insert(QStringLiteral("spellings"), pairs);
    }
    if (!rawDraft.isEmpty())
        o.insert(QStringLiteral("rawDraft"), rawDraft);
    if (stt)
        o.insert(QStringLiteral("stt"), stt->toJson());
    return o;
}

PolishResponse PolishResponse::fromJson(const QJsonObject &o)
{
    PolishResponse r;
    // Unlike the transcription answer, a missing text does not fail the decode; it reads as an
    // empty string.
    r.text = optional<QString>(o, QStringLiteral("text")).value_or(QString());
    r.polished = optional<bool>(o, QStringLiteral("polished"));
    r.model = optional<QString>(o, QStringLiteral("model"));
    r.ms = optional<qint64>(o, QStringLiteral("ms"));
    r.markup = optional<bool>(o, QStringLiteral("markup"));
    r.reason = optional<QString>(o, QStringLiteral("reason"));
    return r;
}

DictationSession DictationSession::fromJson(const QJsonObject &o)
{
    DictationSession r;
    r.id = required<QString>(o, QStringLiteral("id"));
    r.startedAt = required<qint64>(o, QStringLiteral("startedAt"));
    r.kind = required<QString>(o, QStringLiteral("kind"));
    // The optional is kept in a local because value_or below merges absent with empty. An answer
    // with app "" gives appKnown true, one without app gives appKnown false, and r.app is empty in
    // both.
    const std::optional<QString> app = optional<QString>(o, QStringLiteral("app"));
    r.app = app.value_or(QString());
    r.words = required<qint64>(o, QStringLiteral("words"));
    const std::optional<QString> text = optional<QString>(o, QStringLiteral("text"));
    r.text = text.value_or(QString());
    r.appKnown = app.has_value();
    // Overwrites the header's default of true, so the flag always reflects the decoded object.
    r.textKept = text.has_value();
    return r;
}

} // namespace Velto
