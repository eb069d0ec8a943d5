#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Workspace/Workspace.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <optional>

namespace Velto {

/// Everything the app knows of the signed-in user's workspace: the
/// workspace and role, the roster (members, invitations, seats), the
/// members' notes for owners and admins, and the four roster actions. Main
/// thread only. The Members page and the admin dashboard read it; both
/// reload it each time they are shown.
///
/// The store reports through two texts, `notice` (the last success) and
/// `lastError` (the last failure), which it never clears itself; pages
/// clear them when the user dismisses the line. A load that fails after
/// something was once received keeps the old data silently. A row with a
/// request under way has its id in `busy`.
///
/// All work runs under the store's work handle: reset() (sign-out) cancels
/// it, so a load or action begun before it throws Cancelled at its next
/// step and writes nothing, and the next account starts clean.
class WorkspaceStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool inWorkspace READ inWorkspace NOTIFY currentChanged)
    /// The user's role in the workspace; empty outside one.
    Q_PROPERTY(QString role READ role NOTIFY currentChanged)
    /// The workspace's name; empty outside one.
    Q_PROPERTY(QString name READ name NOTIFY currentChanged)
public:
    /// The page size of the members' notes.
    static constexpr int notesLimit = 50;

    explicit WorkspaceStore(APIClient api, QObject *parent = nullptr);

    /// The web app's host, where a workspace is set up.
    QString webHost() const { return Backend::webPlace(m_api.baseUrls().web); }

    std::optional<Workspace> current() const { return m_current; }
    bool inWorkspace() const { return m_current.has_value(); }
    QString role() const { return m_current ? m_current->role : QString(); }
    QString name() const { return m_current ? m_current->name : QString(); }
    /// The current role is exactly "owner" or "admin".
    bool isAdmin() const { return m_current && WorkspaceRoles::isAdmin(m_current->role); }
    bool loaded() const { return m_loaded; }
    const QList<WorkspaceMember> &members() const { return m_members; }
    const QList<WorkspaceInvitation> &invitations() const { return m_invitations; }
    std::optional<SeatUsage> seats() const { return m_seats; }
    bool rosterLoaded() const { return m_rosterLoaded; }
    bool rosterLoading() const { return m_rosterLoading; }
    const QList<MemberNote> &memberNotes() const { return m_memberNotes; }
    std::optional<qint64> memberNotesTotal() const { return m_memberNotesTotal; }
    bool notesLoaded() const { return m_notesLoaded; }
    bool notesLoading() const { return m_notesLoading; }
    bool inviting() const { return m_inviting; }
    const QSet<QString> &busy() const { return m_busy; }
    std::optional<QString> notice() const { return m_notice; }
    std::optional<QString> lastError() const { return m_lastError; }
    void setNotice(std::optional<QString> notice);
    void setLastError(std::optional<QString> error);

    /// Asks which workspace the user is in. A 403, or a 404 with the
    /// service's message, means none; other failures change nothing. Calls
    /// may overlap; each applies its own answer.
    QCoro::Task<> load();
    /// Forgets the workspace, roster and notes, clears the flags, busy ids
    /// and messages, and cancels the work under way (sign-out).
    void reset();
    /// Members, seats and (owners and admins only) invitations, all at once;
    /// nothing outside a workspace or while a roster load runs. A failed
    /// members list says so only before the first one arrived.
    QCoro::Task<> loadRoster();
    /// Owners and admins only: the first 50 member notes and the seats, at
    /// once; nothing while a notes load runs.
    QCoro::Task<> loadMemberNotes();
    /// Invites `email` (trimmed of blanks) as `role`; true when it was sent,
    /// then the roster is reloaded. False at once for a blank address or
    /// while another invitation is under way.
    QCoro::Task<bool> invite(QString email, QString role);
    /// Shows `role` on the member at once and puts the old one back when the
    /// service refuses. Nothing for the role it already has.
    QCoro::Task<> setRole(WorkspaceMember member, QString role);
    /// Removes the member, then reloads the roster.
    QCoro::Task<> remove(WorkspaceMember member);
    /// Revokes the invitation, then reloads the roster; sets no notice.
    QCoro::Task<> revoke(WorkspaceInvitation invitation);

    /// The sentence of a failed invitation: the service's codes have their
    /// own; a message with a space is shown as sent; else the fallback.
    static QString inviteWords(const std::exception_ptr &error);

signals:
    void currentChanged();
    void loadedChanged();
    /// Anything besides the workspace and `loaded` changed (never for an
    /// equal value).
    void changed();

private:
    void setCurrent(std::optional<Workspace> workspace);
    void setLoaded(bool loaded);
    template <typename T>
    void put(T &field, T value);
    void setBusy(const QString &id, bool on);

    APIClient m_api;
    std::optional<Workspace> m_current;
    bool m_loaded = false;
    QList<WorkspaceMember> m_members;
    QList<WorkspaceInvitation> m_invitations;
    std::optional<SeatUsage> m_seats;
    bool m_rosterLoaded = false;
    bool m_rosterLoading = false;
    QList<MemberNote> m_memberNotes;
    std::optional<qint64> m_memberNotesTotal;
    bool m_notesLoaded = false;
    bool m_notesLoading = false;
    bool m_inviting = false;
    QSet<QString> m_busy;
    std::optional<QString> m_notice;
    std::optional<QString> m_lastError;
    /// The current user's work; reset() replaces it, which cancels it.
    TaskHandle m_work{CancelSource{}};
};

} // namespace Velto
