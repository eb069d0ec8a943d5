/*
 * Feeds the integrations list page from the store: connection rows, Google features, browse cards,
 * Slack links and notices. The store's signal is passed on as `changed`, and each time the five
 * row models are rebuilt from the store's present records. User actions go the other way, as
 * coroutines spawned on the store or as plain calls to it. Navigation is separate: go() keeps a
 * route and its key and has its own signal. Without a store the getters give empty, false or
 * default values and the actions do nothing, apart from navigation.
 */
#include "Features/Integrations/Page/IntegrationsView.h"

#include "Core/Wiring/Follow.h"

#include "Core/Async/Tasks.h"
#include "Features/Integrations/Page/IntegrationRules.h"
#include "Models/Integrations/IntegrationMeta.h"
#include "Platform/Lifecycle/ApplicationHost.h"

#include <algorithm>

namespace Velto {

namespace {

// When nothing is held there is no match, not even with an empty value.
bool same(const std::optional<QString> &held, const QString &value)
{
    return held && *held == value;
}

} // namespace

// These names are the roles that QML delegates read, so renaming one here means renaming it there
// too.
IntegrationsView::Lines::Lines()
    : RowsModel<ConnectionLine>({
        {"connectionId", [](const ConnectionLine &l) { return QVariant(l.connectionId); }},
        {"provider", [](const ConnectionLine &l) { return QVariant(l.provider); }},
        {"name", [](const ConnectionLine &l) { return QVariant(l.name); }},
        {"line", [](const ConnectionLine &l) { return QVariant(l.line); }},
        {"chip", [](const ConnectionLine &l) { return QVariant(l.chip); }},
        {"lit", [](const ConnectionLine &l) { return QVariant(l.lit); }},
        {"needsReconnect", [](const ConnectionLine &l) { return QVariant(l.needsReconnect); }},
        {"reconnecting", [](const ConnectionLine &l) { return QVariant(l.reconnecting); }},
        {"tooltip", [](const ConnectionLine &l) { return QVariant(l.tooltip); }},
    })
{
}

IntegrationsView::IntegrationsView(QObject *parent) : QObject(parent)
{
    // Connected before any outside listener can be, so the models are already up to date when
    // others react to `changed`. Active connections and those needing attention are split into two
    // models by the same builder.
    connect(this, &IntegrationsView::changed, this, [this] {
        m_rows.setRows(connectionRows(true));
        m_attentionRows.setRows(connectionRows(false));
        m_features.setRows(featureLines());
        m_cards.setRows(cardLines());
        m_slackRows.setRows(slackLines());
    });
}

void IntegrationsView::setStore(IntegrationsStore *store)
{
    if (follow(this, m_store, store, &IntegrationsView::changed, &IntegrationsStore::changed))
        emit changed();
}

void IntegrationsView::setHost(QObject *host)
{
    if (m_host == host)
        return;
    // Drops every connection from the former host to this view; otherwise its activations would
    // still reach the store.
    if (m_host)
        disconnect(m_host, nullptr, this, nullptr);
    m_host = host;
    // A host of another type is held but brings no activation signal. The lambda reads m_store
    // when it fires, so a store set or replaced after the host is the one told.
    if (auto *application = qobject_cast<Platform::ApplicationHost *>(host))
        connect(application, &Platform::ApplicationHost::becameActive, this, [this] {
            if (m_store)
                m_store->startCameForward();
        });
    emit hostChanged();
}

QString IntegrationsView::countLabel() const
{
    if (!m_store)
        return {};
    const auto active = std::count_if(m_store->connections().begin(), m_store->connections().end(),
                                      [](const Connection &c) { return c.isActive(); });
    // Zero gives an empty text, which connectedShown() relies on to hide the block. Three
    // connections with one inactive give "2 connected".
    return active == 0 ? QString() : QStringLiteral("%1 connected").arg(active);
}

bool IntegrationsView::connectedShown() const
{
    return !countLabel().isEmpty();
}

bool IntegrationsView::googleShown() const
{
    if (!m_store)
        return false;
    const std::optional<Connection> google = m_store->google();
    // A Google connection without a feature map does not count, so the feature block stays hidden
    // for it.
    return google && google->features.has_value();
}

QString IntegrationsView::browse() const
{
    if (!m_store)
        return IntegrationRules::browseName(IntegrationRules::Browse::loading);
    return IntegrationRules::browseName(IntegrationRules::browse(*m_store));
}

QString IntegrationsView::errorText() const
{
    return m_store ? m_store->error().value_or(QString()) : QString();
}

bool IntegrationsView::attentionShown() const
{
    if (!m_store)
        return false;
    return std::any_of(m_store->connections().begin(), m_store->connections().end(),
                       [](const Connection &c) { return !c.isActive(); });
}

QString IntegrationsView::unopenedLine() const
{
    return m_store ? m_store->unopenedLine() : QString();
}

QString IntegrationsView::unopenedAddress() const
{
    return m_store && m_store->unopened() ? m_store->unopened()->address.toString(QUrl::FullyEncoded) : QString();
}

void IntegrationsView::copyAddress()
{
    // If the copy fails, the remembered address stays as it was and nothing is signalled.
    if (!m_store || !m_store->copyUnopened())
        return;
    m_copiedAddress = unopenedAddress();
    emit changed();
}

void IntegrationsView::dismissAddress()
{
    if (m_store)
        m_store->clearUnopened();
}

QList<ConnectionLine> IntegrationsView::connectionRows(bool active) const
{
    QList<ConnectionLine> out;
    if (!m_store)
        return out;
    for (const Connection &c : m_store->connections()) {
        // A connection lands in exactly one of the two lists, depending on whether it is active.
        if (c.isActive() != active)
            continue;
        const IntegrationRules::RowStatus status = IntegrationRules::rowStatus(c);
        const QString name = IntegrationMeta::name(c.provider);
        // Filled by position, in the order of ConnectionLine's fields. The reconnecting flag
        // compares providers, so two connections of one provider both show it.
        out << ConnectionLine{c.id,
                              c.provider,
                              name,
                              IntegrationRules::rowLine(c, m_store->autoJoin()),
                              status.chip.value_or(QString()),
                              status.lit,
                              status.reconnect,
                              same(m_store->connecting(), c.provider),
                              QStringLiteral("Manage ") + name};
    }
    return out;
}

QList<GoogleFeatureLine> IntegrationsView::featureLines() const
{
    QList<GoogleFeatureLine> out;
    if (!googleShown())
        return out;
    // Dereferenced without a test because googleShown() has just found the connection and its
    // features.
    const Connection google = *m_store->google();
    for (const IntegrationMeta::GoogleFeature &f : IntegrationMeta::googleFeatures()) {
        const bool on = IntegrationRules::featureOn(google, f.feature);
        // The last text names what a click would do, not the present state: a feature that is on
        // reads "Turn off".
        out << GoogleFeatureLine{f.feature,
                                 f.label,
                                 f.hint,
                                 f.points,
                                 on,
                                 m_store->isBusy(google, f.feature),
                                 on ? QStringLiteral("Turn off") : QStringLiteral("Connect")};
    }
    return out;
}

QList<IntegrationRules::BrowseCard> IntegrationsView::cardLines() const
{
    QList<IntegrationRules::BrowseCard> out;
    // Cards exist only in the "grid" state, so the model is empty while the page shows loading, an
    // error or one of the other messages.
    if (!m_store || browse() != u"grid")
        return out;
    for (const CatalogEntry &entry : m_store->available())
        out << IntegrationRules::browseCard(entry, same(m_store->connecting(), entry.provider));
    return out;
}

QList<SlackLine> IntegrationsView::slackLines() const
{
    QList<SlackLine> out;
    if (!m_store)
        return out;
    for (const ConnectorIdentity &identity : m_store->slack()) {
        // Both values go through one arg() call, so a label that itself contains "%2" is not
        // substituted again. With both absent the line reads "Linked as you to a Slack workspace".
        const QString line = QStringLiteral("Linked as %1 to %2")
                                 .arg(identity.label.value_or(QStringLiteral("you")),
                                      identity.teamName.value_or(QStringLiteral("a Slack workspace")));
        out << SlackLine{identity.id, line, m_store->busy().contains(identity.id)};
    }
    return out;
}

QString IntegrationsView::slackButton() const
{
    return m_store && !m_store->slack().isEmpty() ? QStringLiteral("Add to another workspace")
                                                  : QStringLiteral("Add to Slack");
}

bool IntegrationsView::slackLoading() const
{
    return m_store && same(m_store->connecting(), QStringLiteral("slack"));
}

bool IntegrationsView::slackEnabled() const
{
    // A connect under way for any provider disables the button, whereas slackLoading() is true
    // only for Slack's own.
    return m_store && !m_store->connecting();
}

QVariant IntegrationsView::noticeLine() const
{
    if (!m_store)
        return {};
    // An error outranks a notice when both are set, which keeps the text in step with
    // noticeIsError(). With neither, the result is an invalid QVariant, which QML sees as
    // undefined.
    if (m_store->lastError())
        return *m_store->lastError();
    if (m_store->notice())
        return *m_store->notice();
    return {};
}

bool IntegrationsView::noticeIsError() const
{
    return m_store && m_store->lastError().has_value();
}

void IntegrationsView::show()
{
    if (m_store)
        m_store->startRefresh();
}

void IntegrationsView::retry()
{
    show();
}

void IntegrationsView::go(const QString &route, const QString &key)
{
    // Route and key are compared together: going from one connection's detail to another's
    // signals, while repeating the same one does not. Both are set before the signal so that
    // listeners never see a mixed pair.
    if (m_route == route && m_routeKey == key)
        return;
    m_route = route;
    m_routeKey = key;
    emit routeChanged();
}

void IntegrationsView::openDetail(const QString &connectionId)
{
    go(QStringLiteral("detail"), connectionId);
}

void IntegrationsView::reconnect(const QString &provider)
{
    if (m_store)
        spawn(m_store->connect(provider));
}

void IntegrationsView::connectEntry(const QString &provider)
{
    if (!m_store)
        return;
    for (const CatalogEntry &entry : m_store->catalog()) {
        if (entry.provider != provider)
            continue;
        // "oauth" needs no typed value and connects straight away. Every other kind opens the
        // connect form, with the provider as the route's key. A provider missing from the
        // catalogue does nothing.
        if (entry.authKind == u"oauth")
            spawn(m_store->connect(provider));
        else
            go(QStringLiteral("connect"), provider);
        return;
    }
}

void IntegrationsView::back()
{
    go(QStringLiteral("list"), QString());
}

void IntegrationsView::switchFeature(const QString &feature)
{
    if (!m_store)
        return;
    const std::optional<Connection> google = m_store->google();
    // The new state is the opposite of the stored one, so a second click during a change would be
    // worked out from a state about to be replaced; the busy test ignores it.
    if (!google || m_store->isBusy(*google, feature))
        return;
    spawn(m_store->setGoogleFeature(*google, feature, !IntegrationRules::featureOn(*google, feature)));
}

void IntegrationsView::addToSlack()
{
    if (m_store)
        spawn(m_store->addToSlack());
}

void IntegrationsView::unlink(const QString &identityId)
{
    if (!m_store)
        return;
    // QML passes only the id, while the store wants the whole record, so it is looked up here; an
    // id no longer in the list is ignored.
    for (const ConnectorIdentity &identity : m_store->slack())
        if (identity.id == identityId) {
            spawn(m_store->unlink(identity));
            // A QCoro task runs at once up to its first suspension, so the list may already have
            // changed by now and the loop must not go on.
            return;
        }
}

void IntegrationsView::dismissNotice()
{
    if (m_store)
        m_store->clearMessages();
}

} // namespace Velto

#include "moc_IntegrationsView.cpp"
