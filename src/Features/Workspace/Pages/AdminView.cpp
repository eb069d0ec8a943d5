/*
 * Feeds the admin dashboard from a shared workspace store that it points to but doesn't own.
 * Setting the store ties the view's `changed` to the store's signals, and each `changed` refills
 * the tile and note row models through refreshRows(). The getters work their answers out afresh
 * from the store at each call. show() starts the loading and leaves the models alone: new data
 * reaches them by that same signal path.
 */
#include "Features/Workspace/Pages/AdminView.h"

#include "Features/Workspace/Pages/FollowStore.h"
#include "Features/Workspace/Pages/PageTiles.h"

#include "Models/Initials.h"
#include "Models/NoteDetail.h"

namespace Velto {

AdminView::AdminView(QObject *parent) : QObject(parent)
{
    connect(this, &AdminView::changed, this, &AdminView::refreshRows);
}

void AdminView::refreshRows()
{
    m_tiles.setRows(tiles());
    m_rows.setRows(rows());
}

AdminView::~AdminView() = default;

void AdminView::setDateContext(DateLabels::Context context)
{
    // The store hasn't changed here, so the models are refilled directly and `changed` isn't
    // emitted.
    m_dates = std::move(context);
    refreshRows();
}

void AdminView::setStore(WorkspaceStore *store)
{
    followStore(this, m_store, store);
}

QString AdminView::state() const
{
    // Admin rights are tested first, so a known admin gets the dashboard even while loaded() is
    // still false. "adminsOnly" waits for the load, since before it a missing right may just be
    // unknown.
    if (m_store && m_store->isAdmin())
        return QStringLiteral("health");
    if (m_store && m_store->loaded())
        return QStringLiteral("adminsOnly");
    return QStringLiteral("loading");
}

QString AdminView::title() const
{
    return state() == u"health" ? QStringLiteral("Workspace health") : QStringLiteral("Admin dashboard");
}

QString AdminView::subtitle() const
{
    const QString s = state();
    if (s == u"health")
        return QStringLiteral("Adoption and activity across ") + m_store->current()->name + u'.';
    if (s == u"adminsOnly")
        return QStringLiteral("Only workspace admins can view this page.");
    return QStringLiteral("Adoption and activity across your workspace.");
}

QList<PageTile> AdminView::tiles() const
{
    if (!m_store || !m_store->current())
        return {};
    // Seat figures win when the store has them: 3 used of 10 gives the hint "3 / 10 seats used".
    // Without them the workspace's own member count stands in, or 0, and the hint is left out.
    const std::optional<SeatUsage> seats = m_store->seats();
    const qint64 members = seats ? seats->members : m_store->current()->memberCount.value_or(0);
    const std::optional<QString> membersHint =
        seats ? std::optional(QString::number(seats->used) + QStringLiteral(" / ") + QString::number(seats->limit)
                              + QStringLiteral(" seats used"))
              : std::nullopt;
    // A dash until the notes are loaded, so an unknown count isn't shown as 0. The store's total
    // goes before the size of its list.
    const QString notes = !m_store->notesLoaded()
                              ? QStringLiteral("-")
                              : QString::number(m_store->memberNotesTotal().value_or(m_store->memberNotes().size()));
    return {tile(QStringLiteral("person.2"), QStringLiteral("Total members"), QString::number(members), membersHint),
            tile(QStringLiteral("doc.text"), QStringLiteral("Member notes"), notes,
                 QStringLiteral("Workspace-context notes")),
            tile(QStringLiteral("person.badge.plus"), QStringLiteral("Pending invites"),
                 QString::number(seats ? seats->pendingInvites : 0), QStringLiteral("Awaiting acceptance"))};
}

QString AdminView::notesState() const
{
    if (!m_store || !m_store->notesLoaded())
        return QStringLiteral("loading");
    return m_store->memberNotes().isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QList<AdminNoteRow> AdminView::rows() const
{
    if (!m_store)
        return {};
    const QList<MemberNote> &notes = m_store->memberNotes();
    const DateLabels::Context dates = m_dates.value_or(DateLabels::Context{});
    QList<AdminNoteRow> out;
    for (const MemberNote &note : notes) {
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(note.createdAt, Qt::UTC);
        out << AdminNoteRow{
            note.id,      Initials::of(note.ownerName, note.ownerEmail), cardTitle(note.asNoteSummary()),
            detail(note), DateLabels::dayAndMonthLabel(created, dates),  note.id == notes.last().id};
    }
    return out;
}

QVariant AdminView::errorLine() const
{
    if (m_store && m_store->lastError())
        return *m_store->lastError();
    return {};
}

QString AdminView::detail(const MemberNote &note)
{
    // A length of 0 counts as none, so the row then shows the owner alone.
    if (note.durationMs && *note.durationMs > 0)
        return note.owner() + QStringLiteral(" \u00b7 ") + clockFromMs(*note.durationMs);
    return note.owner();
}

void AdminView::show()
{
    const QPointer<WorkspaceStore> store = m_store;
    m_showing = start([store](CancelToken token) -> QCoro::Task<> {
        if (!store)
            co_return;
        co_await store->load();
        // The store may be gone or the task cancelled after the wait, so both are checked again
        // before the second load.
        if (!store || token.isCancelled())
            co_return;
        co_await store->loadMemberNotes();
    });
}

void AdminView::dismissError()
{
    if (m_store)
        m_store->setLastError(std::nullopt);
}

void AdminView::choose(const QString &noteId)
{
    emit open(noteId);
}

} // namespace Velto

#include "moc_AdminView.cpp"
