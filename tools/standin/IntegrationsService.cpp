/*
 * Plays the integrations API from memory, with connections, linked workspaces and the auto-join
 * setting kept per owner. installIntegrations() registers the routes; those under /v1 pass through
 * answer(), which finds the owner, uses up a planned failure or delay, and otherwise runs the
 * route's handler. A provider that needs consent is connected in steps: connect() stores a grant
 * and returns the address of a consent page, consentPage() offers both choices, and decide()
 * spends the grant and lets allow() write the record. An API key or a custom server is connected
 * straight away. The consent pages skip answer(), since the grant itself says whose account is
 * meant.
 */
#include "IntegrationsService.h"

#include "StandinServer.h"
#include "Utf8.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>

namespace Velto::Standin {

namespace {

// A body that is not a JSON object reads as an empty one, so handlers treat it like a request with
// its fields missing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The last two keys are left out altogether when there is nothing to say, so a reader must cope
// with their absence. connect() refuses an entry whose availability is "coming_soon".
QJsonObject entry(const char *provider, const char *name, const char *category, const char *blurb, const char *authKind,
                  QStringList features = {}, const char *availability = nullptr)
{
    QJsonObject o{{s("provider"), s(provider)},
                  {s("name"), s(name)},
                  {s("category"), s(category)},
                  {s("blurb"), s(blurb)},
                  {s("authKind"), s(authKind)}};
    if (!features.isEmpty())
        o.insert(s("features"), QJsonArray::fromStringList(features));
    if (availability)
        o.insert(s("availability"), s(availability));
    return o;
}

// Slack is named here because it is linked as an identity and has no entry in the demo catalog. A
// provider found nowhere is shown by its id.
QString providerName(const QJsonArray &catalog, const QString &provider)
{
    if (provider == u"slack")
        return s("Slack");
    for (const QJsonValue &e : catalog)
        if (e.toObject().value(s("provider")).toString() == provider)
            return e.toObject().value(s("name")).toString();
    return provider;
}

} // namespace

// Only the catalog is filled here. Accounts come from seedDemo(), the put methods or the requests
// themselves.
IntegrationsService::IntegrationsService(StandinServer &server, Owner owner)
    : m_server(server), m_owner(std::move(owner)), m_catalog(demoCatalog())
{
}

// The entries reach the different outcomes of connect(): google, microsoft and atlassian lead to
// the consent page, calendly answers that it is not configured, calcom wants a key, custom wants a
// server address, and notion is refused as coming soon.
QJsonArray IntegrationsService::demoCatalog()
{
    return {
        entry("google", "Google Calendar", "Meetings", "Join and record the meetings on your calendar", "oauth",
              {s("Quorlan joins your calls \u2014 automatically"), s("Daily Briefing before each meeting"),
               s("Meet links\u2014one click away")}),
        entry("microsoft", "Microsoft Teams", "Meetings", "Join Teams meetings from your Outlook calendar", "oauth"),
        entry("calendly", "Calendly", "Scheduling", "Notes for every booked meeting", "oauth",
              {s("A note the moment a meeting is booked")}),
        entry("calcom", "Cal.com", "Scheduling", "Notes for every booking", "api_key",
              {s("Bookings become notes \u2014 no setup")}),
        entry("atlassian", "Jira", "Project tracking", "Turn action items into issues", "oauth",
              {s("One issue per action item"), s("Weekly briefing of open issues")}),
        entry("custom", "Custom MCP", "Advanced", "Bring any MCP server", "mcp", {s("Any tool your server exposes")}),
        entry("notion", "Notion", "Knowledge", "Send notes to your workspace pages", "oauth",
              {s("Notes land in the page you pick")}, "coming_soon"),
    };
}

// Both lists are assigned whole, so seeding an owner again discards what requests have changed
// since. Other owners are untouched.
void IntegrationsService::seedDemo(const QString &owner)
{
    Account &account = m_accounts[owner];
    account.autoJoin = true;
    // One connection each is active, expired and revoked, and the records differ in shape:
    // createdAt is a number in two and text in one, one tool has an id in place of a name, and
    // another says nothing of writing. Code reading the list has to accept all of these.
    account.connections = QJsonArray{
        QJsonObject{{s("id"), s("conn_google")},
                    {s("provider"), s("google")},
                    {s("status"), s("active")},
                    {s("accountLabel"), owner + s("@example.com")},
                    {s("scopes"), QJsonArray{s("calendar.readonly"), s("gmail.modify"), s("drive.file")}},
                    {s("config"), QJsonObject{{s("calendarId"), s("primary")}, {s("reminderMinutes"), 10}}},
                    {s("tools"), QJsonArray{QJsonObject{{s("name"), s("list_events")}, {s("write"), false}},
                                            QJsonObject{{s("id"), s("create_event")}, {s("write"), true}},
                                            QJsonObject{{s("name"), s("search_mail")}}}},
                    {s("createdAt"), 1733000000000.0},
                    {s("expiresAt"), s("2027-01-15T09:30:00.250Z")},
                    {s("features"),
                     QJsonObject{{s("gmail"), QJsonObject{{s("granted"), true}, {s("enabled"), true}}},
                                 {s("drive"), QJsonObject{{s("granted"), true}, {s("enabled"), true}}}}}},
        QJsonObject{{s("id"), s("conn_jira")},
                    {s("provider"), s("atlassian")},
                    {s("status"), s("expired")},
                    {s("accountLabel"), s("engines.atlassian.net")},
                    {s("createdAt"), s("2025-03-02T10:00:00Z")},
                    {s("expiresAt"), s("2025-09-02T10:00:00")}},
        QJsonObject{{s("id"), s("conn_teams")},
                    {s("provider"), s("microsoft")},
                    {s("status"), s("revoked")},
                    {s("createdAt"), 1725000000000.0}},
    };
    // The revoked workspace has no label, so a reader cannot count on one.
    account.identities = QJsonArray{
        QJsonObject{{s("id"), s("ident_engines")},
                    {s("connector"), s("slack")},
                    {s("teamName"), s("Analytical Engines")},
                    {s("label"), s("@") + owner},
                    {s("installationStatus"), s("active")}},
        QJsonObject{{s("id"), s("ident_old")},
                    {s("connector"), s("slack")},
                    {s("teamName"), s("Old Works")},
                    {s("installationStatus"), s("revoked")}},
    };
}

// The id decides: a known one is replaced where it stands, which keeps the order of the list, and
// a new one goes to the end.
void IntegrationsService::putConnection(const QString &owner, const QJsonObject &connection)
{
    Account &account = m_accounts[owner];
    const qsizetype at = indexOf(owner, connection.value(s("id")).toString());
    if (at >= 0)
        account.connections.replace(at, connection);
    else
        account.connections.append(connection);
}

// Appended without looking for the same id, unlike putConnection(). Unlinking removes the first
// match only.
void IntegrationsService::putIdentity(const QString &owner, const QJsonObject &identity)
{
    m_accounts[owner].identities.append(identity);
}

QJsonArray IntegrationsService::connections(const QString &owner) const
{
    // value() works on a copy and creates no account, so asking about an unknown owner gives an
    // empty list and leaves the state as it was.
    return m_accounts.value(owner).connections;
}

QJsonArray IntegrationsService::identities(const QString &owner) const
{
    return m_accounts.value(owner).identities;
}

bool IntegrationsService::autoJoin(const QString &owner) const
{
    // An owner without an account gets the setting of a fresh Account.
    return m_accounts.value(owner).autoJoin;
}

// Replies queue up per route and each serves one request: after two calls for "list", the next two
// list requests fail and the third is answered for real. The name must be one that
// installIntegrations() passes to route(), not a path.
void IntegrationsService::failNext(const QString &route, Reply reply)
{
    m_failures[route].push_back(std::move(reply));
}

// Holds one delay per route, so a second call before the next request replaces the first instead
// of adding to it.
void IntegrationsService::slowNext(const QString &route, int ms)
{
    m_slow[route] = ms;
}

Reply IntegrationsService::answer(const QString &route, const RecordedRequest &request,
                                  const std::function<Reply(const QString &)> &real)
{
    // Checked first, so a request without an owner does not use up a planned failure or delay.
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return unauthorized();
    auto failures = m_failures.find(route);
    if (failures != m_failures.end() && !failures->empty()) {
        // The handler is not run, so a planned failure leaves the account unchanged. A delay set
        // for the same route also stays, for the next request that is really answered.
        Reply r = std::move(failures->front());
        failures->pop_front();
        return r;
    }
    Reply r = real(*owner);
    // take() removes the delay, so it slows one answer only. The longer of the two counts: 0 from
    // the handler and 300 planned give 300, and the request after that is back to 0.
    r.delayMs = std::max(r.delayMs, m_slow.take(route));
    return r;
}

// Gives the position of the first match, or -1, which callers turn into a 404 or an append. The
// position holds only until the list is next changed.
qsizetype IntegrationsService::indexOf(const QString &owner, const QString &id) const
{
    const QJsonArray list = m_accounts.value(owner).connections;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).toObject().value(s("id")).toString() == id)
            return i;
    return -1;
}

// Builds the record without storing it. The serial also numbers identities and added tools, so ids
// are unique but may skip: conn_calcom_1 can be followed by conn_custom_3.
QJsonObject IntegrationsService::made(const QString &provider, const QString &owner)
{
    return QJsonObject{{s("id"), s("conn_%1_%2").arg(provider).arg(++m_serial)},
                       {s("provider"), provider},
                       {s("status"), s("active")},
                       {s("accountLabel"), owner + s("@example.com")},
                       {s("createdAt"), double(QDateTime::currentMSecsSinceEpoch())},
                       {s("tools"), QJsonArray{QJsonObject{{s("name"), s("search")}}}}};
}

// The grant is the one link between the /v1 request, which knows its owner, and the consent pages,
// which do not look one up. It stays stored until decide() takes it.
QString IntegrationsService::grantFor(const QString &owner, const QString &provider, const QStringList &features)
{
    const QString grant = s("grant_") + QString::number(QRandomGenerator::global()->generate64(), 36);
    m_grants.insert(grant, Grant{owner, provider, features});
    return grant;
}

// The refusals come before anything is stored, so a refused request leaves neither a connection
// nor a grant behind.
Reply IntegrationsService::connect(const QString &owner, const QString &provider, const RecordedRequest &request)
{
    QJsonObject found;
    for (const QJsonValue &e : m_catalog)
        if (e.toObject().value(s("provider")).toString() == provider)
            found = e.toObject();
    if (found.isEmpty())
        return problem(404, s("There is no such integration."));
    if (found.value(s("availability")).toString() == u"coming_soon")
        return problem(409, s("This integration is coming soon."));
    // The message is a code and not a sentence, so a client that shows it as it stands would show
    // the code.
    if (provider == u"calendly")
        return problem(400, s("oauth_not_configured"));
    const QJsonObject body = bodyOf(request);
    if (provider == u"calcom") {
        // Only the prefix is looked at. A missing key reads as an empty string and is refused too.
        if (!body.value(s("apiKey")).toString().startsWith(s("cal_")))
            return problem(400, s("That API key was not accepted."));
        QJsonObject c = made(provider, owner);
        // Replaces the owner's address that made() puts in, as this connection is known by its
        // key.
        c.insert(s("accountLabel"), s("Cal.com API key"));
        putConnection(owner, c);
        return Reply::json(QJsonObject{});
    }
    if (provider == u"custom") {
        // A bare host name parses as a path without a scheme, so it is refused, as are schemes
        // other than http and https and an address with no host.
        const QUrl server(body.value(s("serverUrl")).toString(), QUrl::StrictMode);
        if (!server.isValid() || (server.scheme() != u"https" && server.scheme() != u"http") || server.host().isEmpty())
            return problem(400, s("Enter a valid server address."));
        QJsonObject c = made(provider, owner);
        // Only the host is shown as the label; a port or path in the address is left out.
        c.insert(s("accountLabel"), server.host());
        putConnection(owner, c);
        return Reply::json(QJsonObject{});
    }
    QStringList features;
    const QString asked = request.query.queryItemValue(s("features"), QUrl::FullyDecoded);
    // Splitting an empty string would give a list of one empty name, so no request for features
    // must stay an empty list. "gmail,drive" gives two.
    if (!asked.isEmpty())
        features = asked.split(u',');
    // Made absolute from the server's own address, because the client opens it outside this API.
    QUrl consent = m_server.baseUrl().resolved(QUrl(s("/integrations/consent")));
    // The grant is made of lower-case letters, digits and an underscore, so it needs no encoding
    // in the query. Nothing is connected until the page's Allow link is followed.
    consent.setQuery(s("grant=") + grantFor(owner, provider, features));
    return Reply::json(QJsonObject{{s("authorizeUrl"), consent.toString()}});
}

// Carries out a grant that decide() has already removed. Slack becomes a linked workspace; every
// other provider becomes or renews a connection.
void IntegrationsService::allow(const Grant &grant)
{
    Account &account = m_accounts[grant.owner];
    if (grant.provider == u"slack") {
        account.identities.append(QJsonObject{{s("id"), s("ident_%1").arg(++m_serial)},
                                              {s("connector"), s("slack")},
                                              {s("teamName"), s("Difference Engines")},
                                              {s("label"), s("@") + grant.owner},
                                              {s("installationStatus"), s("active")}});
        return;
    }
    // Looks for a connection by provider, not by id, and the last match wins. A renewed record
    // keeps its id, label and config: for a seeded owner, allowing atlassian turns conn_jira from
    // expired to active instead of adding a second Jira.
    qsizetype at = -1;
    for (qsizetype i = 0; i < account.connections.size(); ++i)
        if (account.connections.at(i).toObject().value(s("provider")).toString() == grant.provider)
            at = i;
    QJsonObject c = at >= 0 ? account.connections.at(at).toObject() : made(grant.provider, grant.owner);
    c.insert(s("status"), s("active"));
    // Features are laid over those already in the record, so allowing drive later does not take
    // gmail away. "granted" is what the feature route checks before it switches one on.
    if (!grant.features.isEmpty()) {
        QJsonObject features = c.value(s("features")).toObject();
        for (const QString &f : grant.features)
            features.insert(f, QJsonObject{{s("granted"), true}, {s("enabled"), true}});
        c.insert(s("features"), features);
    }
    if (at >= 0)
        account.connections.replace(at, c);
    else
        account.connections.append(c);
}

// Only looks the grant up, so the page can be loaded again before a choice is made. An unknown
// grant and a spent one get the same page.
Reply IntegrationsService::consentPage(const RecordedRequest &request)
{
    const QString grant = request.query.queryItemValue(s("grant"), QUrl::FullyDecoded);
    const auto it = m_grants.constFind(grant);
    if (it == m_grants.constEnd())
        return htmlPage(s("Velto"), s("<p>This connection link has expired.</p>"));
    const QString name = providerName(m_catalog, it->provider);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(grant));
    QString asks = it->provider == u"slack" ? s("Add Velto to your Slack workspace?")
                                            : s("Allow Velto to use your %1 account?").arg(name);
    if (!it->features.isEmpty())
        asks += s(" It asks for: %1.").arg(it->features.join(s(", ")));
    // All four values go in through one arg() call, so a percent sign within one of them is not
    // taken for a placeholder; %3 serves both links. The question is escaped because the feature
    // names in it come from the request.
    return htmlPage(s("Connect %1").arg(name), s("<h1>%1</h1><p><a id=\"allow\" href=\"%2?grant=%3\">Allow</a> "
                                                 "<a id=\"cancel\" href=\"%4?grant=%3\">Cancel</a></p>")
                                                   .arg(asks.toHtmlEscaped(), s(allowPath), encoded, s(cancelPath)));
}

Reply IntegrationsService::decide(const RecordedRequest &request, bool allowed)
{
    const QString grant = request.query.queryItemValue(s("grant"), QUrl::FullyDecoded);
    // Taken out whichever way the choice went, so following either link a second time gives the
    // expired page and cannot connect twice.
    const std::optional<Grant> found = m_grants.contains(grant) ? std::optional(m_grants.take(grant)) : std::nullopt;
    if (!found)
        return htmlPage(s("Velto"), s("<p>This connection link has expired.</p>"));
    if (allowed)
        allow(*found);
    // The app is called back through its own URL scheme, and the error in the query is how it
    // tells a cancelled consent from a given one.
    const QString target = allowed ? s("velto://integrations") : s("velto://integrations?error=access_denied");
    return htmlPage(allowed ? s("Connected") : s("Cancelled"),
                    s("<h1>%1</h1><p><a id=\"open\" href=\"%2\">Back to Velto</a></p>")
                        .arg(allowed ? s("You're connected") : s("Nothing was connected"), target.toHtmlEscaped()),
                    target);
}

// Registers the routes on the server and returns the service, so that a caller can seed accounts
// and plan failures.
std::shared_ptr<IntegrationsService> installIntegrations(StandinServer &server, IntegrationsService::Owner owner)
{
    auto service = std::make_shared<IntegrationsService>(server, std::move(owner));
    // The routes keep the service: a caller may drop what seed() returns.
    std::shared_ptr<IntegrationsService> self = service;
    // Wraps a handler so that it gets an owner already found and is subject to failNext() and
    // slowNext() under `name`. The inner lambda may refer to the request because answer() runs it
    // before returning.
    auto route = [self](const QString &name, std::function<Reply(const QString &, const RecordedRequest &)> real) {
        return [self, name, real](const RecordedRequest &request) {
            return self->answer(name, request, [&](const QString &owner) { return real(owner, request); });
        };
    };
    // The list is the same for each owner, but the request still needs one.
    server.on("GET", s("/v1/integrations/catalog"),
              route(s("catalog"), [self](const QString &, const RecordedRequest &) {
                  return Reply::json(QJsonObject{{s("items"), self->m_catalog}});
              }));
    server.on("GET", s("/v1/integrations"), route(s("list"), [self](const QString &owner, const RecordedRequest &) {
                  return Reply::json(QJsonObject{{s("items"), self->m_accounts.value(owner).connections}});
              }));
    server.on("GET", s("/v1/connectors/me"),
              route(s("identities"), [self](const QString &owner, const RecordedRequest &) {
                  return Reply::json(QJsonObject{{s("identities"), self->m_accounts.value(owner).identities}});
              }));
    server.on("GET", s("/v1/meetings/settings"),
              route(s("settings"), [self](const QString &owner, const RecordedRequest &) {
                  return Reply::json(QJsonObject{{s("autoJoin"), self->m_accounts.value(owner).autoJoin}});
              }));
    server.on("PATCH", s("/v1/meetings/auto-join"),
              route(s("autoJoin"), [self](const QString &owner, const RecordedRequest &request) {
                  const QJsonValue enabled = bodyOf(request).value(s("enabled"));
                  // A missing value or the text "true" is refused and the setting stays as it was;
                  // only a real JSON boolean is stored.
                  if (!enabled.isBool())
                      return problem(422, s("enabled must be true or false."));
                  self->m_accounts[owner].autoJoin = enabled.toBool();
                  return Reply::json(QJsonObject{});
              }));
    // Matches one path part, as it stops at a slash. Handlers read the part again by position,
    // counted from 0: in /v1/integrations/conn_jira/refresh-tools, "v1" is 0 and the id is 2.
    const QString seg = s("([^/]+)");
    server.onMatch("POST", QRegularExpression(s("/v1/integrations/") + seg + s("/connect")),
                   route(s("connect"), [self](const QString &owner, const RecordedRequest &request) {
                       return self->connect(owner, segments(request.rawPath).value(2), request);
                   }));
    // Searches the asking owner's list only, so another owner's connection id gives -1 and the 404
    // below.
    auto connectionOf = [self](const QString &owner, const RecordedRequest &request) {
        return self->indexOf(owner, segments(request.rawPath).value(2));
    };
    const Reply missing = problem(404, s("That connection no longer exists."));
    server.onMatch("DELETE", QRegularExpression(s("/v1/integrations/") + seg),
                   route(s("disconnect"),
                         [self, connectionOf, missing](const QString &owner, const RecordedRequest &request) {
                             const qsizetype at = connectionOf(owner, request);
                             if (at < 0)
                                 return missing;
                             self->m_accounts[owner].connections.removeAt(at);
                             return Reply::noContent();
                         }));
    server.onMatch("PATCH", QRegularExpression(s("/v1/integrations/") + seg),
                   route(s("update"),
                         [self, connectionOf, missing](const QString &owner, const RecordedRequest &request) {
                             const qsizetype at = connectionOf(owner, request);
                             if (at < 0)
                                 return missing;
                             const QJsonValue config = bodyOf(request).value(s("config"));
                             if (!config.isObject())
                                 return problem(422, s("config must be an object."));
                             QJsonArray &list = self->m_accounts[owner].connections;
                             // JSON values are copies: changing `c` does nothing to the account
                             // until replace() puts it back. The handlers below follow the same
                             // pattern.
                             QJsonObject c = list.at(at).toObject();
                             QJsonObject merged = c.value(s("config")).toObject();
                             const QJsonObject changes = config.toObject();
                             // Merges the top level only. Sending reminderMinutes 5 to the seeded
                             // Google connection keeps its calendarId; a nested object is replaced
                             // whole, and a null is stored and does not remove the key.
                             for (auto it = changes.begin(); it != changes.end(); ++it)
                                 merged.insert(it.key(), it.value());
                             c.insert(s("config"), merged);
                             list.replace(at, c);
                             return Reply::json(QJsonObject{});
                         }));
    server.onMatch("POST", QRegularExpression(s("/v1/integrations/") + seg + s("/refresh-tools")),
                   route(s("refreshTools"), [self, connectionOf, missing](const QString &owner,
                                                                          const RecordedRequest &request) {
                       const qsizetype at = connectionOf(owner, request);
                       if (at < 0)
                           return missing;
                       QJsonArray &list = self->m_accounts[owner].connections;
                       QJsonObject c = list.at(at).toObject();
                       QJsonArray tools = c.value(s("tools")).toArray();
                       // Each refresh adds one tool with a new number, so a client can see that
                       // its list has changed.
                       tools.append(QJsonObject{{s("name"), s("tool_%1").arg(++self->m_serial)}, {s("write"), false}});
                       c.insert(s("tools"), tools);
                       list.replace(at, c);
                       return Reply::json(QJsonObject{});
                   }));
    server.onMatch("GET", QRegularExpression(s("/v1/integrations/") + seg + s("/resources/") + seg),
                   route(s("resources"),
                         [self, connectionOf, missing](const QString &owner, const RecordedRequest &request) {
                             const qsizetype at = connectionOf(owner, request);
                             if (at < 0)
                                 return missing;
                             const QString provider =
                                 self->m_accounts[owner].connections.at(at).toObject().value(s("provider")).toString();
                             const QString type = segments(request.rawPath).value(4);
                             // Stays empty for any other pair of provider and type, so an unknown
                             // type answers with no items and not with an error.
                             QJsonArray items;
                             if (provider == u"google" && type == u"calendars")
                                 items = {QJsonObject{{s("id"), s("primary")},
                                                      {s("name"), owner + s("@example.com")},
                                                      {s("description"), s("Your main calendar")}},
                                          QJsonObject{{s("id"), s("team")},
                                                      {s("label"), s("Team meetings")},
                                                      {s("subtitle"), QJsonValue()},
                                                      {s("description"), s("Shared with the team")}},
                                          QJsonObject{{s("id"), s("holidays")}}};
                             else if (provider == u"atlassian" && type == u"projects")
                                 items = {QJsonObject{{s("id"), s("ENG")}, {s("name"), s("Engines")}},
                                          QJsonObject{{s("id"), s("OPS")}, {s("name"), s("Operations")}}};
                             else if (provider == u"atlassian" && type == u"issueTypes")
                                 items = {QJsonObject{{s("id"), s("10001")}, {s("name"), s("Task")}},
                                          QJsonObject{{s("id"), s("10002")}, {s("name"), s("Bug")}}};
                             return Reply::json(QJsonObject{{s("items"), items}});
                         }));
    server.onMatch("PUT", QRegularExpression(s("/v1/integrations/") + seg + s("/features/") + seg),
                   route(s("feature"),
                         [self, connectionOf, missing](const QString &owner, const RecordedRequest &request) {
                             const qsizetype at = connectionOf(owner, request);
                             if (at < 0)
                                 return missing;
                             const QString feature = segments(request.rawPath).value(4);
                             const QJsonValue enabled = bodyOf(request).value(s("enabled"));
                             if (!enabled.isBool())
                                 return problem(422, s("enabled must be true or false."));
                             QJsonArray &list = self->m_accounts[owner].connections;
                             QJsonObject c = list.at(at).toObject();
                             QJsonObject features = c.value(s("features")).toObject();
                             QJsonObject state = features.value(feature).toObject();
                             // Switching on needs an earlier grant. Without one nothing is
                             // changed, and the client has to go through connect() with the
                             // feature in its query, after which allow() marks it granted.
                             // Switching off needs no grant.
                             if (enabled.toBool() && !state.value(s("granted")).toBool())
                                 return Reply::json(QJsonObject{{s("needsConsent"), true}});
                             // Only "enabled" changes, so a feature switched off keeps its grant
                             // and can be switched on again without consent.
                             state.insert(s("enabled"), enabled.toBool());
                             features.insert(feature, state);
                             c.insert(s("features"), features);
                             list.replace(at, c);
                             return Reply::json(QJsonObject{{s("needsConsent"), false}});
                         }));
    server.onMatch("GET", QRegularExpression(s("/v1/connectors/") + seg + s("/install")),
                   route(s("install"), [self](const QString &owner, const RecordedRequest &request) {
                       // The pattern accepts any connector name, so others are turned away here.
                       if (segments(request.rawPath).value(2) != u"slack")
                           return problem(404, s("There is no such connector."));
                       QUrl consent = self->m_server.baseUrl().resolved(QUrl(s("/integrations/consent")));
                       // Uses the same consent pages as connect(), with no features to ask for;
                       // the provider name is what makes allow() add an identity.
                       consent.setQuery(s("grant=") + self->grantFor(owner, s("slack"), {}));
                       return Reply::json(QJsonObject{{s("authorizeUrl"), consent.toString()}});
                   }));
    server.onMatch("DELETE", QRegularExpression(s("/v1/connectors/identities/") + seg),
                   route(s("unlink"), [self](const QString &owner, const RecordedRequest &request) {
                       const QString id = segments(request.rawPath).value(3);
                       QJsonArray &list = self->m_accounts[owner].identities;
                       // Returns right after the removal, so the shifted positions are never read.
                       // A workspace of another owner is not found.
                       for (qsizetype i = 0; i < list.size(); ++i)
                           if (list.at(i).toObject().value(s("id")).toString() == id) {
                               list.removeAt(i);
                               return Reply::noContent();
                           }
                       return problem(404, s("That workspace is not linked."));
                   }));
    // These three are registered without route(): the owner comes from the grant, and planned
    // failures and delays do not reach them.
    server.on("GET", s("/integrations/consent"),
              [self](const RecordedRequest &request) { return self->consentPage(request); });
    server.on("GET", s(IntegrationsService::allowPath),
              [self](const RecordedRequest &request) { return self->decide(request, true); });
    server.on("GET", s(IntegrationsService::cancelPath),
              [self](const RecordedRequest &request) { return self->decide(request, false); });
    return service;
}

} // namespace Velto::Standin
