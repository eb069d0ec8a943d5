/*
 * Keeps the workspace, its roster, seats and member notes in step with the service and tells
 * listeners when they change. load() comes first, since the roster and notes loads return at once
 * without a current workspace or an admin role. Actions send one request, then record a notice or
 * an error sentence; invite, remove and revoke also reload the roster. Each coroutine takes the
 * token of m_work before it waits, and after waiting checks that the store still exists and that
 * the token is not cancelled before it touches a field. reset() swaps m_work, which cuts off the
 * work of the previous user.
 */
#include "Features/Workspace/WorkspaceStore.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Models/TextUnits.h"

#include <QtCore/QPointer>

namespace Velto {

namespace {

// Coroutines build no string literals of their own: their paths and
// sentences come from here.
enum class Text {
    membersFailed,
    notesFailed,
    invited,
    roleUpdated,
    removed,
    roleFallback,
    removeFallback,
    revokeFallback
};

QString text(Text which)
{
    switch (which) {
    case Text::membersFailed: return QStringLiteral("Could not load the members. Check your connection.");
    case Text::notesFailed: return QStringLiteral("Could not load the workspace's notes. Check your connection.");
    case Text::invited: return QStringLiteral("Invitation sent");
    case Text::roleUpdated: return QStringLiteral("Role updated");
    case Text::removed: return QStringLiteral("Member removed");
    case Text::roleFallback: return QStringLiteral("Couldn't change role");
    case Text::removeFallback: return QStringLiteral("Couldn't remove member");
    case Text::revokeFallback: return QStringLiteral("Couldn't revoke invite");
    }
    // The switch has no default, so a compiler can warn when a new Text value lacks its sentence.
    // Only a value outside the enum gets here.
    return {};
}

// Takes the path as a plain C string, so that the QString is built here and not in the calling
// coroutine.
template <typename T>
Endpoint<T> read(const char *path)
{
    return Endpoint<T>(HTTPMethod::Get, QString::fromLatin1(path), Backend::Host::Api, {}, std::nullopt, true);
}

// One request of a load: any failure is no answer.
template <typename T>
QCoro::Task<std::optional<T>> fetch(APIClient api, Endpoint<T> endpoint, CancelToken token)
{
    try {
        co_return co_await api.send(std::move(endpoint), token);
    } catch (...) {
        // This swallows Cancelled too, so a caller can't tell a cancelled load from a failed one
        // by the answer and must check the token itself.
        co_return std::nullopt;
    }
}

// Stands in for a request that is not made, with the same task type as fetch(), so both can be
// branches of one conditional and be awaited alike.
template <typename T>
QCoro::Task<std::optional<T>> nothing()
{
    co_return std::nullopt;
}

// An action's request, or why it could not be made: an id that cannot be
// a path segment (empty, "." or "..") fails before anything is sent.
struct Made {
    // made() fills exactly one of the two: the endpoint, or the exception that building it threw.
    std::optional<Endpoint<Empty>> endpoint;
    std::exception_ptr failure;
};

// Calls make at once, before the caller can suspend, so the lambdas passed in may capture the
// caller's locals by reference.
template <typename Make>
Made made(Make make)
{
    try {
        return {make(), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// How an action's request ended (a task cannot carry a bare exception_ptr).
struct Outcome {
    // Null means that the request succeeded.
    std::exception_ptr failure;
};

// Sends an action's request.
QCoro::Task<Outcome> act(APIClient api, Made request, CancelToken token)
{
    // Reports a request that could not be built in the same way as one that failed on its way, so
    // callers handle both in one place.
    if (!request.endpoint)
        co_return Outcome{request.failure};
    Outcome outcome;
    try {
        co_await api.send(std::move(*request.endpoint), token);
    } catch (const Cancelled &) {
        // Cancellation is not an outcome. It passes through and ends the calling action, so a
        // reset never shows up as an error sentence.
        throw;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

WorkspaceStore::WorkspaceStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api)) {}

QString WorkspaceStore::inviteWords(const std::exception_ptr &error)
{
    // Built once, on the first call. It pairs error codes with sentences for invitations; the
    // other actions pass only a fallback sentence to words().
    static const QHash<QString, QString> codes{
        {QStringLiteral("already_member"), QStringLiteral("They are already in this workspace.")},
        {QStringLiteral("already_invited"), QStringLiteral("They already have an invitation.")},
        {QStringLiteral("seat_limit_reached"),
         QStringLiteral("This workspace is full. Remove a member or revoke an invitation first.")},
        {QStringLiteral("invalid_workspace_request"), QStringLiteral("Enter a valid email address.")},
    };
    return words(error, QStringLiteral("Couldn't send invite"), codes);
}

QCoro::Task<> WorkspaceStore::load()
{
    // The store may be destroyed while a request is under way, so its fields may be touched again
    // only after this pointer has been checked.
    QPointer<WorkspaceStore> self(this);
    const APIClient api = m_api;
    // Taken before the wait: after a reset m_work hands out a new token, and asking it then would
    // hide that this load was cancelled.
    const CancelToken token = m_work.token();
    std::optional<Workspace> answer;
    bool none = false;
    try {
        answer = co_await api.send(read<Workspace>("/v1/workspaces/current"), token);
    } catch (const Cancelled &) {
        throw;
    } catch (const APIError &e) {
        // Two server answers mean that the user is in no workspace: 403, and 404 with a message. A
        // 404 without one, a 500 or a lost connection leaves none false, and then both the known
        // workspace and the loaded flag stay as they were.
        none = e.kind() == APIError::Kind::Server && (e.status() == 403 || (e.status() == 404 && e.message()));
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // An answer that lands in the same turn as a reset belongs to the last user.
    token.throwIfCancelled();
    if (answer) {
        // The workspace is set before the flag, so a listener to loadedChanged already finds the
        // new value.
        self->setCurrent(answer);
        self->setLoaded(true);
    } else if (none) {
        self->setCurrent(std::nullopt);
        self->setLoaded(true);
    }
}

void WorkspaceStore::reset()
{
    // Replaced before the first signal goes out, so work that a listener starts in reply gets the
    // new token and not the cancelled one.
    m_work = TaskHandle(CancelSource{});
    setCurrent(std::nullopt);
    setLoaded(false);
    put(m_members, {});
    put(m_invitations, {});
    put(m_seats, {});
    put(m_rosterLoaded, false);
    put(m_memberNotes, {});
    put(m_memberNotesTotal, {});
    put(m_notesLoaded, false);
    // The cancelled work would have cleared these; nothing of the last
    // account's is left to show the next one.
    put(m_rosterLoading, false);
    put(m_notesLoading, false);
    put(m_inviting, false);
    put(m_busy, {});
    put(m_notice, {});
    put(m_lastError, {});
}

QCoro::Task<> WorkspaceStore::loadRoster()
{
    // A second call during a load returns at once and does not wait for the running one.
    if (!m_current || m_rosterLoading)
        co_return;
    QPointer<WorkspaceStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    // Read once, before any wait; a viewer who is not an admin sends no invitations request, and
    // the list kept so far stays.
    const bool admin = isAdmin();
    put(m_rosterLoading, true);
    // All three are on their way before any answer is awaited.
    auto members = fetch(api, read<WorkspaceMembers>("/v1/workspaces/members"), token);
    auto seats = fetch(api, read<SeatUsage>("/v1/workspaces/seats"), token);
    auto invitations = admin ? fetch(api, read<WorkspaceInvitations>("/v1/workspaces/invitations"), token)
                             : nothing<WorkspaceInvitations>();
    const std::optional<WorkspaceMembers> membersAnswer = co_await std::move(members);
    const std::optional<SeatUsage> seatsAnswer = co_await std::move(seats);
    const std::optional<WorkspaceInvitations> invitationsAnswer = co_await std::move(invitations);
    if (!self)
        co_return;
    // fetch() hides cancellation, so this check is what keeps a cancelled load from reporting a
    // failure or storing old answers.
    token.throwIfCancelled();
    // Each answer is stored on its own: if seats fail and members arrive, the new members show
    // beside the earlier seats.
    if (membersAnswer)
        put(m_members, membersAnswer->members);
    if (seatsAnswer)
        put(m_seats, seatsAnswer);
    if (invitationsAnswer)
        put(m_invitations, invitationsAnswer->invitations);
    // Only a first load that fails is reported. Once a roster has been loaded, a failed refresh
    // keeps the old rows and says nothing, and missing seats or invitations are not reported at
    // all.
    if (membersAnswer)
        put(m_rosterLoaded, true);
    else if (!m_rosterLoaded)
        setLastError(text(Text::membersFailed));
    put(m_rosterLoading, false);
}

QCoro::Task<> WorkspaceStore::loadMemberNotes()
{
    // A plain member's call ends here, with no request and no error.
    if (!isAdmin() || m_notesLoading)
        co_return;
    QPointer<WorkspaceStore> self(this);
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    put(m_notesLoading, true);
    auto notes = fetch(api, Endpoints::memberNotes<MemberNotes>(notesLimit), token);
    auto seats = fetch(api, read<SeatUsage>("/v1/workspaces/seats"), token);
    const std::optional<MemberNotes> notesAnswer = co_await std::move(notes);
    const std::optional<SeatUsage> seatsAnswer = co_await std::move(seats);
    if (!self)
        co_return;
    token.throwIfCancelled();
    // As with the roster, a failure is reported only while no notes have been loaded yet.
    if (notesAnswer) {
        put(m_memberNotes, notesAnswer->items);
        // The total is replaced along with the items, so an answer without one clears the earlier
        // number.
        put(m_memberNotesTotal, notesAnswer->total);
        put(m_notesLoaded, true);
    } else if (!m_notesLoaded) {
        setLastError(text(Text::notesFailed));
    }
    if (seatsAnswer)
        put(m_seats, seatsAnswer);
    put(m_notesLoading, false);
}

QCoro::Task<bool> WorkspaceStore::invite(QString email, QString role)
{
    const QString address = TextUnits::trimBlanks(email);
    // A blank address or an invitation already under way gives false without an error sentence.
    if (address.isEmpty() || m_inviting)
        co_return false;
    QPointer<WorkspaceStore> self(this);
    const CancelToken token = m_work.token();
    put(m_inviting, true);
    Made request = made([&] { return Endpoints::inviteMember(address, role); });
    const std::exception_ptr failure = (co_await act(m_api, std::move(request), token)).failure;
    if (!self)
        co_return false;
    token.throwIfCancelled();
    if (failure) {
        setLastError(inviteWords(failure));
        put(m_inviting, false);
        co_return false;
    }
    // The notice appears as soon as the invitation is sent, but inviting stays on until the roster
    // reload returns, and only then does the caller get true.
    setNotice(text(Text::invited));
    co_await loadRoster();
    if (!self)
        co_return false;
    token.throwIfCancelled();
    put(m_inviting, false);
    co_return true;
}

QCoro::Task<> WorkspaceStore::setRole(WorkspaceMember member, QString role)
{
    // Picking the role the member already has sends nothing and shows no notice.
    if (role == member.role)
        co_return;
    // Searches afresh on each call, because a reload during the wait can replace the list and
    // leave an earlier iterator dangling.
    const auto find = [this, &member] {
        return std::find_if(m_members.begin(), m_members.end(),
                            [&](const WorkspaceMember &m) { return m.userId == member.userId; });
    };
    auto entry = find();
    if (entry == m_members.end())
        co_return;
    QPointer<WorkspaceStore> self(this);
    const CancelToken token = m_work.token();
    // Taken from the list and not from the argument, which may be an older copy; this is the role
    // to go back to.
    const QString before = entry->role;
    // The new role shows before the service has answered. Going from "member" to "admin", the row
    // reads "admin" at once and returns to "member" if the request fails.
    entry->role = role;
    emit changed();
    setBusy(member.userId, true);
    const QString id = member.userId;
    Made request = made([&] { return Endpoints::setMemberRole(id, role); });
    const std::exception_ptr failure = (co_await act(m_api, std::move(request), token)).failure;
    if (!self)
        co_return;
    token.throwIfCancelled();
    if (failure) {
        // The member may be gone by now, or a reload may have brought the old role back already;
        // in both cases there is nothing to undo and no signal is needed.
        if (auto again = find(); again != m_members.end() && again->role != before) {
            again->role = before;
            emit changed();
        }
        setLastError(words(failure, text(Text::roleFallback)));
    } else {
        setNotice(text(Text::roleUpdated));
    }
    setBusy(id, false);
}

QCoro::Task<> WorkspaceStore::remove(WorkspaceMember member)
{
    QPointer<WorkspaceStore> self(this);
    const CancelToken token = m_work.token();
    const QString id = member.userId;
    setBusy(id, true);
    Made request = made([&] { return Endpoints::removeMember(id); });
    const std::exception_ptr failure = (co_await act(m_api, std::move(request), token)).failure;
    if (!self)
        co_return;
    token.throwIfCancelled();
    if (failure) {
        setLastError(words(failure, text(Text::removeFallback)));
    } else {
        // Works on a copy, because put() compares with the field: a list changed in place would
        // equal itself and no signal would go out.
        QList<WorkspaceMember> left = m_members;
        left.removeIf([&](const WorkspaceMember &m) { return m.userId == id; });
        put(m_members, std::move(left));
        setNotice(text(Text::removed));
        // The row is already gone by now, so it goes even when this reload fails; the reload also
        // brings the new seat numbers. The id stays busy until it returns.
        co_await loadRoster();
        if (!self)
            co_return;
        token.throwIfCancelled();
    }
    setBusy(id, false);
}

QCoro::Task<> WorkspaceStore::revoke(WorkspaceInvitation invitation)
{
    QPointer<WorkspaceStore> self(this);
    const CancelToken token = m_work.token();
    const QString id = invitation.id;
    setBusy(id, true);
    Made request = made([&] { return Endpoints::revokeInvitation(id); });
    const std::exception_ptr failure = (co_await act(m_api, std::move(request), token)).failure;
    if (!self)
        co_return;
    token.throwIfCancelled();
    if (failure) {
        setLastError(words(failure, text(Text::revokeFallback)));
    } else {
        // Taken out of a copy for put() to compare, as in remove(). Success sets no notice here;
        // the vanished row is the only sign.
        QList<WorkspaceInvitation> left = m_invitations;
        left.removeIf([&](const WorkspaceInvitation &i) { return i.id == id; });
        put(m_invitations, std::move(left));
        co_await loadRoster();
        if (!self)
            co_return;
        token.throwIfCancelled();
    }
    setBusy(id, false);
}

void WorkspaceStore::setNotice(std::optional<QString> notice)
{
    put(m_notice, std::move(notice));
}

void WorkspaceStore::setLastError(std::optional<QString> error)
{
    put(m_lastError, std::move(error));
}

// Sets a field and emits changed() only when the value differs. Each call signals by itself, so
// between two calls listeners can see one field new and the next still old.
template <typename T>
void WorkspaceStore::put(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    emit changed();
}

void WorkspaceStore::setBusy(const QString &id, bool on)
{
    // Nothing to do when the id is already in the wanted state, so repeated calls send no signal.
    // Ids are held in a set and not counted: one removal frees an id however often it was added.
    if (m_busy.contains(id) == on)
        return;
    if (on)
        m_busy.insert(id);
    else
        m_busy.remove(id);
    emit changed();
}

void WorkspaceStore::setCurrent(std::optional<Workspace> workspace)
{
    // The workspace has its own signal; changed() is not emitted here, so a listener that depends
    // on the workspace must connect to currentChanged too.
    if (m_current == workspace)
        return;
    m_current = std::move(workspace);
    emit currentChanged();
}

void WorkspaceStore::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

} // namespace Velto

#include "moc_WorkspaceStore.cpp"
