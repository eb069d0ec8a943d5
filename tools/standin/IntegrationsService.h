#pragma once

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace Velto::Standin {

class StandinServer;
struct RecordedRequest;
struct Reply;

/// The integrations part of the service, state per account:
/// - GET /v1/integrations/catalog: the providers (the same for everyone);
/// - GET /v1/integrations, GET /v1/connectors/me, GET /v1/meetings/settings,
///   PATCH /v1/meetings/auto-join {"enabled"};
/// - POST /v1/integrations/{provider}/connect[?features=a,b]: an oauth
///   provider answers {"authorizeUrl"} to a consent page on this host;
///   "calcom" checks its {"apiKey"} (it starts "cal_") and connects at once,
///   "custom" takes {"serverUrl"} (http or https) and connects at once,
///   "calendly" answers 400 "oauth_not_configured", a "coming_soon" one 409;
/// - DELETE and PATCH {"config"} /v1/integrations/{id}, POST
///   .../{id}/refresh-tools, GET .../{id}/resources/{type}, PUT
///   .../{id}/features/{feature} {"enabled"} (answers {"needsConsent": true}
///   while the feature is not granted);
/// - GET /v1/connectors/slack/install: {"authorizeUrl"} to the consent page;
///   DELETE /v1/connectors/identities/{id};
/// - GET /integrations/consent?grant=G: the consent page, whose "Allow"
///   (/integrations/consent/allow) records the connection, the feature's
///   grant or the Slack workspace and whose "Cancel" records nothing; both
///   send the browser on to velto://integrations.
/// Every id in a path is one percent-encoded segment.
class IntegrationsService {
public:
    /// The account a request acts for, or nullopt (answered 401).
    using Owner = std::function<std::optional<QString>(const RecordedRequest &)>;

    /// Route names for scripting: "catalog", "list", "identities",
    /// "settings", "autoJoin", "connect", "disconnect", "refreshTools",
    /// "resources", "update", "feature", "install", "unlink".
    /// The next request of `route` gets `reply` instead; nothing changes.
    void failNext(const QString &route, Reply reply);
    /// The next request of `route` is carried out at once, answered `ms` later.
    void slowNext(const QString &route, int ms);

    IntegrationsService(StandinServer &server, Owner owner);

    /// Google active with both features, scopes, tools and a calendar; an
    /// expired Jira, a revoked Calendly; two Slack workspaces, one revoked.
    void seedDemo(const QString &owner);
    void putConnection(const QString &owner, const QJsonObject &connection);
    void putIdentity(const QString &owner, const QJsonObject &identity);
    QJsonArray connections(const QString &owner) const;
    QJsonArray identities(const QString &owner) const;
    bool autoJoin(const QString &owner) const;
    void setCatalog(const QJsonArray &items) { m_catalog = items; }
    static QJsonArray demoCatalog();

    /// The consent page's address path for its two buttons.
    static constexpr const char *allowPath = "/integrations/consent/allow";
    static constexpr const char *cancelPath = "/integrations/consent/cancel";

private:
    friend std::shared_ptr<IntegrationsService> installIntegrations(StandinServer &server, Owner owner);

    struct Account {
        QJsonArray connections;
        QJsonArray identities;
        bool autoJoin = false;
    };
    struct Grant {
        QString owner;
        QString provider; ///< "slack" for an installation
        QStringList features;
    };

    Reply answer(const QString &route, const RecordedRequest &request,
                 const std::function<Reply(const QString &)> &real);
    Reply connect(const QString &owner, const QString &provider, const RecordedRequest &request);
    Reply consentPage(const RecordedRequest &request);
    Reply decide(const RecordedRequest &request, bool allow);
    QString grantFor(const QString &owner, const QString &provider, const QStringList &features);
    void allow(const Grant &grant);
    qsizetype indexOf(const QString &owner, const QString &id) const;
    QJsonObject made(const QString &provider, const QString &owner);

    StandinServer &m_server;
    Owner m_owner;
    QJsonArray m_catalog;
    QHash<QString, Account> m_accounts;
    QHash<QString, Grant> m_grants;
    QHash<QString, std::deque<Reply>> m_failures;
    QHash<QString, int> m_slow;
    int m_serial = 0;
};

/// Installs the integrations routes on `server`.
std::shared_ptr<IntegrationsService> installIntegrations(StandinServer &server, IntegrationsService::Owner owner);

} // namespace Velto::Standin
