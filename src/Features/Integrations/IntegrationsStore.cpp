/*
 * Holds one account's integration state and runs the requests that load and change it. Requests go
 * through attempt(), which turns a thrown failure into a value; set() then writes results and
 * emits changed() when a value differs. A connect that needs consent passes through
 * browserAddress() and openConsent(), then stays awaited until cameForward() reloads the lists and
 * finds it active. A coroutine notes a QPointer and m_generation before it suspends, and touches
 * members afterwards only if the store still lives and reset() has not run since.
 */
#include "Features/Integrations/IntegrationsStore.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Models/Integrations/IntegrationMeta.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Clock.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QCollator>
#include <QtNetwork/QHostAddress>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

#include <algorithm>
#include <exception>

namespace Velto {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A request's answer or why it failed, so four can run at once and be
// applied together.
template <typename T>
struct Outcome {
    // After attempt() exactly one of the two is set, so a caller that has ruled out `failure`
    // reads `value` without another check. A default Outcome, with neither set, stands for a
    // request that was not made.
    std::optional<T> value;
    std::exception_ptr failure;
};

// Sends what `make` builds; building counts as part of the request, so an
// id that can't go into a path is a failure like any other.
template <typename T, typename Make>
QCoro::Task<Outcome<T>> attempt(APIClient api, Make make)
{
    // `api` and `make` are taken by value and live in this task's frame. What `make` captured by
    // reference is not copied, so its owner must stay alive until make() has run.
    Outcome<T> out;
    try {
        out.value = co_await api.send(make());
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

int categoryRank(const QString &category)
{
    static const QStringList order{s("Meetings"), s("Scheduling"), s("Project tracking"), s("Advanced")};
    const qsizetype at = order.indexOf(category);
    // An unlisted category sorts after the known ones: "Scheduling" gives 1, "Advanced" 3,
    // anything else 4. The 4 has to grow with the list.
    return at < 0 ? 4 : int(at);
}

bool loopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

IntegrationsStore::IntegrationsStore(APIClient api, Platform::UrlOpener *openPage, Platform::Clock *clock,
                                     Platform::Clipboard *clipboard, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_openPage(openPage), m_clock(clock), m_clipboard(clipboard)
{
}

// T is deduced from both arguments, so their types must match exactly; that is why callers spell
// out std::optional<QString>(...) instead of passing a bare string.
template <typename T>
void IntegrationsStore::set(T &member, T value)
{
    if (member == value)
        return;
    member = std::move(value);
    emit changed();
}

void IntegrationsStore::setBusy(const QString &key, bool on)
{
    // Changes a copy so that set() can compare old with new: adding a key already there, or
    // removing an absent one, emits nothing.
    QSet<QString> next = m_busy;
    if (on)
        next.insert(key);
    else
        next.remove(key);
    set(m_busy, next);
}

QDateTime IntegrationsStore::now() const
{
    return m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
}

void IntegrationsStore::openPage(const QUrl &url) const
{
    if (m_openPage)
        m_openPage->open(url);
}

std::optional<QUrl> IntegrationsStore::browserAddress(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // The address comes from the service's answer: only a web page opens,
    // never a file or another app's scheme.
    if (url.scheme() == u"https" || (url.scheme() == u"http" && loopbackHost(url.host())))
        return url;
    return std::nullopt;
}

void IntegrationsStore::clearMessages()
{
    set(m_notice, std::optional<QString>());
    set(m_lastError, std::optional<QString>());
}

QCoro::Task<> IntegrationsStore::openConsent(QUrl page, QString finishes, QString notice)
{
    // A null `self` after the await means the store was destroyed, a different generation that
    // reset() ran. `self` has to be tested first, because m_generation can't be read from a
    // destroyed store.
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    set(m_unopened, std::optional<UnopenedPage>());
    // xdg-open answers late (or never finds a browser): the desktop's
    // answer decides between the notice and the address to open by hand.
    bool opened = false;
    // Without an opener `opened` stays false, and the page is offered as an address to open by
    // hand.
    if (m_openPage)
        opened = co_await m_openPage->openChecked(page);
    if (!self || generation != self->m_generation)
        co_return;
    if (opened) {
        set(m_notice, std::optional<QString>(notice));
        co_return;
    }
    set(m_notice, std::optional<QString>());
    set(m_unopened, std::optional<UnopenedPage>(UnopenedPage{page, finishes}));
}

QString IntegrationsStore::unopenedLine() const
{
    if (!m_unopened)
        return {};
    return s("Velto couldn't open your browser. Open this address in a browser to finish %1.")
        .arg(m_unopened->finishes);
}

bool IntegrationsStore::copyUnopened()
{
    if (!m_unopened || !m_clipboard)
        return false;
    // FullyEncoded percent-encodes spaces and non-ASCII characters, so the copied address can be
    // pasted as it is: a space goes out as %20.
    m_clipboard->setPlainText(m_unopened->address.toString(QUrl::FullyEncoded));
    return true;
}

void IntegrationsStore::clearUnopened()
{
    set(m_unopened, std::optional<UnopenedPage>());
}

std::optional<Connection> IntegrationsStore::connection(const QString &id) const
{
    for (const Connection &c : m_connections)
        if (c.id == id)
            return c;
    return std::nullopt;
}

QList<CatalogEntry> IntegrationsStore::available() const
{
    // Any connection takes its provider off the list, active or not; activeProviders() is the
    // stricter set.
    QSet<QString> connected;
    for (const Connection &c : m_connections)
        connected.insert(c.provider);
    QList<CatalogEntry> out;
    for (const CatalogEntry &e : m_catalog)
        if (!connected.contains(e.provider) && !IntegrationMeta::hiddenFromBrowse().contains(e.provider))
            out << e;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Rank decides first and the name only breaks ties, without regard to case. Entries equal in
    // both keep their catalogue order because the sort is stable.
    std::stable_sort(out.begin(), out.end(), [&collator](const CatalogEntry &a, const CatalogEntry &b) {
        const int ra = categoryRank(a.category), rb = categoryRank(b.category);
        if (ra != rb)
            return ra < rb;
        return collator.compare(a.name, b.name) < 0;
    });
    return out;
}

std::optional<Connection> IntegrationsStore::google() const
{
    for (const Connection &c : m_connections)
        if (c.provider == u"google" && c.isActive())
            return c;
    return std::nullopt;
}

std::optional<Connection> IntegrationsStore::jira() const
{
    // Jira is held under the provider id "atlassian". Inactive connections are passed over, so
    // nullopt does not mean there is none.
    for (const Connection &c : m_connections)
        if (c.provider == u"atlassian" && c.isActive())
            return c;
    return std::nullopt;
}

bool IntegrationsStore::isBusy(const Connection &connection, const QString &feature) const
{
    // Must match the key setGoogleFeature() builds: connection "c1" and feature "calendar" give
    // "c1/calendar". The bare id that disconnect() and setCalendar() mark does not count here.
    return m_busy.contains(connection.id + u'/' + feature);
}

QSet<QString> IntegrationsStore::activeProviders() const
{
    QSet<QString> out;
    for (const Connection &c : m_connections)
        if (c.isActive())
            out.insert(c.provider);
    return out;
}

QVariantList IntegrationsStore::connectionRows() const
{
    QVariantList rows;
    for (const Connection &c : m_connections)
        rows << QVariantMap{{s("id"), c.id},
                            {s("name"), IntegrationMeta::name(c.provider)},
                            {s("status"), c.statusLabel()},
                            {s("account"), c.accountLabel.value_or(QString())}};
    return rows;
}

void IntegrationsStore::reset()
{
    // Makes the check after co_await fail in coroutines begun earlier, so an answer for the old
    // account can't land in the next one's lists.
    ++m_generation;
    // Members are assigned directly instead of through set(), so views hear one changed() at the
    // end and never see a half-cleared store.
    m_connections.clear();
    m_slack.clear();
    m_autoJoin = false;
    m_loaded = false;
    m_awaiting.clear();
    m_resources.clear();
    // What the work under way would have cleared when it ended: it now
    // changes nothing, so the next account starts idle.
    m_busy.clear();
    // A connect cut off by the new generation returns without freeing this slot, and a refresh
    // without clearing m_loading. Left set, they would block the next account's calls.
    m_connecting.reset();
    m_loading = false;
    m_slackAwaiting.clear();
    m_unopened.reset();
    emit changed();
}

void IntegrationsStore::startRefresh()
{
    spawn(refresh());
}

void IntegrationsStore::startCameForward()
{
    spawn(cameForward());
}

QCoro::Task<> IntegrationsStore::refresh()
{
    if (m_loading)
        co_return;
    set(m_loading, true);
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    const APIClient api = m_api;
    // A catalogue once held is not asked for again; while it is empty, each refresh tries anew.
    const bool wantCatalog = m_catalog.isEmpty();

    // The four start together; QCoro tasks run from their first call.
    auto connections = attempt<Connections>(api, [] { return Endpoints::integrations<Connections>(); });
    std::optional<QCoro::Task<Outcome<Catalog>>> catalog;
    if (wantCatalog)
        catalog.emplace(attempt<Catalog>(api, [] { return Endpoints::integrationsCatalog<Catalog>(); }));
    auto identities = attempt<ConnectorStatus>(api, [] { return Endpoints::connectorIdentities<ConnectorStatus>(); });
    auto settings = attempt<MeetingSettings>(api, [] { return Endpoints::meetingSettings<MeetingSettings>(); });
    // Awaiting in turn does not run them in turn, as all are already under way: with answers after
    // 200, 300, 100 and 250 ms, the last await ends at about 300. Nothing is applied before all
    // are in.
    const Outcome<Connections> listed = co_await std::move(connections);
    Outcome<Catalog> catalogued;
    if (catalog)
        catalogued = co_await std::move(*catalog);
    const Outcome<ConnectorStatus> linked = co_await std::move(identities);
    const Outcome<MeetingSettings> meeting = co_await std::move(settings);
    // An outdated run leaves m_loading alone: reset() has cleared it, and a newer refresh may have
    // set it again.
    if (!self || generation != self->m_generation)
        co_return;

    // Each answer is applied on its own, and one that failed leaves the old value in place. Only
    // the connections decide m_loaded and m_error.
    if (catalogued.value)
        set(m_catalog, catalogued.value->items);
    if (linked.value) {
        QList<ConnectorIdentity> slack;
        // An answer without identities counts as an empty list and clears the workspaces held.
        // Revoked ones are dropped here, which also keeps them out of the count cameForward()
        // compares.
        for (const ConnectorIdentity &identity : linked.value->identities.value_or(QList<ConnectorIdentity>{}))
            if (identity.connector == u"slack" && identity.installationStatus != s("revoked"))
                slack << identity;
        set(m_slack, slack);
    }
    if (meeting.value)
        set(m_autoJoin, meeting.value->autoJoin.value_or(false));
    // An empty list still counts as loaded. Once loaded, a failed reload keeps the old list and
    // sets no error.
    if (listed.value) {
        set(m_connections, listed.value->items);
        set(m_loaded, true);
        set(m_error, std::optional<QString>());
    } else if (!m_loaded) {
        set(m_error, std::optional<QString>(words(listed.failure, s("Could not load your integrations."))));
    }
    set(m_loading, false);
}

QCoro::Task<> IntegrationsStore::cameForward()
{
    // Before the first load `before` would be empty and long-standing connections would look new,
    // so nothing is confirmed until then.
    if (!m_loaded || (m_awaiting.isEmpty() && m_slackAwaiting.isEmpty()))
        co_return;
    const QSet<QString> before = activeProviders();
    const qsizetype slackBefore = m_slack.size();
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    co_await refresh();
    if (!self || generation != self->m_generation)
        co_return;
    const QSet<QString> after = activeProviders();
    // Providers are removed from a copy, since the loop runs over m_awaiting itself.
    QSet<QString> awaiting = m_awaiting;
    for (const QString &provider : m_awaiting) {
        if (!after.contains(provider))
            continue;
        awaiting.remove(provider);
        // A provider inactive before and active after gets the notice. One that was already
        // active, as when Google is asked for a further feature, leaves the set without it.
        if (!before.contains(provider))
            set(m_notice, std::optional<QString>(s("Connected ") + IntegrationMeta::name(provider)));
        // Opened by hand and finished: the address has done its work.
        if (m_unopened && m_unopened->finishes == s("connecting ") + IntegrationMeta::name(provider))
            clearUnopened();
    }
    set(m_awaiting, awaiting);
    // Slack is judged by the number of workspaces, as others may be linked already: going from 1
    // to 2 confirms, staying at 2 keeps waiting.
    if (!m_slackAwaiting.isEmpty() && m_slack.size() > slackBefore) {
        set(m_slackAwaiting, QSet<QString>());
        set(m_notice, std::optional<QString>(s("Connected Slack")));
        clearUnopened();
    }
}

QCoro::Task<bool> IntegrationsStore::connect(QString provider, QStringList features, std::optional<QString> apiKey,
                                             std::optional<QString> serverUrl)
{
    // One connect at a time, and addToSlack() uses the same slot. A refused call returns false and
    // leaves no message.
    if (m_connecting)
        co_return false;
    set(m_connecting, std::optional<QString>(provider));
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    // Capturing by reference works because the parameters are held by value in this coroutine's
    // frame, which lasts through the await.
    const Outcome<ConnectStart> sent = co_await attempt<ConnectStart>(m_api, [&] {
        return Endpoints::connectIntegration<ConnectStart>(provider, features, apiKey, serverUrl);
    });
    const std::optional<ConnectStart> &answer = sent.value;
    const std::exception_ptr failure = sent.failure;
    if (!self || generation != self->m_generation)
        co_return false;
    if (failure) {
        // words() is given a sentence of its own for this code, beside the general fallback.
        const QString code = s("oauth_not_configured");
        set(m_lastError, std::optional<QString>(words(failure, s("Couldn't finish connecting. Try again."),
                                                      {{code, IntegrationMeta::problem(code)}})));
        set(m_connecting, std::optional<QString>());
        co_return false;
    }
    if (const std::optional<QUrl> page = browserAddress(answer->authorizeUrl)) {
        // Recorded before openConsent() suspends, so cameForward() finds the provider even if the
        // user is back before the desktop has answered.
        QSet<QString> awaiting = m_awaiting;
        awaiting.insert(provider);
        set(m_awaiting, awaiting);
        // cameForward() recognises the unopened page by comparing `finishes` with "connecting "
        // plus this name, so the two texts must change together.
        const QString name = IntegrationMeta::name(provider);
        co_await openConsent(*page, s("connecting ") + name, s("Finish connecting %1 in your browser.").arg(name));
        if (!self || generation != self->m_generation)
            co_return false;
        set(m_connecting, std::optional<QString>());
        // True here means started, not finished: consent is still to be given, perhaps on a page
        // opened by hand.
        co_return true;
    }
    co_await refresh();
    if (!self || generation != self->m_generation)
        co_return false;
    set(m_notice, std::optional<QString>(s("Connected ") + IntegrationMeta::name(provider)));
    set(m_connecting, std::optional<QString>());
    co_return true;
}

QCoro::Task<> IntegrationsStore::refreshTools(Connection connection)
{
    // The prefix keeps this apart from the bare id that disconnect() and setCalendar() mark:
    // "refresh/c1" against "c1".
    const QString key = s("refresh/") + connection.id;
    setBusy(key, true);
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    const std::exception_ptr failure =
        (co_await attempt<Empty>(m_api, [&] { return Endpoints::refreshIntegration(connection.id); })).failure;
    if (!self || generation != self->m_generation)
        co_return;
    if (!failure) {
        // The request's own answer is read as Empty, so the new data has to come from a full
        // reload. The busy key stays until that has ended.
        co_await refresh();
        if (!self || generation != self->m_generation)
            co_return;
        set(m_notice, std::optional<QString>(s("Capabilities refreshed")));
    } else {
        set(m_lastError, std::optional<QString>(words(failure, s("Couldn't refresh. Try again."))));
    }
    setBusy(key, false);
}

QCoro::Task<bool> IntegrationsStore::disconnect(Connection connection)
{
    setBusy(connection.id, true);
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    const std::exception_ptr failure =
        (co_await attempt<Empty>(m_api, [&] { return Endpoints::disconnectIntegration(connection.id); })).failure;
    if (!self || generation != self->m_generation)
        co_return false;
    if (failure) {
        set(m_lastError, std::optional<QString>(words(failure, s("Couldn't disconnect. Try again."))));
        setBusy(connection.id, false);
        co_return false;
    }
    // Copied after the await, so a list that a refresh replaced meanwhile is the one filtered. No
    // reload follows.
    QList<Connection> kept = m_connections;
    kept.removeIf([&](const Connection &c) { return c.id == connection.id; });
    set(m_connections, kept);
    set(m_notice, std::optional<QString>(s("Disconnected ") + IntegrationMeta::name(connection.provider)));
    setBusy(connection.id, false);
    co_return true;
}

QCoro::Task<> IntegrationsStore::setAutoJoin(bool on)
{
    // The switch shows the new value at once; the old one is kept to be put back if the request
    // fails.
    const bool before = m_autoJoin;
    set(m_autoJoin, on);
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    const std::exception_ptr failure =
        (co_await attempt<Empty>(m_api, [&] { return Endpoints::setMeetingsAutoJoin(on); })).failure;
    // Success needs no further write, as the value is already in place.
    if (!self || generation != self->m_generation || !failure)
        co_return;
    set(m_autoJoin, before);
    set(m_lastError, std::optional<QString>(words(failure, s("Couldn't update auto-join"))));
}

QCoro::Task<> IntegrationsStore::setCalendar(Connection connection, QString calendarId)
{
    setBusy(connection.id, true);
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    QMap<QString, QString> config;
    config.insert(s("calendarId"), calendarId);
    const std::exception_ptr failure =
        (co_await attempt<Empty>(m_api, [&] { return Endpoints::updateIntegration(connection.id, config); })).failure;
    if (!self || generation != self->m_generation)
        co_return;
    if (!failure) {
        // The chosen calendar is not written into the held connection; it arrives with the
        // reloaded list.
        co_await refresh();
        if (!self || generation != self->m_generation)
            co_return;
    } else {
        set(m_lastError, std::optional<QString>(words(failure, s("Couldn't change the calendar. Try again."))));
    }
    setBusy(connection.id, false);
}

QCoro::Task<> IntegrationsStore::setGoogleFeature(Connection connection, QString feature, bool on)
{
    const QString key = connection.id + u'/' + feature;
    // Stops a second change of the same feature while one runs. Other features of the connection
    // have their own keys and go ahead.
    if (m_busy.contains(key))
        co_return;
    setBusy(key, true);
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    QStringList asked;
    asked << feature;
    bool granted = false;
    // No features, no entry for this one and no `granted` value all count as not granted.
    if (connection.features)
        if (auto state = connection.features->constFind(feature); state != connection.features->constEnd())
            granted = state->granted.value_or(false);
    // Only turning on without the grant goes straight to consent. Other changes go to the service,
    // which may still answer needsConsent and lead to the same connect().
    if (on && !granted) {
        // Google asks for the extra permission in the browser first.
        co_await connect(s("google"), asked);
    } else {
        const Outcome<GoogleFeatureAnswer> sent = co_await attempt<GoogleFeatureAnswer>(m_api, [&] {
            return Endpoints::setGoogleFeature<GoogleFeatureAnswer>(connection.id, feature, on);
        });
        if (!self || generation != self->m_generation)
            co_return;
        if (sent.failure)
            set(m_lastError, std::optional<QString>(words(sent.failure, s("Couldn't change that. Try again."))));
        else if (sent.value->needsConsent.value_or(false))
            co_await connect(s("google"), asked);
        else
            co_await refresh();
    }
    // connect() and refresh() suspend as well, so the check is repeated before the key is cleared.
    if (!self || generation != self->m_generation)
        co_return;
    setBusy(key, false);
}

QCoro::Task<std::optional<QList<ResourceOption>>> IntegrationsStore::options(Connection connection, QString type)
{
    const QString key = connection.id + u'/' + type;
    if (auto cached = m_resources.constFind(key); cached != m_resources.constEnd()) {
        const qint64 age = cached->at.msecsTo(now());
        // A negative age means the clock was set back since the fetch, and the entry is not used.
        // The limit is exclusive: after 59,999 ms the list is reused, after 60,000 ms it is
        // requested again.
        if (age >= 0 && age < kOptionsFreshSeconds * 1000)
            co_return cached->items;
    }
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    const Outcome<Resources> sent = co_await attempt<Resources>(m_api, [&] {
        return Endpoints::integrationResources<Resources>(connection.id, type);
    });
    // Failures are not cached, so the next call asks again. No lastError is set; nullopt is the
    // caller's only sign.
    if (!sent.value)
        co_return std::nullopt;
    // Only caching depends on the store: after reset() the caller still gets its list, but nothing
    // is kept for the next account.
    if (self && generation == self->m_generation)
        self->m_resources.insert(key, Fetched{self->now(), sent.value->items});
    co_return sent.value->items;
}

QCoro::Task<> IntegrationsStore::addToSlack()
{
    if (m_connecting)
        co_return;
    set(m_connecting, std::optional<QString>(s("slack")));
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    const Outcome<ConnectorInstall> sent = co_await attempt<ConnectorInstall>(m_api, [&] {
        return Endpoints::installConnector<ConnectorInstall>(s("slack"));
    });
    const std::optional<ConnectorInstall> &answer = sent.value;
    const std::exception_ptr failure = sent.failure;
    if (!self || generation != self->m_generation)
        co_return;
    // Serves both a failed request and an answer without an address that browserAddress() accepts.
    const QString fallback = s("Could not start connecting Slack. Try again.");
    if (failure) {
        bool unavailable = false;
        try {
            // The status has to be read from the exception itself, so it is thrown again to be
            // caught as std::exception. Other types leave `unavailable` false and get the usual
            // wording.
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            unavailable = httpStatus(e) == 503;
        } catch (...) {
        }
        set(m_lastError, std::optional<QString>(unavailable ? s("Slack is not available on this workspace yet.")
                                                            : words(failure, fallback)));
    } else if (const std::optional<QUrl> page = browserAddress(answer->authorizeUrl)) {
        set(m_slackAwaiting, QSet<QString>{s("slack")});
        // This text does not start with "connecting ", so the provider loop in cameForward()
        // leaves the page alone and the Slack check there clears it.
        co_await openConsent(*page, s("adding Velto to Slack"), s("Finish adding Velto to Slack in your browser."));
        if (!self || generation != self->m_generation)
            co_return;
    } else {
        set(m_lastError, std::optional<QString>(fallback));
    }
    set(m_connecting, std::optional<QString>());
}

QCoro::Task<> IntegrationsStore::unlink(ConnectorIdentity identity)
{
    setBusy(identity.id, true);
    QPointer<IntegrationsStore> self(this);
    const quint64 generation = m_generation;
    const std::exception_ptr failure =
        (co_await attempt<Empty>(m_api, [&] { return Endpoints::unlinkConnector(identity.id); })).failure;
    if (!self || generation != self->m_generation)
        co_return;
    if (failure) {
        set(m_lastError, std::optional<QString>(words(failure, s("Could not unlink. Try again."))));
    } else {
        // As in disconnect(), the entry is removed by id from the list held now, without a reload.
        QList<ConnectorIdentity> kept = m_slack;
        kept.removeIf([&](const ConnectorIdentity &i) { return i.id == identity.id; });
        set(m_slack, kept);
        set(m_notice, std::optional<QString>(s("Unlinked")));
    }
    setBusy(identity.id, false);
}

} // namespace Velto

#include "moc_IntegrationsStore.cpp"
