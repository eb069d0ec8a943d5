#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Velto::Standin {

class NotesBook;
class StandinServer;
struct RecordedRequest;
struct Reply;

/// Workspaces kept in memory, each with its members, pending invitations,
/// seat limit and the notes its members make visible to the admins:
/// - GET /v1/workspaces/current: {"orgId", "name", "role", "memberCount"};
///   403 for an account in no workspace;
/// - GET /v1/workspaces/members: {"members"}; GET /v1/workspaces/seats: the
///   five numbers, worked out from the lists after every change;
/// - GET /v1/workspaces/invitations: {"invitations"}, owners and admins only;
/// - GET /v1/workspaces/notes/member-notes?limit=n: {"items", "total"}, the
///   first n (newest first), owners and admins only;
/// - POST /v1/workspaces/members/invite {"email", "role"}: refused with the
///   code as the message of a 4xx ("invalid_workspace_request",
///   "already_member", "already_invited", "seat_limit_reached");
/// - PATCH /v1/workspaces/members/{userId}/role {"role"} and DELETE
///   /v1/workspaces/members/{userId}: an owner acts on admins and members,
///   an admin on members only; nobody on an owner;
/// - POST /v1/workspaces/invitations/{id}/revoke: the invitation is gone.
/// Ids are read from the path one percent-decoded segment each. Without an
/// account's token every route answers 401.
class WorkspaceService {
public:
    using Owner = std::function<std::optional<QString>(const RecordedRequest &)>;

    enum class Route { current, members, seats, invitations, memberNotes, invite, role, remove, revoke };
    /// One scripted answer of the next request on a route.
    struct Fault {
        /// The status to answer instead of the real answer; 0 keeps it.
        int status = 0;
        /// The error body's "detail"; none sends an empty body.
        std::optional<QString> message;
        /// Wait before answering.
        int delayMs = 0;
        /// Announce the whole answer but close the connection half way.
        bool cut = false;
    };
    struct Org {
        QString id;
        QString name;
        qint64 limit = 0;
        /// {"userId", "email", "name"?, "role"}, in the order listed.
        QList<QJsonObject> members;
        /// {"id", "email", "role"}.
        QList<QJsonObject> invitations;
        /// Member notes as listed, newest first.
        QList<QJsonObject> notes;
    };

    explicit WorkspaceService(Owner owner);

    /// The next request on `route` answers so; several queue up.
    void fail(Route route, Fault fault) { m_faults[route].push_back(std::move(fault)); }
    void addOrg(Org org) { m_orgs.push_back(std::move(org)); }
    /// The workspace `user` is a member of, or none.
    const Org *orgOf(const QString &user) const;
    /// `user`'s role in their workspace, or empty.
    QString roleOf(const QString &user) const;

    /// The demo workspaces of the seed accounts (usr_charles owner, usr_demo
    /// admin, usr_grace member), each one seat short of its limit, with
    /// members whose names are absent, empty or blank and a pending
    /// invitation. The owner's and admin's workspaces list 60 member notes
    /// of every shape, put in `book` under their members so an admin can
    /// open them.
    void seedDemo(NotesBook &book, qint64 nowMs);

    Reply answer(Route route, const RecordedRequest &request);

private:
    Reply real(Route route, const QString &user, const RecordedRequest &request);
    Org *mutableOrgOf(const QString &user);

    Owner m_owner;
    std::deque<Org> m_orgs;
    std::map<Route, std::deque<Fault>> m_faults;
    int m_serial = 0;
};

/// Installs the workspace routes on `server`.
std::shared_ptr<WorkspaceService> installWorkspace(StandinServer &server, WorkspaceService::Owner owner);

} // namespace Velto::Standin
