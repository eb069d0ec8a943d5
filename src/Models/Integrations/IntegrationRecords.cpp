#include "Models/Integrations/IntegrationRecords.h"

namespace Velto {

using namespace Json;

namespace {
QString s(const char *key)
{
    return QString::fromLatin1(key);
}
} // namespace

CatalogEntry CatalogEntry::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, s("provider")),
            required<QString>(o, s("name")),
            required<QString>(o, s("category")),
            required<QString>(o, s("blurb")),
            optional<QString>(o, s("valueProp")),
            optional<QStringList>(o, s("features")),
            required<QString>(o, s("authKind")),
            optional<QString>(o, s("availability"))};
}

Catalog Catalog::fromJson(const QJsonObject &o)
{
    return {required<QList<CatalogEntry>>(o, s("items"))};
}

IntegrationTool IntegrationTool::fromJson(const QJsonObject &o)
{
    return {firstOf<QString>(o, {s("name"), s("id")}).value_or(s("tool")), lenient<bool>(o, s("write"))};
}

GoogleFeatureState GoogleFeatureState::fromJson(const QJsonObject &o)
{
    return {optional<bool>(o, s("granted")), optional<bool>(o, s("enabled"))};
}

Connection Connection::fromJson(const QJsonObject &o)
{
    Connection c;
    c.id = required<QString>(o, s("id"));
    c.provider = required<QString>(o, s("provider"));
    c.status = lenient<QString>(o, s("status"), s("active"));
    c.accountLabel = lenient<QString>(o, s("accountLabel"));
    c.scopes = lenient<QStringList>(o, s("scopes"));
    c.config = lenient<QMap<QString, ConfigValue>>(o, s("config"));
    c.tools = lenient<QList<IntegrationTool>>(o, s("tools"));
    c.createdAt = lenient<ServerDate>(o, s("createdAt"));
    c.expiresAt = lenient<ServerDate>(o, s("expiresAt"));
    c.features = lenient<QMap<QString, GoogleFeatureState>>(o, s("features"));
    return c;
}

QString Connection::statusLabel() const
{
    if (status == u"active")
        return s("Connected");
    if (status == u"expired")
        return s("Reconnect");
    if (status == u"revoked")
        return s("Disconnected");
    return s("Error");
}

Connections Connections::fromJson(const QJsonObject &o)
{
    return {required<QList<Connection>>(o, s("items"))};
}

ResourceOption ResourceOption::fromJson(const QJsonObject &o)
{
    ResourceOption r;
    r.id = required<QString>(o, s("id"));
    r.label = firstOf<QString>(o, {s("label"), s("name")}).value_or(r.id);
    r.subtitle = firstOf<QString>(o, {s("subtitle"), s("description")});
    return r;
}

Resources Resources::fromJson(const QJsonObject &o)
{
    return {required<QList<ResourceOption>>(o, s("items"))};
}

NoteAction NoteAction::fromJson(const QJsonObject &o)
{
    NoteAction a;
    a.id = required<QString>(o, s("id"));
    a.provider = lenient<QString>(o, s("provider"), QString());
    a.status = lenient<QString>(o, s("status"), s("pending"));
    a.externalUrl = lenient<QString>(o, s("externalUrl"));
    a.externalRef = firstOf<QString>(o, {s("externalRef"), s("externalId")});
    a.error = lenient<QString>(o, s("error"));
    a.createdAt = lenient<ServerDate>(o, s("createdAt"));
    return a;
}

QString NoteAction::statusLabel() const
{
    if (status == u"success")
        return s("Sent");
    if (status == u"failed" || status == u"error")
        return s("Failed");
    if (status == u"running")
        return s("Sending");
    if (status == u"needs_confirmation")
        return s("Confirm");
    return s("Queued");
}

NoteActions NoteActions::fromJson(const QJsonObject &o)
{
    return {required<QList<NoteAction>>(o, s("items"))};
}

ConnectorIdentity ConnectorIdentity::fromJson(const QJsonObject &o)
{
    return {required<QString>(o, s("id")), required<QString>(o, s("connector")), optional<QString>(o, s("teamName")),
            optional<QString>(o, s("label")), optional<QString>(o, s("installationStatus"))};
}

ConnectorStatus ConnectorStatus::fromJson(const QJsonObject &o)
{
    return {optional<QList<ConnectorIdentity>>(o, s("identities"))};
}

MeetingSettings MeetingSettings::fromJson(const QJsonObject &o)
{
    return {optional<bool>(o, s("autoJoin"))};
}

ConnectStart ConnectStart::fromJson(const QJsonObject &o)
{
    return {optional<QString>(o, s("authorizeUrl"))};
}

GoogleFeatureAnswer GoogleFeatureAnswer::fromJson(const QJsonObject &o)
{
    return {optional<bool>(o, s("needsConsent"))};
}

JiraPush JiraPush::fromJson(const QJsonObject &o)
{
    return {optional<int>(o, s("count"))};
}

} // namespace Velto
