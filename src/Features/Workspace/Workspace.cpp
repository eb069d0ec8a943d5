/*
 * Turns the service's JSON answers about a workspace into plain values and derives the texts shown
 * from them. Each decoder reads its keys into a value that is handed back only when the required
 * reads have succeeded, so a caller never gets a half-filled one. Decoding keeps the values as
 * sent; fallbacks come in later, when a caller asks for a display name, an owner, a note summary
 * or a card title. Nothing here holds state.
 */
#include "Features/Workspace/Workspace.h"

#include "Core/Json/JsonDecode.h"
#include "Models/NoteDetail.h"
#include "Models/TextUnits.h"

namespace Velto {

namespace {
// An absent name and "" both give the e-mail, while " " comes back as it stands.
QString orEmail(const std::optional<QString> &name, const QString &email)
{
    return name && !name->isEmpty() ? *name : email;
}
} // namespace

// Case counts: "Admin" is no admin, and neither is a role word this code does not know.
bool WorkspaceRoles::isAdmin(const QString &role)
{
    return role == u"owner" || role == u"admin";
}

Workspace Workspace::fromJson(const QJsonObject &o)
{
    Workspace w;
    w.orgId = Json::required<QString>(o, QStringLiteral("orgId"));
    w.name = Json::required<QString>(o, QStringLiteral("name"));
    w.role = Json::required<QString>(o, QStringLiteral("role"));
    // Without this key the workspace still decodes, and the count stays empty instead of reading
    // 0.
    w.memberCount = Json::optional<qint64>(o, QStringLiteral("memberCount"));
    return w;
}

WorkspaceMember WorkspaceMember::fromJson(const QJsonObject &o)
{
    // Filled by position, so the order must follow the declaration; swapping two of the strings
    // would still compile.
    return {Json::required<QString>(o, QStringLiteral("userId")), Json::required<QString>(o, QStringLiteral("email")),
            Json::optional<QString>(o, QStringLiteral("name")), Json::required<QString>(o, QStringLiteral("role"))};
}

QString WorkspaceMember::displayName() const
{
    return orEmail(name, email);
}

WorkspaceMembers WorkspaceMembers::fromJson(const QJsonObject &o)
{
    return {Json::required<QList<WorkspaceMember>>(o, QStringLiteral("members"))};
}

WorkspaceInvitation WorkspaceInvitation::fromJson(const QJsonObject &o)
{
    return {Json::required<QString>(o, QStringLiteral("id")), Json::required<QString>(o, QStringLiteral("email")),
            Json::required<QString>(o, QStringLiteral("role"))};
}

WorkspaceInvitations WorkspaceInvitations::fromJson(const QJsonObject &o)
{
    return {Json::required<QList<WorkspaceInvitation>>(o, QStringLiteral("invitations"))};
}

SeatUsage SeatUsage::fromJson(const QJsonObject &o)
{
    // Also by position, with five numbers of one type. None is worked out from the others.
    return {Json::required<qint64>(o, QStringLiteral("members")),
            Json::required<qint64>(o, QStringLiteral("pendingInvites")),
            Json::required<qint64>(o, QStringLiteral("used")), Json::required<qint64>(o, QStringLiteral("limit")),
            Json::required<qint64>(o, QStringLiteral("available"))};
}

MemberNote MemberNote::fromJson(const QJsonObject &o)
{
    MemberNote n;
    // Only id, createdAt and ownerEmail must be present; a note lacking the rest still decodes.
    n.id = Json::required<QString>(o, QStringLiteral("id"));
    n.title = Json::optional<QString>(o, QStringLiteral("title"));
    n.abstract = Json::optional<QString>(o, QStringLiteral("abstract"));
    n.summaryBullets = Json::optional<QStringList>(o, QStringLiteral("summaryBullets"));
    n.durationMs = Json::optional<qint64>(o, QStringLiteral("durationMs"));
    n.status = Json::optional<QString>(o, QStringLiteral("status"));
    n.source = Json::optional<QString>(o, QStringLiteral("source"));
    n.meetingPlatform = Json::optional<QString>(o, QStringLiteral("meetingPlatform"));
    n.createdAt = Json::required<qint64>(o, QStringLiteral("createdAt"));
    n.ownerName = Json::optional<QString>(o, QStringLiteral("ownerName"));
    n.ownerEmail = Json::required<QString>(o, QStringLiteral("ownerEmail"));
    return n;
}

QString MemberNote::owner() const
{
    return orEmail(ownerName, ownerEmail);
}

NoteSummary MemberNote::asNoteSummary() const
{
    // The owner is not carried over; a caller that shows it has to read it from the MemberNote.
    NoteSummary s;
    s.id = id;
    s.title = title;
    s.abstract = abstract;
    s.summaryBullets = summaryBullets;
    s.durationMs = durationMs;
    s.status = status.value_or(QStringLiteral("ready"));
    s.source = source;
    s.meetingPlatform = meetingPlatform;
    s.createdAt = createdAt;
    return s;
}

MemberNotes MemberNotes::fromJson(const QJsonObject &o)
{
    return {Json::required<QList<MemberNote>>(o, QStringLiteral("items")),
            Json::optional<qint64>(o, QStringLiteral("total"))};
}

QString cardTitle(const NoteSummary &note)
{
    // "  Weekly sync " becomes "Weekly sync"; a title of blanks alone falls through to the
    // summary, like a missing one.
    if (note.title) {
        const QString trimmed = TextUnits::trimBlanks(*note.title);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    // Only the first line counts, and the list is checked for being empty before first() is called
    // on it.
    if (note.summaryBullets && !note.summaryBullets->isEmpty() && !note.summaryBullets->first().isEmpty())
        return Takeaway(note.summaryBullets->first()).lead;
    return QStringLiteral("Untitled recording");
}

} // namespace Velto
