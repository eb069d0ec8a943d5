#pragma once

// The service's integration answers. Each field is read by one of four
// rules: required and optional (the strict readers of Core/Json), lenient
// (missing, null or a wrong type gives a fallback, silently) and fallback
// keys (several keys tried in order). Only identifying fields are strict, so
// a connection with an odd tools list still shows.

#include "Models/ServerDate.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// One provider the service can connect.
struct CatalogEntry {
    QString provider;
    QString name;
    QString category;
    QString blurb;
    std::optional<QString> valueProp;
    std::optional<QStringList> features;
    /// "oauth" connects through the browser; anything else through the connect form.
    QString authKind;
    /// "coming_soon" marks an entry that can't be connected yet.
    std::optional<QString> availability;

    static CatalogEntry fromJson(const QJsonObject &o);
    bool operator==(const CatalogEntry &) const = default;
};

struct Catalog {
    QList<CatalogEntry> items;
    static Catalog fromJson(const QJsonObject &o);
};

/// One setting value of a connection: its text when the value is a string.
struct ConfigValue {
    std::optional<QString> text;
    bool operator==(const ConfigValue &) const = default;
};

/// One tool a connection offers.
struct IntegrationTool {
    QString name;
    /// True marks a tool that changes data at the provider.
    std::optional<bool> write;

    static IntegrationTool fromJson(const QJsonObject &o);
    bool operator==(const IntegrationTool &) const = default;
};

/// The grant and switch of one Google feature on a Google connection.
struct GoogleFeatureState {
    std::optional<bool> granted;
    std::optional<bool> enabled;

    static GoogleFeatureState fromJson(const QJsonObject &o);
    bool operator==(const GoogleFeatureState &) const = default;
};

/// One connected integration.
struct Connection {
    QString id;
    QString provider;
    /// "active", "expired", "revoked" or anything else the service says.
    QString status = QStringLiteral("active");
    std::optional<QString> accountLabel;
    std::optional<QStringList> scopes;
    /// "calendarId" holds the watched calendar.
    std::optional<QMap<QString, ConfigValue>> config;
    std::optional<QList<IntegrationTool>> tools;
    std::optional<ServerDate> createdAt;
    std::optional<ServerDate> expiresAt;
    /// Per Google feature key ("gmail", "drive").
    std::optional<QMap<QString, GoogleFeatureState>> features;

    /// "Connected", "Reconnect", "Disconnected" or "Error".
    QString statusLabel() const;
    bool isActive() const { return status == u"active"; }

    static Connection fromJson(const QJsonObject &o);
    bool operator==(const Connection &) const = default;
};

struct Connections {
    QList<Connection> items;
    static Connections fromJson(const QJsonObject &o);
};

/// One choosable option of a connection setting (a calendar, a project ...).
struct ResourceOption {
    QString id;
    QString label;
    std::optional<QString> subtitle;

    static ResourceOption fromJson(const QJsonObject &o);
    bool operator==(const ResourceOption &) const = default;
};

struct Resources {
    QList<ResourceOption> items;
    static Resources fromJson(const QJsonObject &o);
};

/// One sending of a note (or its action items) to an integration.
struct NoteAction {
    QString id;
    QString provider;
    QString status = QStringLiteral("pending");
    std::optional<QString> externalUrl;
    std::optional<QString> externalRef;
    std::optional<QString> error;
    std::optional<ServerDate> createdAt;

    /// "Sent", "Failed", "Sending", "Confirm" or "Queued".
    QString statusLabel() const;

    static NoteAction fromJson(const QJsonObject &o);
    bool operator==(const NoteAction &) const = default;
};

struct NoteActions {
    QList<NoteAction> items;
    static NoteActions fromJson(const QJsonObject &o);
};

/// One linked chat workspace.
struct ConnectorIdentity {
    QString id;
    QString connector;
    std::optional<QString> teamName;
    std::optional<QString> label;
    std::optional<QString> installationStatus;

    static ConnectorIdentity fromJson(const QJsonObject &o);
    bool operator==(const ConnectorIdentity &) const = default;
};

struct ConnectorStatus {
    std::optional<QList<ConnectorIdentity>> identities;
    static ConnectorStatus fromJson(const QJsonObject &o);
};

struct MeetingSettings {
    std::optional<bool> autoJoin;
    static MeetingSettings fromJson(const QJsonObject &o);
};

/// The browser address that continues a connection (or a connector's installation).
struct ConnectStart {
    std::optional<QString> authorizeUrl;
    static ConnectStart fromJson(const QJsonObject &o);
};
using ConnectorInstall = ConnectStart;

struct GoogleFeatureAnswer {
    std::optional<bool> needsConsent;
    static GoogleFeatureAnswer fromJson(const QJsonObject &o);
};

struct JiraPush {
    std::optional<int> count;
    static JiraPush fromJson(const QJsonObject &o);
};

namespace Json {
template <>
struct Codec<ConfigValue> {
    static std::optional<ConfigValue> decode(const QJsonValue &v)
    {
        return ConfigValue{v.isString() ? std::optional<QString>(v.toString()) : std::nullopt};
    }
};
} // namespace Json

} // namespace Velto
