#include "Backend/Endpoints.h"

namespace Velto::Endpoints {

namespace {
using Backend::Host;

EndpointBase api(HTTPMethod method, QString path, std::optional<Json::OrderedObject> body = std::nullopt)
{
    return EndpointBase{method, std::move(path), Host::Api, {}, std::move(body), true};
}

QString notePath(const QString &note)
{
    return QStringLiteral("/v1/notes/") + note;
}
} // namespace

Endpoint<User> currentUser()
{
    return Endpoint<User>(api(HTTPMethod::Get, QStringLiteral("/v1/users/me")));
}

Endpoint<ExchangeResponse> exchangeDesktopCode(const QString &code)
{
    return Endpoint<ExchangeResponse>(HTTPMethod::Post, QStringLiteral("/api/auth/desktop/exchange"), Host::Web, {},
                                      ExchangeBody{code}.toJson(), false);
}

Endpoint<Empty> signOut()
{
    return Endpoint<Empty>(HTTPMethod::Post, QStringLiteral("/api/auth/sign-out"), Host::Web, {},
                           EmptyBody{}.toJson(), true);
}

Endpoint<Empty> resummarize(const QString &note)
{
    return Endpoint<Empty>(api(HTTPMethod::Post, notePath(note) + QStringLiteral("/resummarize"), EmptyBody{}.toJson()));
}

Endpoint<Empty> noteUploaded(const QString &note)
{
    return Endpoint<Empty>(api(HTTPMethod::Post, notePath(note) + QStringLiteral("/uploaded"), EmptyBody{}.toJson()));
}

Endpoint<Empty> renameNote(const QString &note, const QString &title)
{
    return Endpoint<Empty>(api(HTTPMethod::Patch, notePath(note), RenameNoteBody{title}.toJson()));
}

Endpoint<Empty> setTask(const QString &note, int index, bool done)
{
    return Endpoint<Empty>(api(HTTPMethod::Patch, QStringLiteral("/v1/tasks/%1/%2").arg(note, QString::number(index)),
                               TaskStatusBody{done ? QStringLiteral("done") : QStringLiteral("open")}.toJson()));
}

Endpoint<AudioURL> noteAudio(const QString &note)
{
    return Endpoint<AudioURL>(api(HTTPMethod::Get, notePath(note) + QStringLiteral("/audio")));
}

Endpoint<Empty> editTask(const QString &note, int index, const TaskEdit &edit)
{
    return Endpoint<Empty>(api(HTTPMethod::Patch, QStringLiteral("/v1/tasks/%1/%2").arg(note, QString::number(index)), edit.toJson()));
}

Endpoint<EventStream> generateSummary(const QString &note, const QString &shapeRef, bool regenerate)
{
    return Endpoint<EventStream>(api(HTTPMethod::Post, notePath(note) + QStringLiteral("/summaries"),
                                     GenerateSummaryBody{shapeRef, regenerate}.toJson()));
}

Endpoint<Empty> updateSummary(const QString &note, const QString &summary, const SummaryChange &change)
{
    return Endpoint<Empty>(
        api(HTTPMethod::Patch, notePath(note) + QStringLiteral("/summaries/") + summary, change.toJson()));
}

Endpoint<OnboardingState> updateOnboarding(const OnboardingBody &body)
{
    return Endpoint<OnboardingState>(api(HTTPMethod::Patch, QStringLiteral("/v1/users/me/onboarding"), body.toJson()));
}

Endpoint<Empty> inviteMember(const QString &email, const QString &role)
{
    return Endpoint<Empty>(
        api(HTTPMethod::Post, QStringLiteral("/v1/workspaces/members/invite"), InviteBody{email, role}.toJson()));
}

Endpoint<Empty> setMemberRole(const QString &member, const QString &role)
{
    return Endpoint<Empty>(api(HTTPMethod::Patch, QStringLiteral("/v1/workspaces/members/%1/role").arg(member),
                               RoleBody{role}.toJson()));
}

Endpoint<Empty> revokeInvitation(const QString &invitation)
{
    return Endpoint<Empty>(api(HTTPMethod::Post, QStringLiteral("/v1/workspaces/invitations/%1/revoke").arg(invitation),
                               EmptyBody{}.toJson()));
}

Endpoint<Empty> refreshIntegration(const QString &integration)
{
    return Endpoint<Empty>(api(HTTPMethod::Post, QStringLiteral("/v1/integrations/%1/refresh-tools").arg(integration),
                               EmptyBody{}.toJson()));
}

Endpoint<Empty> updateIntegration(const QString &integration, const QMap<QString, QString> &config)
{
    return Endpoint<Empty>(
        api(HTTPMethod::Patch, QStringLiteral("/v1/integrations/") + integration, ConfigBody{config}.toJson()));
}

Endpoint<Empty> setMeetingsAutoJoin(bool enabled)
{
    return Endpoint<Empty>(api(HTTPMethod::Patch, QStringLiteral("/v1/meetings/auto-join"), EnabledBody{enabled}.toJson()));
}

namespace detail {

EndpointBase sttToken()
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/operator/stt-token"), EmptyBody{}.toJson());
}

EndpointBase presignUpload(const QString &note)
{
    return api(HTTPMethod::Post, notePath(note) + QStringLiteral("/presigned"), EmptyBody{}.toJson());
}

EndpointBase chatAttachmentUploaded(const QString &attachment)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/chat/attachments/%1/uploaded").arg(attachment),
               EmptyBody{}.toJson());
}

EndpointBase activateSummary(const QString &note, const QString &summary)
{
    return api(HTTPMethod::Post, notePath(note) + QStringLiteral("/summaries/%1/activate").arg(summary),
               EmptyBody{}.toJson());
}

EndpointBase activateBrief(const QString &note)
{
    return api(HTTPMethod::Post, notePath(note) + QStringLiteral("/activate-brief"), EmptyBody{}.toJson());
}

EndpointBase setNoteContext(const QString &note, bool workspaceVisible)
{
    return api(HTTPMethod::Patch, notePath(note) + QStringLiteral("/context"), NoteContextBody{workspaceVisible}.toJson());
}

EndpointBase createTask(const NewTaskBody &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/tasks"), body.toJson());
}

EndpointBase shareNote(const QString &note, bool includeAudio)
{
    return api(HTTPMethod::Post, notePath(note) + QStringLiteral("/share"), ShareBody{includeAudio}.toJson());
}

EndpointBase grantNote(const QString &note, const QString &email)
{
    return api(HTTPMethod::Post, notePath(note) + QStringLiteral("/grants"), GrantBody{email}.toJson());
}

EndpointBase sendSummary(const QString &note, const QStringList &emails)
{
    return api(HTTPMethod::Post, notePath(note) + QStringLiteral("/send-summary"), SendSummaryBody{emails}.toJson());
}

EndpointBase pushToJira(const QString &note, const QString &projectKey, const QString &issueType)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/integrations/notes/%1/jira").arg(note),
               JiraBody{projectKey, issueType}.toJson());
}

EndpointBase connectIntegration(const QString &integration, const QStringList &features,
                                const std::optional<QString> &apiKey, const std::optional<QString> &serverUrl)
{
    EndpointBase e = api(HTTPMethod::Post, QStringLiteral("/v1/integrations/%1/connect").arg(integration),
                         ConnectBody{apiKey, serverUrl}.toJson());
    if (!features.isEmpty())
        e.query.append(QueryItem{QStringLiteral("features"), features.join(u',')});
    return e;
}

EndpointBase setGoogleFeature(const QString &integration, const QString &feature, bool enabled)
{
    return api(HTTPMethod::Put, QStringLiteral("/v1/integrations/%1/features/%2").arg(integration, feature),
               EnabledBody{enabled}.toJson());
}

} // namespace detail

} // namespace Velto::Endpoints
