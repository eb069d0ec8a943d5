/*
 * Drives the dialog that turns a note's action items into Jira issues. appear() fetches the
 * projects and issue types for loaded(), while projectKey() and issueType() settle each choice
 * anew on every read from the pick, the saved config and a fallback. send() copies those answers
 * into runSend(), a static coroutine that reaches the dialog only through a QPointer and the page
 * through shared callbacks. The view reads everything again after changed(), which this object
 * emits for its own steps and forwards from the store. m_shown decides whether a failed send is
 * also told to the page.
 */
#include "Features/Notes/Send/SendToJiraDialogState.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Notes/Send/SendToPanelState.h"

namespace Velto {

namespace {

// Keys of the connection's config under which saved() finds the user's defaults.
const QString kProjectKey = QStringLiteral("jiraProjectKey");
const QString kIssueType = QStringLiteral("jiraIssueType");

QString jiraFailedFallback()
{
    return QStringLiteral("Couldn't send to Jira. Try again.");
}

QString projectsType()
{
    return QStringLiteral("projects");
}

QString issueTypesType()
{
    return QStringLiteral("issueTypes");
}

// Keeps the id beside the shown text, so a pick comes back as the id the request needs. An empty
// list gives an empty menu.
QVariantList menuOptions(const QList<ResourceOption> &options, QString (*label)(const ResourceOption &))
{
    QVariantList out;
    for (const ResourceOption &option : options)
        out << QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("label"), label(option)}};
    return out;
}

QString plainLabel(const ResourceOption &option)
{
    return option.label;
}

} // namespace

SendToJiraDialogState::SendToJiraDialogState(QString noteId, int itemCount, IntegrationsStore *store, APIClient api,
                                             Callbacks callbacks, QObject *parent)
    : QObject(parent), m_noteId(std::move(noteId)), m_itemCount(itemCount), m_store(store), m_api(std::move(api)),
      m_callbacks(std::make_shared<const Callbacks>(std::move(callbacks)))
{
    // No copy of the connection is kept: the getters ask the store each time, so forwarding its
    // signal is enough to redraw.
    if (m_store)
        connect(m_store, &IntegrationsStore::changed, this, &SendToJiraDialogState::changed);
}

SendToJiraDialogState::~SendToJiraDialogState() = default;

std::optional<Connection> SendToJiraDialogState::jira() const
{
    // The pointer turns null when the store is destroyed, so a store that has gone reads as no
    // connection.
    return m_store ? m_store->jira() : std::nullopt;
}

QString SendToJiraDialogState::state() const
{
    // The connection is tested first, so loading matters only while there is none: a connection
    // already held shows the form before its lists arrive. A note without items still says
    // "notConnected" when Jira is missing.
    const bool connected = jira().has_value();
    if (!connected)
        return m_loading ? QStringLiteral("looking") : QStringLiteral("notConnected");
    if (m_itemCount == 0)
        return QStringLiteral("noItems");
    return QStringLiteral("form");
}

QString SendToJiraDialogState::intro() const
{
    const std::optional<Connection> connection = jira();
    const QString site = connection && connection->accountLabel ? *connection->accountLabel
                                                                : QStringLiteral("your Jira site");
    // Three items with one done read "Creates 3 issues, one per action item (2 open, 1 done), in
    // ...". The three texts go into one arg() call, so a "%" and digit inside the site's label is
    // not taken for a placeholder.
    return QStringLiteral("Creates %1 issue%2, one per action item%3, in %4.")
        .arg(m_itemCount)
        .arg(m_itemCount == 1 ? QString() : QStringLiteral("s"), openAndDone(m_itemCount, m_doneCount), site);
}

std::optional<QString> SendToJiraDialogState::saved(const QString &key) const
{
    // A missing connection, config or key gives none, a key without text gives "". Both callers
    // also test for empty, so either way they move on to their next default.
    const std::optional<Connection> connection = jira();
    if (!connection || !connection->config || !connection->config->contains(key))
        return std::nullopt;
    // Present without text: an empty value.
    return connection->config->value(key).text.value_or(QString());
}

QList<ResourceOption> SendToJiraDialogState::types() const
{
    if (!m_issueTypes.isEmpty())
        return m_issueTypes;
    const QString task = QString::fromLatin1(defaultIssueType);
    return {ResourceOption{task, task, std::nullopt}};
}

QString SendToJiraDialogState::optionLabel(const ResourceOption &option)
{
    // Label "Mobile" with subtitle "MOB" gives "Mobile (MOB)"; a subtitle that is empty or equal
    // to the label is left out.
    if (option.subtitle && !option.subtitle->isEmpty() && *option.subtitle != option.label)
        return option.label + QStringLiteral(" (") + *option.subtitle + u')';
    return option.label;
}

QVariantList SendToJiraDialogState::projectOptions() const
{
    return menuOptions(m_projects, &SendToJiraDialogState::optionLabel);
}

QVariantList SendToJiraDialogState::typeOptions() const
{
    return menuOptions(types(), &plainLabel);
}

QString SendToJiraDialogState::projectKey() const
{
    // An empty pick still counts as a pick: the key is then empty and send() does nothing.
    if (m_pickedProject)
        return *m_pickedProject;
    // The saved key holds even when no projects loaded.
    if (const std::optional<QString> key = saved(kProjectKey); key && !key->isEmpty())
        return *key;
    return m_projects.isEmpty() ? QString() : m_projects.first().id;
}

QString SendToJiraDialogState::issueType() const
{
    if (m_pickedType)
        return *m_pickedType;
    // Never the first of the loaded types: the default is "Task".
    if (const std::optional<QString> type = saved(kIssueType); type && !type->isEmpty())
        return *type;
    return QString::fromLatin1(defaultIssueType);
}

QString SendToJiraDialogState::sendLabel() const
{
    return QStringLiteral("Send %1 item%2").arg(m_itemCount).arg(m_itemCount == 1 ? QString() : QStringLiteral("s"));
}

QHash<QString, QString> SendToJiraDialogState::codes()
{
    return {
        {QStringLiteral("jira_not_connected"),
         QStringLiteral("Jira is not connected any more. Connect it again on the Integrations page.")},
        {QStringLiteral("no_action_items"), QStringLiteral("This note has no action items to send.")},
    };
}

void SendToJiraDialogState::appear()
{
    // Set before the guard, because a dialog shown again must count as shown although its lists
    // are asked for only once.
    m_shown = true;
    if (m_load.isSet())
        return;
    // The load can resume after the dialog has been destroyed, so it is reached through a guarded
    // pointer.
    const QPointer<SendToJiraDialogState> self(this);
    m_load = start([self, store = m_store](CancelToken cancel) -> QCoro::Task<> {
        if (store && !store->loaded())
            co_await store->refresh();
        cancel.throwIfCancelled();
        // The store may have gone during the refresh, so it is tested again before use.
        const std::optional<Connection> connection = store ? store->jira() : std::nullopt;
        if (!connection) {
            // Empty lists are delivered too, since loaded() ends the loading and so turns
            // "looking" into "notConnected".
            if (self)
                self->loaded({}, {});
            co_return;
        }
        // Both lists are asked for before either answer is awaited.
        QCoro::Task<std::optional<QList<ResourceOption>>> projects = store->options(*connection, projectsType());
        QCoro::Task<std::optional<QList<ResourceOption>>> types = store->options(*connection, issueTypesType());
        const std::optional<QList<ResourceOption>> projectList = co_await std::move(projects);
        const std::optional<QList<ResourceOption>> typeList = co_await std::move(types);
        cancel.throwIfCancelled();
        // A list that came back as none is passed on as empty: projectKey() then relies on the
        // saved key and types() on "Task".
        if (self)
            self->loaded(projectList.value_or(QList<ResourceOption>{}), typeList.value_or(QList<ResourceOption>{}));
    });
}

void SendToJiraDialogState::loaded(QList<ResourceOption> projects, QList<ResourceOption> issueTypes)
{
    // All three fields change before the one signal, so the view never sees new lists while still
    // loading.
    m_projects = std::move(projects);
    m_issueTypes = std::move(issueTypes);
    m_loading = false;
    emit changed();
}

void SendToJiraDialogState::pickProject(const QString &id)
{
    m_pickedProject = id;
    emit changed();
}

void SendToJiraDialogState::pickType(const QString &id)
{
    m_pickedType = id;
    emit changed();
}

void SendToJiraDialogState::send()
{
    // The same rule as canSend(), kept here as well because the view can call this slot at any
    // time. m_sending is set before the request starts, so a second press returns here.
    if (m_sending || projectKey().isEmpty())
        return;
    m_sending = true;
    m_error.reset();
    emit changed();
    // The key and type are read now and passed by value; a pick made during the send does not
    // alter the request under way.
    spawn(runSend(m_api, m_noteId, projectKey(), issueType(), m_itemCount, this, m_store, m_callbacks));
}

QCoro::Task<> SendToJiraDialogState::runSend(APIClient api, QString note, QString projectKey, QString issueType,
                                             int itemCount, QPointer<SendToJiraDialogState> self,
                                             QPointer<IntegrationsStore> store,
                                             std::shared_ptr<const Callbacks> callbacks)
{
    // Stays empty exactly when the request threw, so the test below separates success from failure
    // and `failure` is set whenever it is needed.
    std::optional<JiraPush> answer;
    std::exception_ptr failure;
    try {
        Endpoint<JiraPush> endpoint = Endpoints::pushToJira<JiraPush>(note, projectKey, issueType);
        answer = co_await api.send(std::move(endpoint));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!answer) {
        const QString why = words(failure, jiraFailedFallback(), codes());
        // A dialog that is closed but still alive gets both: its own state is reset here, and the
        // page is told below.
        if (self) {
            self->m_error = why;
            self->m_sending = false;
            emit self->changed();
        }
        // Closed while it was sending: the page says what became of it.
        if ((!self || !self->m_shown) && callbacks->onFailed)
            callbacks->onFailed(why);
        co_return;
    }
    // The new receipt shows on the integrations' next read; not awaited.
    if (store)
        spawn(store->refresh());
    // When the service gives no count, the number of items sent for stands in: 5 items and no
    // count report 5.
    if (callbacks->onSent)
        callbacks->onSent(answer->count.value_or(itemCount));
    if (callbacks->onClose)
        callbacks->onClose();
    // Tested only after the callbacks, since closing may destroy the dialog. m_sending stays true
    // until then, so nothing can be sent again in between.
    if (self) {
        self->m_sending = false;
        emit self->changed();
    }
}

void SendToJiraDialogState::goToIntegrations()
{
    if (m_callbacks->openIntegrations)
        m_callbacks->openIntegrations();
}

void SendToJiraDialogState::close()
{
    // Cleared before the page is called, so a send that fails from here on is reported through
    // onFailed.
    m_shown = false;
    if (m_callbacks->onClose)
        m_callbacks->onClose();
}

} // namespace Velto

#include "moc_SendToJiraDialogState.cpp"
