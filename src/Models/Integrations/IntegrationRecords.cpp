/*
 * Turns the service's JSON objects into plain records, one fromJson for each record type, and
 * words two kinds of status for display. The list wrappers do no more than read a required "items"
 * array, while the larger records are filled field by field. Connection and NoteAction store the
 * status as received, and statusLabel translates it on each call, so code that tests a status
 * should use the stored word and not the label.
 */
#include "Models/Integrations/IntegrationRecords.h"

namespace Velto {

using namespace Json;

namespace {
// Reads Latin-1, so the literals passed in must stay within it; UTF-8 text beyond ASCII would come
// out garbled. It serves for fallback values and labels as well as JSON keys.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}
} // namespace

CatalogEntry CatalogEntry::fromJson(const QJsonObject &o)
{
    // The values are matched to the struct's fields by position. Many share a type, so reordering
    // the fields in CatalogEntry without reordering this list would still compile and silently
    // swap texts.
    return {required<QString>(o, key("provider")),  required<QString>(o, key("name")),
            required<QString>(o, key("category")),  required<QString>(o, key("blurb")),
            optional<QString>(o, key("valueProp")), optional<QStringList>(o, key("features")),
            required<QString>(o, key("authKind")),  optional<QString>(o, key("availability"))};
}

Catalog Catalog::fromJson(const QJsonObject &o)
{
    return {required<QList<CatalogEntry>>(o, key("items"))};
}

IntegrationTool IntegrationTool::fromJson(const QJsonObject &o)
{
    // Tries "name", then "id", and finally settles for the word "tool", so a tool without either
    // still has something to show.
    return {firstOf<QString>(o, {key("name"), key("id")}).value_or(key("tool")), lenient<bool>(o, key("write"))};
}

GoogleFeatureState GoogleFeatureState::fromJson(const QJsonObject &o)
{
    return {optional<bool>(o, key("granted")), optional<bool>(o, key("enabled"))};
}

Connection Connection::fromJson(const QJsonObject &o)
{
    Connection c;
    c.id = required<QString>(o, key("id"));
    c.provider = required<QString>(o, key("provider"));
    // A connection without a readable status counts as active, so isActive() is true and the label
    // is "Connected".
    c.status = lenient<QString>(o, key("status"), key("active"));
    c.accountLabel = lenient<QString>(o, key("accountLabel"));
    c.scopes = lenient<QStringList>(o, key("scopes"));
    // The ConfigValue codec accepts every JSON value: a setting holding a number keeps its entry
    // but has no text.
    c.config = lenient<QMap<QString, ConfigValue>>(o, key("config"));
    c.tools = lenient<QList<IntegrationTool>>(o, key("tools"));
    c.createdAt = lenient<ServerDate>(o, key("createdAt"));
    c.expiresAt = lenient<ServerDate>(o, key("expiresAt"));
    c.features = lenient<QMap<QString, GoogleFeatureState>>(o, key("features"));
    return c;
}

QString Connection::statusLabel() const
{
    if (status == u"active")
        return key("Connected");
    if (status == u"expired")
        return key("Reconnect");
    if (status == u"revoked")
        return key("Disconnected");
    // Comparison is exact, so an empty status, an unfamiliar word or "Active" with a capital ends
    // up as "Error".
    return key("Error");
}

Connections Connections::fromJson(const QJsonObject &o)
{
    return {required<QList<Connection>>(o, key("items"))};
}

ResourceOption ResourceOption::fromJson(const QJsonObject &o)
{
    ResourceOption r;
    r.id = required<QString>(o, key("id"));
    // The id must be read before this line because it is the last resort for the label: an option
    // with only the id "c1" is labelled "c1".
    r.label = firstOf<QString>(o, {key("label"), key("name")}).value_or(r.id);
    r.subtitle = firstOf<QString>(o, {key("subtitle"), key("description")});
    return r;
}

Resources Resources::fromJson(const QJsonObject &o)
{
    return {required<QList<ResourceOption>>(o, key("items"))};
}

NoteAction NoteAction::fromJson(const QJsonObject &o)
{
    NoteAction a;
    a.id = required<QString>(o, key("id"));
    a.provider = lenient<QString>(o, key("provider"), QString());
    // The fallback "pending" has no case of its own in statusLabel and so shows as "Queued".
    a.status = lenient<QString>(o, key("status"), key("pending"));
    a.externalUrl = lenient<QString>(o, key("externalUrl"));
    a.externalRef = firstOf<QString>(o, {key("externalRef"), key("externalId")});
    a.error = lenient<QString>(o, key("error"));
    a.createdAt = lenient<ServerDate>(o, key("createdAt"));
    return a;
}

QString NoteAction::statusLabel() const
{
    if (status == u"success")
        return key("Sent");
    if (status == u"failed" || status == u"error")
        return key("Failed");
    if (status == u"running")
        return key("Sending");
    if (status == u"needs_confirmation")
        return key("Confirm");
    // Unfamiliar statuses land here together with "pending", so a new service status shows as
    // waiting, not as failed.
    return key("Queued");
}

NoteActions NoteActions::fromJson(const QJsonObject &o)
{
    return {required<QList<NoteAction>>(o, key("items"))};
}

ConnectorIdentity ConnectorIdentity::fromJson(const QJsonObject &o)
{
    // Matched by position as well: the last three fields share one type, so their order must
    // follow the struct.
    return {required<QString>(o, key("id")), required<QString>(o, key("connector")),
            optional<QString>(o, key("teamName")), optional<QString>(o, key("label")),
            optional<QString>(o, key("installationStatus"))};
}

ConnectorStatus ConnectorStatus::fromJson(const QJsonObject &o)
{
    // Unlike the "items" lists, this one is optional, so an answer without "identities" is still
    // accepted.
    return {optional<QList<ConnectorIdentity>>(o, key("identities"))};
}

MeetingSettings MeetingSettings::fromJson(const QJsonObject &o)
{
    return {optional<bool>(o, key("autoJoin"))};
}

ConnectStart ConnectStart::fromJson(const QJsonObject &o)
{
    return {optional<QString>(o, key("authorizeUrl"))};
}

GoogleFeatureAnswer GoogleFeatureAnswer::fromJson(const QJsonObject &o)
{
    return {optional<bool>(o, key("needsConsent"))};
}

JiraPush JiraPush::fromJson(const QJsonObject &o)
{
    return {optional<int>(o, key("count"))};
}

} // namespace Velto
