#pragma once

// The workspace as the service sends it: the workspace itself, its members,
// pending invitations, seats and the members' notes. Decoded strictly: a
// required key missing, null or of the wrong type fails the whole answer,
// and one bad element fails its list. Roles are plain words compared
// exactly ("owner", "admin", "member").

#include "Models/NoteSummary.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// The workspace the signed-in user belongs to.
struct Workspace {
    QString orgId;
    QString name;
    QString role; ///< "owner", "admin" or "member"
    std::optional<qint64> memberCount;

    bool operator==(const Workspace &) const = default;
    static Workspace fromJson(const QJsonObject &object);
};

namespace WorkspaceRoles {
/// "owner" or "admin", exactly: a role that may run the workspace.
bool isAdmin(const QString &role);
} // namespace WorkspaceRoles

/// One member of the workspace; `userId` names it in the member requests.
struct WorkspaceMember {
    QString userId;
    QString email;
    std::optional<QString> name;
    QString role;

    bool operator==(const WorkspaceMember &) const = default;
    static WorkspaceMember fromJson(const QJsonObject &object);
    /// The name when present and not empty (blanks count), else the e-mail.
    QString displayName() const;
};

/// GET /v1/workspaces/members.
struct WorkspaceMembers {
    QList<WorkspaceMember> members;
    static WorkspaceMembers fromJson(const QJsonObject &object);
};

/// One pending invitation; `id` names it in the revoke request.
struct WorkspaceInvitation {
    QString id;
    QString email;
    QString role;

    bool operator==(const WorkspaceInvitation &) const = default;
    static WorkspaceInvitation fromJson(const QJsonObject &object);
};

/// GET /v1/workspaces/invitations.
struct WorkspaceInvitations {
    QList<WorkspaceInvitation> invitations;
    static WorkspaceInvitations fromJson(const QJsonObject &object);
};

/// GET /v1/workspaces/seats: five numbers taken as sent.
struct SeatUsage {
    qint64 members = 0;
    qint64 pendingInvites = 0;
    qint64 used = 0;
    qint64 limit = 0;
    qint64 available = 0;

    bool operator==(const SeatUsage &) const = default;
    static SeatUsage fromJson(const QJsonObject &object);
};

/// One note of a workspace member, as an admin lists it.
struct MemberNote {
    QString id;
    std::optional<QString> title;
    std::optional<QString> abstract;
    std::optional<QStringList> summaryBullets;
    std::optional<qint64> durationMs;
    std::optional<QString> status;
    std::optional<QString> source;
    std::optional<QString> meetingPlatform;
    qint64 createdAt = 0; ///< epoch milliseconds
    std::optional<QString> ownerName;
    QString ownerEmail;

    bool operator==(const MemberNote &) const = default;
    static MemberNote fromJson(const QJsonObject &object);
    /// The owner's name when present and not empty, else the e-mail.
    QString owner() const;
    /// The note in the notes list's shape ("ready" when it has no status),
    /// for its card title and for opening it on the notes page.
    NoteSummary asNoteSummary() const;
};

/// GET /v1/workspaces/notes/member-notes.
struct MemberNotes {
    QList<MemberNote> items;
    std::optional<qint64> total;
    static MemberNotes fromJson(const QJsonObject &object);
};

/// The title of a note card: the title trimmed of blanks; else the lead of
/// the first summary line (the whole line when it does not split); else
/// "Untitled recording".
QString cardTitle(const NoteSummary &note);

} // namespace Velto
