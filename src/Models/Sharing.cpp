/*
 * Turns the service's JSON answers about sharing a note into plain records and answers two
 * questions about them. Each fromJson reads its keys straight into the record's fields, and the
 * list records decode their elements in the same call. Dates take their own path through dateAt,
 * which keeps a field even when its value can't be read, and live() later reads them through
 * dated, which drops such values.
 */
#include "Models/Sharing.h"

#include "Core/Json/JsonDecode.h"

namespace Velto {

namespace {
// Present with a readable date; a null or unreadable one counts as none.
std::optional<QDateTime> dated(const std::optional<ServerDate> &date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date->date();
}

std::optional<ServerDate> dateAt(const QJsonObject &object, const QString &key)
{
    // ServerDate reads any value; only an absent key is no field at all.
    if (!object.contains(key))
        return std::nullopt;
    // A key holding null still gives a present field, so such a link compares unequal to one
    // without the key, though live() treats both alike.
    return ServerDate::fromJsonValue(object.value(key));
}
} // namespace

ShareLink ShareLink::fromJson(const QJsonObject &object)
{
    // The values fill the fields by position, so their order must follow the struct's declaration.
    // Swapping the two dates would still compile.
    return {Json::required<QString>(object, QStringLiteral("token")),
            Json::optional<bool>(object, QStringLiteral("includeAudio")), dateAt(object, QStringLiteral("expiresAt")),
            dateAt(object, QStringLiteral("revokedAt"))};
}

bool ShareLink::live(const QDateTime &now) const
{
    // Revocation is tested before expiry, so a revoked link stays dead even with an expiry far
    // ahead.
    if (dated(revokedAt))
        return false;
    // The comparison is strict: a link expiring at 12:00:00 works at 11:59:59 and no longer at
    // 12:00:00.
    if (const auto expiry = dated(expiresAt))
        return *expiry > now;
    return true;
}

ShareLinks ShareLinks::fromJson(const QJsonObject &object)
{
    return {Json::required<QList<ShareLink>>(object, QStringLiteral("items"))};
}

MintedShare MintedShare::fromJson(const QJsonObject &object)
{
    return {Json::required<QString>(object, QStringLiteral("token")),
            Json::optional<bool>(object, QStringLiteral("includeAudio")), dateAt(object, QStringLiteral("expiresAt"))};
}

NoteGrant NoteGrant::fromJson(const QJsonObject &object)
{
    return {Json::required<QString>(object, QStringLiteral("id")),
            Json::required<QString>(object, QStringLiteral("email")),
            Json::optional<QString>(object, QStringLiteral("name")),
            Json::required<QString>(object, QStringLiteral("role")),
            Json::optional<bool>(object, QStringLiteral("hasAccount"))};
}

QString NoteGrant::displayName() const
{
    // A name made only of spaces isn't empty, so it is shown as it stands.
    return name && !name->isEmpty() ? *name : email;
}

NoteGrants NoteGrants::fromJson(const QJsonObject &object)
{
    return {Json::required<QList<NoteGrant>>(object, QStringLiteral("items"))};
}

CreatedGrant CreatedGrant::fromJson(const QJsonObject &object)
{
    return {Json::required<QString>(object, QStringLiteral("email")),
            Json::optional<bool>(object, QStringLiteral("isNew"))};
}

NoteParticipants::Person NoteParticipants::Person::fromJson(const QJsonObject &object)
{
    return {Json::required<QString>(object, QStringLiteral("name")),
            Json::required<QStringList>(object, QStringLiteral("suggestedEmails"))};
}

NoteParticipants NoteParticipants::fromJson(const QJsonObject &object)
{
    return {Json::required<QList<Person>>(object, QStringLiteral("participants"))};
}

SentSummary SentSummary::fromJson(const QJsonObject &object)
{
    return {Json::optional<qint64>(object, QStringLiteral("sent"))};
}

} // namespace Velto
