/*
 * Backs the form that connects a provider with a typed API key or server URL. submit() trims and
 * checks the text, then hands it to the store through connectWith(), which emits connected() when
 * the store reports true. Progress is not tracked here: loading() and connectEnabled() read the
 * store's connecting(). Input errors go to m_error, while a failed request is worded in the
 * store's lastError.
 */
#include "Features/Integrations/Page/ConnectFormView.h"

#include "Core/Wiring/Follow.h"

#include "Core/Async/Tasks.h"
#include "Features/Integrations/Page/IntegrationRules.h"
#include "Models/Integrations/IntegrationMeta.h"

#include <QtCore/QRegularExpression>

namespace Velto {

namespace {

// Holds its own copies and QPointers, so closing the form during the request does not cancel the
// connect; only the signal is dropped.
QCoro::Task<> connectWith(QPointer<ConnectFormView> form, QPointer<IntegrationsStore> store, QString provider,
                          std::optional<QString> apiKey, std::optional<QString> serverUrl)
{
    if (!store)
        co_return;
    const bool done = co_await store->connect(provider, {}, std::move(apiKey), std::move(serverUrl));
    if (done && form)
        emit form->connected();
}

bool spaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

ConnectFormView::ConnectFormView(QObject *parent) : QObject(parent) {}

ConnectFormView::~ConnectFormView()
{
    leave();
}

void ConnectFormView::setStore(IntegrationsStore *store)
{
    if (follow(this, m_store, store, &ConnectFormView::changed, &IntegrationsStore::changed))
        emit changed();
}

void ConnectFormView::setProvider(const QString &provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    emit changed();
}

void ConnectFormView::setValue(const QString &value)
{
    if (m_value == value)
        return;
    m_value = value;
    m_error.clear();
    emit changed();
}

void ConnectFormView::setError(const QString &error)
{
    m_error = error;
    emit changed();
}

QString ConnectFormView::title() const
{
    return QStringLiteral("Connect ") + IntegrationMeta::name(m_provider);
}

QString ConnectFormView::description() const
{
    if (!m_store)
        return {};
    for (const CatalogEntry &entry : m_store->catalog())
        if (entry.provider == m_provider)
            return IntegrationRules::valueText(entry);
    return {};
}

QString ConnectFormView::label() const
{
    return isServer() ? QStringLiteral("MCP server URL") : QStringLiteral("API key");
}

QString ConnectFormView::placeholder() const
{
    return isServer() ? QStringLiteral("https://example.com/mcp") : QStringLiteral("cal_live_\u2026");
}

QString ConnectFormView::helpLabel() const
{
    const auto help = IntegrationMeta::help(m_provider);
    return help ? help->label : QString();
}

bool ConnectFormView::loading() const
{
    // An unset connecting() equals no string, so idle reads as false. Only this provider counts
    // here, while connectEnabled() is off during any connect.
    return m_store && m_store->connecting() == m_provider;
}

bool ConnectFormView::connectEnabled() const
{
    return m_store && !trimmed(m_value).isEmpty() && !m_store->connecting();
}

QString ConnectFormView::trimmed(const QString &text)
{
    // Line breaks are kept. For "\t key " `from` stops at 2 and `to` at 5, giving "key"; for blank
    // text they meet and the result is empty.
    qsizetype from = 0, to = text.size();
    while (from < to && spaceOrTab(text.at(from)))
        ++from;
    while (to > from && spaceOrTab(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

void ConnectFormView::submit()
{
    const QString typed = trimmed(m_value);
    if (typed.isEmpty()) {
        setError(QStringLiteral("Enter your ") + label().toLower() + u'.');
        return;
    }
    // Plain http passes as well: the message names the address users should
    // give, the check takes any web address.
    static const QRegularExpression web(QStringLiteral("^https?://.+"));
    if (isServer() && !web.match(typed).hasMatch()) {
        setError(QStringLiteral("Enter a full URL starting with https://"));
        return;
    }
    setError(QString());
    // Just one of the two is filled; the other stays nullopt.
    std::optional<QString> apiKey, serverUrl;
    (isServer() ? serverUrl : apiKey) = typed;
    spawn(connectWith(this, m_store, m_provider, std::move(apiKey), std::move(serverUrl)));
}

void ConnectFormView::openHelp()
{
    if (const auto help = IntegrationMeta::help(m_provider); help && m_store)
        m_store->openPage(help->address);
}

void ConnectFormView::leave()
{
    // Runs on destruction too, and emits no changed(). A connect under way has its own copy of the
    // text.
    m_value.clear();
    m_error.clear();
}

} // namespace Velto

#include "moc_ConnectFormView.cpp"
