/*
 * Feeds the sheet of saved conversations from the store's threads. A change of the threads, their
 * state or the query runs refresh, which filters, picks the kind of content and rebuilds the rows
 * before listChanged goes out. A rename is held here as an id and a title until it is committed to
 * the store, while picking, starting, deleting and closing go to host callbacks that may be unset.
 * The store itself must be set, as the constructor already reads it.
 */
#include "Features/Ask/AskConversationsModel.h"

#include "Features/Ask/AskStore.h"
#include "Features/Ask/AskThreadRules.h"

namespace Velto {

AskConversationsModel::AskConversationsModel(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    AskStore *store = m_deps.store;
    connect(store, &AskStore::threadsChanged, this, &AskConversationsModel::refresh);
    connect(store, &AskStore::threadsStateChanged, this, &AskConversationsModel::refresh);
    // The active mark follows the page's conversation.
    connect(store, &AskStore::conversationsChanged, this, [this] {
        // m_open is what the rows were last built with, so other changes to the conversations do
        // not rebuild the list.
        if (m_deps.store->page().threadID != m_open)
            refresh();
    });
    refresh();
}

void AskConversationsModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    refresh();
}

void AskConversationsModel::setNewTitle(const QString &title)
{
    if (m_newTitle == title)
        return;
    m_newTitle = title;
    emit newTitleChanged();
}

bool AskConversationsModel::searchable() const
{
    // Counts the whole list, not the filtered one, so a query that narrows the list does not take
    // the search away.
    return m_deps.store->threads().size() >= AskThreads::searchFrom;
}

void AskConversationsModel::refresh()
{
    AskStore *store = m_deps.store;
    const QList<ChatThreadSummary> &all = store->threads();
    const QList<ChatThreadSummary> shown = AskThreads::shown(all, m_query);
    m_open = store->page().threadID;
    const AskThreads::Content content = AskThreads::content(store->threadsState(), all, shown, m_query);
    QList<QVariantMap> rows;
    if (content.kind == QLatin1String("groups")) {
        // The time is read once, so all groups are cut by the same now.
        const QDateTime now = m_deps.now ? m_deps.now() : QDateTime::currentDateTimeUtc();
        for (const AskThreads::Group &group : AskThreads::group(shown, now, m_deps.zone)) {
            // The prefixes keep a label and a thread id from ever sharing a key.
            rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("label:") + group.label},
                                {QStringLiteral("kind"), QStringLiteral("label")},
                                {QStringLiteral("text"), group.label}};
            for (const ChatThreadSummary &thread : group.threads) {
                QVariantMap look = AskThreads::rowLook(thread, m_open == thread.id);
                look[QStringLiteral("key")] = QStringLiteral("row:") + thread.id;
                look[QStringLiteral("kind")] = QStringLiteral("row");
                rows << look;
            }
        }
    }
    // Any other kind of content gets no rows, which clears the old ones. The signal waits until
    // rows, kind and text are all in place.
    m_rows.setLooks(rows);
    m_content = content.kind;
    m_contentText = content.text;
    emit listChanged();
}

void AskConversationsModel::setRenaming(const QString &id)
{
    if (m_renaming == id)
        return;
    m_renaming = id;
    emit renamingChanged();
}

void AskConversationsModel::pick(const QString &id)
{
    if (m_deps.onPick)
        m_deps.onPick(id);
}

void AskConversationsModel::startNew()
{
    if (m_deps.onNew)
        m_deps.onNew();
}

void AskConversationsModel::startRename(const QString &id)
{
    for (const ChatThreadSummary &thread : m_deps.store->threads()) {
        if (thread.id == id) {
            // Another row's unsaved edit is dropped.
            setNewTitle(thread.title);
            // Set after the title, so an editor that opens on renamingChanged finds its text
            // ready.
            setRenaming(id);
            return;
        }
    }
}

void AskConversationsModel::commitRename()
{
    if (m_renaming.isEmpty())
        return;
    // The copy keeps the id fixed through the call, whatever the rename sets off.
    const QString id = m_renaming;
    m_deps.store->rename(id, m_newTitle);
    setRenaming({});
}

void AskConversationsModel::cancelRename()
{
    // The typed title may stay behind; startRename overwrites it.
    setRenaming({});
}

void AskConversationsModel::remove(const QString &id)
{
    for (const ChatThreadSummary &thread : m_deps.store->threads()) {
        if (thread.id == id) {
            // The loop must end after this call, as the host may change the list being walked.
            if (m_deps.onDelete)
                m_deps.onDelete(thread);
            return;
        }
    }
}

void AskConversationsModel::close()
{
    if (m_deps.onClose)
        m_deps.onClose();
}

void AskConversationsModel::reset()
{
    // The setters signal only on a change, so the list is rebuilt only if there was a query.
    setRenaming({});
    setNewTitle({});
    setQuery({});
}

} // namespace Velto

#include "moc_AskConversationsModel.cpp"
