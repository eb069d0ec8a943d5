/*
 * Writes the request bodies as ordered JSON objects and reads the small answers. The bodies differ
 * in how they treat a missing value: insertIfPresent leaves the key out, orNull writes null, and
 * nonEmpty, applied before either, makes an empty text count as missing. Changing one for another
 * changes what the service is told, for instance "clear this" instead of nothing at all.
 */
#include "Models/Bodies.h"

#include "Core/Json/JsonDecode.h"

namespace Velto {

namespace {
// Keeps the key in the object when there is no value. Only an absent value becomes null; an empty
// text is written as "" unless it went through nonEmpty first.
QJsonValue orNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
} // namespace

Json::OrderedObject ExchangeBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("code"), code);
}

ExchangeResponse ExchangeResponse::fromJson(const QJsonObject &object)
{
    return {Json::required<QString>(object, QStringLiteral("token")),
            Json::required<User>(object, QStringLiteral("user"))};
}

// With only a role given the body has that one key, and with nothing given it is {}. A `completed`
// of false counts as given and is written.
Json::OrderedObject OnboardingBody::toJson() const
{
    Json::OrderedObject o;
    o.insertIfPresent(QStringLiteral("role"), role);
    o.insertIfPresent(QStringLiteral("source"), source);
    o.insertIfPresent(QStringLiteral("completed"), completed);
    return o;
}

// The values fill the struct by position. Role and source have the same type, so swapping them,
// here or in the declaration, would still compile.
OnboardingState OnboardingState::fromJson(const QJsonObject &object)
{
    return {Json::required<bool>(object, QStringLiteral("onboarded")),
            Json::optional<QString>(object, QStringLiteral("onboardingRole")),
            Json::optional<QString>(object, QStringLiteral("onboardingSource"))};
}

Json::OrderedObject RenameNoteBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("title"), title);
}

Json::OrderedObject NoteContextBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("workspaceVisible"), workspaceVisible);
}

NoteContext NoteContext::fromJson(const QJsonObject &object)
{
    return {Json::required<bool>(object, QStringLiteral("workspaceVisible"))};
}

Json::OrderedObject TaskStatusBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("status"), status);
}

AudioURL AudioURL::fromJson(const QJsonObject &object)
{
    return {Json::required<QString>(object, QStringLiteral("url")),
            Json::required<qint64>(object, QStringLiteral("expiresAt"))};
}

namespace {
// An empty text counts as none: it clears a field or leaves it out.
std::optional<QString> nonEmpty(const std::optional<QString> &value)
{
    return value && !value->isEmpty() ? value : std::nullopt;
}
} // namespace

// The variant holds one alternative, hence one key: a Priority of "" gives {"priority": null}, a
// Status of "done" gives {"status": "done"}. A default-constructed edit holds a Status with an
// empty text, which is written as it is. A new alternative needs its own branch, or it is sent as
// {}.
Json::OrderedObject TaskEdit::toJson() const
{
    Json::OrderedObject o;
    if (const auto *s = std::get_if<Status>(&change))
        o.insert(QStringLiteral("status"), s->value);
    else if (const auto *p = std::get_if<Priority>(&change))
        o.insert(QStringLiteral("priority"), orNull(nonEmpty(p->value)));
    else if (const auto *d = std::get_if<DueDate>(&change))
        o.insert(QStringLiteral("dueDate"), orNull(nonEmpty(d->value)));
    return o;
}

// A new task has nothing to clear, so empty optionals vanish where TaskEdit writes null: assignee
// "" and priority "high" give the keys noteId, text and priority. The note id and text are written
// even when empty.
Json::OrderedObject NewTaskBody::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("noteId"), noteId);
    o.insert(QStringLiteral("text"), text);
    o.insertIfPresent(QStringLiteral("assignee"), nonEmpty(assignee));
    o.insertIfPresent(QStringLiteral("dueDate"), nonEmpty(dueDate));
    o.insertIfPresent(QStringLiteral("priority"), nonEmpty(priority));
    return o;
}

Json::OrderedObject ShareBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("includeAudio"), includeAudio);
}

Json::OrderedObject GrantBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("email"), email).insert(QStringLiteral("role"), role);
}

Json::OrderedObject SendSummaryBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("emails"), emails);
}

Json::OrderedObject JiraBody::toJson() const
{
    return Json::OrderedObject()
        .insert(QStringLiteral("projectKey"), projectKey)
        .insert(QStringLiteral("issueType"), issueType);
}

Json::OrderedObject GenerateSummaryBody::toJson() const
{
    return Json::OrderedObject()
        .insert(QStringLiteral("shapeRef"), shapeRef)
        .insert(QStringLiteral("regenerate"), regenerate);
}

// The label skips nonEmpty, so "" is sent as "" and only an absent one as null. A
// default-constructed change holds an absent Label and therefore clears the label; set the variant
// before sending.
Json::OrderedObject SummaryChange::toJson() const
{
    Json::OrderedObject o;
    if (const auto *l = std::get_if<Label>(&change))
        o.insert(QStringLiteral("label"), orNull(l->value));
    else if (const auto *p = std::get_if<Pinned>(&change))
        o.insert(QStringLiteral("pinned"), p->value);
    return o;
}

Json::OrderedObject InviteBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("email"), email).insert(QStringLiteral("role"), role);
}

Json::OrderedObject RoleBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("role"), role);
}

// Only absent fields are left out; a key or address that is present but empty is sent as "".
Json::OrderedObject ConnectBody::toJson() const
{
    Json::OrderedObject o;
    o.insertIfPresent(QStringLiteral("apiKey"), apiKey);
    o.insertIfPresent(QStringLiteral("serverUrl"), serverUrl);
    return o;
}

// QMap iterates in key order, so the inner keys come out sorted, whatever order they were added
// in. An empty map still writes {"config": {}}.
Json::OrderedObject ConfigBody::toJson() const
{
    Json::OrderedObject inner;
    for (auto it = config.cbegin(); it != config.cend(); ++it)
        inner.insert(it.key(), it.value());
    return Json::OrderedObject().insert(QStringLiteral("config"), inner);
}

Json::OrderedObject EnabledBody::toJson() const
{
    return Json::OrderedObject().insert(QStringLiteral("enabled"), enabled);
}

} // namespace Velto
