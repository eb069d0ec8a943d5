/*
 * Runs the members page over a shared workspace store: the seat tiles, one roster of members and
 * invitations, the invite form and the removal dialog. The page itself keeps the form's text, role
 * and open state and the removal question; the lists, seats and notices are read from the store at
 * each call. Store signals and local edits both end in `changed`, which refills the tile and row
 * models. Role changes and revocations look their target up by id in the store's current lists,
 * while a removal uses the member copied when the question was asked.
 */
#include "Features/Workspace/Pages/MembersView.h"

#include "Features/Workspace/Pages/FollowStore.h"
#include "Features/Workspace/Pages/PageTiles.h"

#include "Models/Initials.h"
#include "Models/TextUnits.h"

namespace Velto {

namespace {

const QString dash = QStringLiteral("-");

// The invitation the page sends. The store keeps its own outcome; the page
// may be gone when the answer comes.
QCoro::Task<> sendInvite(QPointer<MembersView> view, QPointer<WorkspaceStore> store, QString email, QString role)
{
    // Both pointers are weak, and each is tested right before its use: the store ahead of the
    // call, the view after the wait.
    if (!store)
        co_return;
    const bool sent = co_await store->invite(email, role);
    // The form is cleared on success alone, so after a failure the typed address is still there to
    // send again.
    if (sent && view)
        view->inviteSent();
}

} // namespace

MembersView::MembersView(QObject *parent) : QObject(parent)
{
    connect(this, &MembersView::changed, this, [this] {
        m_tiles.setRows(tiles());
        m_rows.setRows(rows());
    });
}

MembersView::~MembersView() = default;

void MembersView::setStore(WorkspaceStore *store)
{
    followStore(this, m_store, store);
}

QString MembersView::state() const
{
    // The workspace is tested before loaded(), so one already known shows at once. "none" needs a
    // finished load, or the page would deny a workspace it hasn't heard about yet.
    if (m_store && m_store->inWorkspace())
        return QStringLiteral("workspace");
    if (m_store && m_store->loaded())
        return QStringLiteral("none");
    return QStringLiteral("loading");
}

QString MembersView::subtitle() const
{
    return state() == u"none" ? QStringLiteral("You're not in a workspace yet.")
                              : QStringLiteral("Manage access, roles, seats, and pending invitations.");
}

QString MembersView::noWorkspaceLine() const
{
    return QStringLiteral("Turn your account into a workspace on ") + (m_store ? m_store->webHost() : QString())
           + QStringLiteral(" to invite your team.");
}

bool MembersView::canManage() const
{
    return m_store && m_store->isAdmin();
}

bool MembersView::isFull() const
{
    // False while the seat figures are unknown. Testing for less than 1 also covers a negative
    // count, when more seats are taken than the limit allows.
    return m_store && m_store->seats() && m_store->seats()->available < 1;
}

void MembersView::setEmail(const QString &email)
{
    // An unchanged value stops here, because `changed` rebuilds both models and makes every bound
    // property read again.
    if (m_email == email)
        return;
    m_email = email;
    emit changed();
}

void MembersView::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    emit changed();
}

bool MembersView::canSend() const
{
    // An address of blanks alone counts as empty, matching the trimming in send().
    return !TextUnits::trimBlanks(m_email).isEmpty() && !inviting();
}

QString MembersView::fullSentence() const
{
    const qint64 limit = m_store && m_store->seats() ? m_store->seats()->limit : 0;
    return QStringLiteral("This workspace has reached its ") + QString::number(limit)
           + QStringLiteral("-member limit. Remove a member or revoke a pending invitation to free a seat.");
}

QList<PageTile> MembersView::tiles() const
{
    if (!m_store)
        return {};
    const std::optional<SeatUsage> seats = m_store->seats();
    const bool roster = m_store->rosterLoaded();
    const auto number = [](qint64 n) { return QString::number(n); };

    // With 5 of 5 seats taken and 0 available this reads "5 / 5" and "Workspace is full"; with 3
    // taken and 2 available, "3 / 5" and "2 available". Without seat figures it is a dash with no
    // hint.
    const QString used = seats ? number(seats->used) + QStringLiteral(" / ") + number(seats->limit) : dash;
    const std::optional<QString> usedHint =
        seats ? std::optional(seats->available < 1 ? QStringLiteral("Workspace is full")
                                                   : number(seats->available) + QStringLiteral(" available"))
              : std::nullopt;
    // Admins are counted from the member list, as the seat figures used here carry no such number;
    // so this tile needs the roster even when the seats are known.
    qint64 admins = 0;
    for (const WorkspaceMember &m : m_store->members())
        admins += WorkspaceRoles::isAdmin(m.role) ? 1 : 0;
    // The seat figures come first, then the size of a loaded roster, then a dash, so a list not
    // yet loaded is never shown as 0 members.
    const QString members = seats ? number(seats->members) : roster ? number(m_store->members().size()) : dash;
    const qint64 pending = seats ? seats->pendingInvites : m_store->invitations().size();
    return {tile(QStringLiteral("person.2"), QStringLiteral("Seats used"), used, usedHint),
            tile(QStringLiteral("checkmark.shield"), QStringLiteral("Admins"), roster ? number(admins) : dash,
                 QStringLiteral("Billing owner included")),
            tile(QStringLiteral("person.2"), QStringLiteral("Members"), members, QStringLiteral("Can record and view")),
            tile(QStringLiteral("person.badge.plus"), QStringLiteral("Pending invites"),
                 seats || roster ? number(pending) : dash,
                 pending > 0 ? QStringLiteral("Awaiting acceptance") : QStringLiteral("None outstanding"))};
}

QList<RosterEntry> MembersView::rows() const
{
    if (!m_store)
        return {};
    const QString viewer = m_store->role();
    const bool manage = canManage();
    QList<RosterEntry> out;
    for (const WorkspaceMember &m : m_store->members()) {
        // One answer governs both the role pill and the removal menu, so a viewer who can't change
        // a member's role isn't offered the removal either.
        const bool edit = canEdit(viewer, m.role);
        out << RosterEntry{.kind = QStringLiteral("member"),
                           .rowId = m.userId,
                           .initials = Initials::of(m.name, m.email),
                           .title = m.displayName(),
                           .subtitle = m.email,
                           .pending = false,
                           .role = m.role,
                           .roleText = roleLabel(m.role),
                           .pill = edit,
                           .pillEnabled = !m_store->busy().contains(m.userId),
                           .menu = edit,
                           .menuEnabled = true,
                           .menuItem = QStringLiteral("Remove from workspace"),
                           .help = QStringLiteral("Actions for ") + m.email,
                           .status = QStringLiteral("Active"),
                           .lit = true};
    }
    // Invitations follow the members. They have no name for the initials, only an email, and their
    // role can't be edited, so the pill stays off; the menu is for those who can manage.
    for (const WorkspaceInvitation &i : m_store->invitations()) {
        out << RosterEntry{.kind = QStringLiteral("invitation"),
                           .rowId = i.id,
                           .initials = Initials::of(std::nullopt, i.email),
                           .title = i.email,
                           .subtitle = QStringLiteral("Invitation sent"),
                           .pending = true,
                           .role = i.role,
                           .roleText = roleLabel(i.role),
                           .pill = false,
                           .pillEnabled = false,
                           .menu = manage,
                           .menuEnabled = !m_store->busy().contains(i.id),
                           .menuItem = QStringLiteral("Revoke invitation"),
                           .help = QStringLiteral("Actions for ") + i.email,
                           .status = QStringLiteral("Invited"),
                           .lit = false};
    }
    return out;
}

bool MembersView::rosterLoadingRow() const
{
    // True for the first load only: during a reload the rows already there stay without a loading
    // row.
    return m_store && m_store->rosterLoading() && !m_store->rosterLoaded();
}

bool MembersView::rosterEmpty() const
{
    // Needs a loaded roster, so that empty lists before the first answer don't read as an empty
    // workspace.
    return m_store && m_store->rosterLoaded() && m_store->members().isEmpty() && m_store->invitations().isEmpty();
}

QVariantList MembersView::roleChoices() const
{
    return {QVariantMap{{QStringLiteral("id"), QStringLiteral("member")},
                        {QStringLiteral("label"), QStringLiteral("Member")}},
            QVariantMap{{QStringLiteral("id"), QStringLiteral("admin")},
                        {QStringLiteral("label"), QStringLiteral("Admin")}}};
}

QVariantMap MembersView::confirm() const
{
    if (!m_question)
        return {};
    // The id travels with the dialog and comes back to confirmRemove(), which uses it to tell this
    // question from a later one.
    return {{QStringLiteral("id"), m_question->id},
            {QStringLiteral("title"), QStringLiteral("Remove ") + m_question->member.displayName() + u'?'},
            {QStringLiteral("line"),
             QStringLiteral("They'll lose access to this workspace. Notes they shared into it become private again.")},
            {QStringLiteral("confirm"), QStringLiteral("Remove")}};
}

QVariant MembersView::noticeLine() const
{
    if (!m_store)
        return {};
    // An error hides a notice when both are set. noticeIsError() tests the same error, so the line
    // and its look agree.
    if (const auto error = m_store->lastError())
        return *error;
    if (const auto notice = m_store->notice())
        return *notice;
    return {};
}

bool MembersView::noticeIsError() const
{
    return m_store && m_store->lastError().has_value();
}

QString MembersView::roleLabel(const QString &role)
{
    if (role == u"owner")
        return QStringLiteral("Owner");
    if (role == u"admin")
        return QStringLiteral("Admin");
    if (role == u"member")
        return QStringLiteral("Member");
    // A role unknown here still gets a label made from its own text instead of a blank.
    return TextUnits::upperFirst(role);
}

bool MembersView::canEdit(const QString &viewerRole, const QString &memberRole)
{
    // An owner's row is closed to everyone, the owner included. An admin's row is open to an owner
    // only, and any other row to whoever WorkspaceRoles::isAdmin() accepts: an admin viewer can
    // edit a member but not a fellow admin.
    if (memberRole == u"owner")
        return false;
    if (memberRole == u"admin")
        return viewerRole == u"owner";
    return WorkspaceRoles::isAdmin(viewerRole);
}

void MembersView::show()
{
    const QPointer<WorkspaceStore> store = m_store;
    m_showing = start([store](CancelToken token) -> QCoro::Task<> {
        if (!store)
            co_return;
        co_await store->load();
        // Checked again after the wait, during which the store may have gone or the task been
        // cancelled.
        if (!store || token.isCancelled())
            co_return;
        co_await store->loadRoster();
    });
}

void MembersView::toggleInvite()
{
    m_inviteOpen = !m_inviteOpen;
    emit changed();
}

void MembersView::send()
{
    const QString address = TextUnits::trimBlanks(m_email);
    if (address.isEmpty() || !m_store)
        return;
    // The task gets the view as a weak pointer and isn't kept in m_showing, so a later show()
    // doesn't replace it.
    spawn(sendInvite(this, m_store, address, m_role));
}

void MembersView::inviteSent()
{
    m_email.clear();
    m_inviteOpen = false;
    emit changed();
}

void MembersView::pickRole(const QString &userId, const QString &role)
{
    // An id no longer in the roster does nothing.
    if (const auto m = member(userId); m && m_store)
        spawn(m_store->setRole(*m, role));
}

void MembersView::askRemove(const QString &userId)
{
    if (const auto m = member(userId)) {
        // A new question drops the last closed one, so a late confirm can't act on it. The member
        // is copied, which keeps the question whole if the roster reloads meanwhile; the raised
        // counter gives it an id of its own.
        m_answered.reset();
        m_question = Question{++m_questions, *m};
        emit changed();
    }
}

void MembersView::confirmRemove(int questionId)
{
    // The dialog closes before it runs its action, so the question answered
    // may already be closed; each question removes once.
    std::optional<Question> &asked = m_question ? m_question : m_answered;
    // An open question takes precedence: if question 2 is open, a late confirm for 1 fails the id
    // test and removes nobody.
    if (!asked || asked->id != questionId || !m_store)
        return;
    // Copied before the resets, since `asked` refers to one of the two optionals emptied below.
    const WorkspaceMember m = asked->member;
    m_answered.reset();
    closeConfirm();
    // closeConfirm() has just moved a question that was still open into m_answered. Without this
    // second reset, another confirm with the same id would start a second removal.
    m_answered.reset();
    spawn(m_store->remove(m));
}

void MembersView::closeConfirm()
{
    if (!m_question)
        return;
    // A moved-from optional still holds a value, so the reset that follows is what closes the
    // question. The closed one is kept for a confirm that arrives after it.
    m_answered = std::move(m_question);
    m_question.reset();
    emit changed();
}

void MembersView::revoke(const QString &invitationId)
{
    if (!m_store)
        return;
    // The first match ends the search; an invitation no longer listed is ignored.
    for (const WorkspaceInvitation &i : m_store->invitations())
        if (i.id == invitationId)
            return spawn(m_store->revoke(i));
}

void MembersView::dismissNotice()
{
    if (!m_store)
        return;
    // Both are cleared, as dismissing the error alone would bring up a notice hidden behind it.
    m_store->setLastError(std::nullopt);
    m_store->setNotice(std::nullopt);
}

std::optional<WorkspaceMember> MembersView::member(const QString &userId) const
{
    if (m_store)
        for (const WorkspaceMember &m : m_store->members())
            if (m.userId == userId)
                return m;
    return std::nullopt;
}

} // namespace Velto

#include "moc_MembersView.cpp"
