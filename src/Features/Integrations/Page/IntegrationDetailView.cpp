/*
 * Presents one connection from the store as page properties: the getters look the record up by id
 * whenever they are read, so the page has no copy of it to keep in step. Changes of the store, the
 * id or the page's own state come out as `changed`, which also refills the two row models. The
 * actions start coroutines on the store and return without waiting. Only the calendar choices are
 * loaded and held here, starting with show(). A disconnect runs from askDisconnect to
 * confirmDisconnect, and closeConfirm may come before or after the latter.
 */
#include "Features/Integrations/Page/IntegrationDetailView.h"

#include "Core/Wiring/Follow.h"

#include "Features/Integrations/Page/IntegrationRules.h"
#include "Models/Integrations/IntegrationMeta.h"

namespace Velto {

namespace {

// Takes its arguments by value so that they live in the coroutine's frame across the await;
// references would dangle once confirmDisconnect returned. The guarded view pointer lets the
// disconnect finish after the page is gone, and then nothing is emitted.
QCoro::Task<> disconnectThen(QPointer<IntegrationDetailView> view, QPointer<IntegrationsStore> store,
                             Connection connection)
{
    if (!store)
        co_return;
    const bool done = co_await store->disconnect(std::move(connection));
    if (done && view)
        emit view->disconnected();
}

QList<ResourceOption> primaryOnly()
{
    // The choice offered until a load brings a list. Its id is the same "primary" that calendar()
    // falls back to, so the default selection has an entry to match.
    return {ResourceOption{QStringLiteral("primary"), QStringLiteral("Primary calendar"), std::nullopt}};
}

} // namespace

IntegrationDetailView::IntegrationDetailView(QObject *parent) : QObject(parent), m_calendars(primaryOnly())
{
    // Made in the constructor, this is the first connection to `changed`. Qt runs slots in
    // connection order, so the models are refilled before later listeners hear of the change.
    connect(this, &IntegrationDetailView::changed, this, [this] {
        m_featureRows.setRows(featureLines());
        m_tools.setRows(toolLines());
    });
}

void IntegrationDetailView::setStore(IntegrationsStore *store)
{
    if (follow(this, m_store, store, &IntegrationDetailView::changed, &IntegrationsStore::changed))
        emit changed();
}

void IntegrationDetailView::setConnectionId(const QString &id)
{
    if (m_connectionId == id)
        return;
    m_connectionId = id;
    emit changed();
    // Before show() a new id only changes the getters; the load waits until the page is on screen.
    if (m_shown)
        loadCalendars();
}

std::optional<Connection> IntegrationDetailView::current() const
{
    // A value here also proves that m_store is set. Methods that hold a current() result rely on
    // this when they use m_store without testing it.
    return m_store ? m_store->connection(m_connectionId) : std::nullopt;
}

QString IntegrationDetailView::state() const
{
    // A record that is found wins even before the store reports itself loaded. "missing" needs a
    // finished load without the id; having no store at all reads as "loading".
    if (current())
        return QStringLiteral("shown");
    return m_store && m_store->loaded() ? QStringLiteral("missing") : QStringLiteral("loading");
}

QString IntegrationDetailView::provider() const
{
    const auto c = current();
    return c ? c->provider : QString();
}

QString IntegrationDetailView::name() const
{
    return IntegrationMeta::name(provider());
}

QString IntegrationDetailView::account() const
{
    const auto c = current();
    return c ? c->accountLabel.value_or(QString()) : QString();
}

QString IntegrationDetailView::statusLabel() const
{
    const auto c = current();
    return c ? c->statusLabel() : QString();
}

bool IntegrationDetailView::statusLit() const
{
    const auto c = current();
    return c && c->isActive();
}

bool IntegrationDetailView::banner() const
{
    const auto c = current();
    return c && !c->isActive();
}

bool IntegrationDetailView::reconnecting() const
{
    const auto c = current();
    // The store names the provider being connected, not the connection. When no connect is under
    // way the empty optional equals no string, so this is false.
    return c && m_store->connecting() == c->provider;
}

bool IntegrationDetailView::meetingsShown() const
{
    return IntegrationRules::calendarProvider(provider());
}

bool IntegrationDetailView::askShown() const
{
    const auto c = current();
    return c && c->provider == u"google" && c->features.has_value();
}

bool IntegrationDetailView::autoJoin() const
{
    return m_store && m_store->autoJoin();
}

QString IntegrationDetailView::calendar() const
{
    const auto c = current();
    return c ? IntegrationRules::configuredCalendar(*c) : QStringLiteral("primary");
}

QVariantList IntegrationDetailView::calendarChoices() const
{
    QVariantList out;
    for (const ResourceOption &option : m_calendars)
        out << QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("label"), option.label}};
    return out;
}

bool IntegrationDetailView::calendarEnabled() const
{
    // The bare id is also the key disconnecting() reads, so the picker is off whenever that is
    // true. A refresh has its own key, "refresh/" plus the id, and does not disable it.
    return m_store && !m_store->busy().contains(m_connectionId);
}

QList<FeatureSwitchLine> IntegrationDetailView::featureLines() const
{
    QList<FeatureSwitchLine> out;
    const auto c = current();
    if (!c || !askShown())
        return out;
    const QList<IntegrationMeta::GoogleFeature> &features = IntegrationMeta::googleFeatures();
    for (qsizetype i = 0; i < features.size(); ++i) {
        const IntegrationMeta::GoogleFeature &f = features.at(i);
        out << FeatureSwitchLine{f.feature,
                                 f.label,
                                 f.hint,
                                 IntegrationRules::featureOn(*c, f.feature),
                                 !m_store->isBusy(*c, f.feature),
                                 i == features.size() - 1};
    }
    return out;
}

QStringList IntegrationDetailView::capabilities() const
{
    return current() ? IntegrationMeta::capabilities(provider()) : QStringList();
}

QString IntegrationDetailView::datesLine() const
{
    const auto c = current();
    return c ? IntegrationRules::datesLine(*c) : QString();
}

bool IntegrationDetailView::hasTechnical() const
{
    return !toolLines().isEmpty() || !scopes().isEmpty();
}

QList<ToolLine> IntegrationDetailView::toolLines() const
{
    QList<ToolLine> out;
    const auto c = current();
    if (!c)
        return out;
    // An absent list gives no rows, and a tool without a write flag gets no "write" chip.
    for (const IntegrationTool &tool : c->tools.value_or(QList<IntegrationTool>{}))
        out << ToolLine{tool.name, tool.write.value_or(false)};
    return out;
}

QStringList IntegrationDetailView::scopes() const
{
    QStringList out;
    const auto c = current();
    if (!c)
        return out;
    for (const QString &scope : c->scopes.value_or(QStringList{}))
        out << IntegrationRules::scopeText(scope);
    return out;
}

bool IntegrationDetailView::refreshing() const
{
    return m_store && m_store->busy().contains(QStringLiteral("refresh/") + m_connectionId);
}

bool IntegrationDetailView::disconnecting() const
{
    return m_store && m_store->busy().contains(m_connectionId);
}

QVariantMap IntegrationDetailView::confirm() const
{
    // The texts come from the connection kept in the question, not from current(), so the question
    // stays the same if the page's record changes or vanishes while it is open.
    if (!m_question)
        return {};
    const QString display = IntegrationMeta::name(m_question->connection.provider);
    return {{QStringLiteral("id"), m_question->id},
            {QStringLiteral("title"), QStringLiteral("Disconnect ") + display + u'?'},
            {QStringLiteral("line"), QStringLiteral("Velto will lose access to ") + display
                                         + QStringLiteral(". Any automations (like auto-join) will stop. You can "
                                                          "reconnect any time.")},
            {QStringLiteral("confirm"), QStringLiteral("Disconnect")}};
}

void IntegrationDetailView::show()
{
    m_shown = true;
    loadCalendars();
}

void IntegrationDetailView::loadCalendars()
{
    const std::optional<Connection> connection = current();
    if (!connection || !IntegrationRules::calendarProvider(connection->provider)) {
        // There may be a load for an earlier id still running; cancelling it keeps its answer off
        // a page that has no calendars to offer.
        m_calendarLoad.cancel();
        return;
    }
    const QPointer<IntegrationDetailView> self(this);
    const QPointer<IntegrationsStore> store = m_store;
    const Connection asked = *connection;
    m_calendarLoad = start([self, store, asked](CancelToken token) -> QCoro::Task<> {
        if (!store)
            co_return;
        const auto items = co_await store->options(asked, QString::fromUtf8("calendars"));
        // The page may have gone or moved to another id during the await, so both are tested
        // before self is used. Without an answer the present choices stay.
        if (!self || token.isCancelled() || !items)
            co_return;
        self->calendarsLoaded(*items);
    });
}

void IntegrationDetailView::calendarsLoaded(const QList<ResourceOption> &items)
{
    // An empty answer keeps the present choices, so the picker is never left without an entry; an
    // equal one is dropped to spare a needless `changed`.
    if (items.isEmpty() || items == m_calendars)
        return;
    m_calendars = items;
    emit changed();
}

void IntegrationDetailView::reconnect()
{
    if (const auto c = current())
        spawn(m_store->connect(c->provider));
}

void IntegrationDetailView::refresh()
{
    if (const auto c = current())
        spawn(m_store->refreshTools(*c));
}

void IntegrationDetailView::setAutoJoin(bool on)
{
    if (m_store)
        spawn(m_store->setAutoJoin(on));
}

void IntegrationDetailView::pickCalendar(const QString &id)
{
    if (const auto c = current(); c && calendarEnabled())
        spawn(m_store->setCalendar(*c, id));
}

void IntegrationDetailView::switchFeature(const QString &feature, bool on)
{
    // Repeats the test that disables the switch in featureLines(), so a click that arrives before
    // the row is redrawn starts no second change.
    if (const auto c = current(); c && !m_store->isBusy(*c, feature))
        spawn(m_store->setGoogleFeature(*c, feature, on));
}

void IntegrationDetailView::toggleTechnical()
{
    m_technicalOpen = !m_technicalOpen;
    emit changed();
}

void IntegrationDetailView::askDisconnect()
{
    if (const auto c = current()) {
        m_answered.reset();
        // Numbers run 1, 2, 3 within this page, so a confirm carrying an earlier question's id
        // matches nothing. The connection is copied, which ties the answer to what was asked even
        // if the page's id changes meanwhile.
        m_question = Question{++m_questions, *c};
        emit changed();
    }
}

void IntegrationDetailView::closeConfirm()
{
    if (!m_question)
        return;
    m_answered = std::move(m_question);
    // Moving from an optional leaves it engaged, so without this reset confirm() would go on
    // returning a question.
    m_question.reset();
    emit changed();
}

void IntegrationDetailView::confirmDisconnect(int questionId)
{
    // The dialog closes before it runs its action, so the question answered
    // may already be closed; each question disconnects once.
    std::optional<Question> &asked = m_question ? m_question : m_answered;
    if (!asked || asked->id != questionId || !m_store)
        return;
    // Copied first because `asked` refers to m_question or m_answered, and the next two lines
    // empty both. Clearing m_answered is what makes a repeated confirm with the same id do
    // nothing.
    const Connection connection = asked->connection;
    closeConfirm();
    m_answered.reset();
    spawn(disconnectThen(this, m_store, connection));
}

} // namespace Velto

#include "moc_IntegrationDetailView.cpp"
