/*
 * Builds descriptions of backend requests (method, host, path, query and body) as values; nothing
 * in these functions sends them. Nearly every route starts in api(), which fills in the API host,
 * and routes with an id in the path go on through encoded() or encodedPath(), which mark the path
 * as already encoded. Ids pass through pathSegment() first, so an id it refuses throws while the
 * endpoint is being built. Functions with a fixed answer type return Endpoint<T>, while those in
 * detail return a plain EndpointBase that the header's templates wrap in the answer type the
 * caller names. No state is kept between calls, so they can be made in any order.
 */
#include "Backend/Endpoints.h"

namespace Velto::Endpoints {

namespace {
using Backend::Host;

// Common start of all routes on Host::Api. The path is left unmarked as encoded, so use it
// directly only for constant paths; a path holding pathSegment() output belongs in encoded().
// Leaving body at nullopt means the request has none, which differs from passing EmptyBody's JSON.
EndpointBase api(HTTPMethod method, QString path, std::optional<Json::OrderedObject> body = std::nullopt)
{
    // Values are matched to the members of EndpointBase by position, so this line and the struct's
    // member order have to change together. The empty braces are the query, which callers such as
    // notes() fill in afterwards.
    return EndpointBase{method, std::move(path), Host::Api, {}, std::move(body), true};
}

// "/v1/notes/" and the id as one encoded segment; throws for "." and "..".
QString notePath(const QString &note)
{
    return QStringLiteral("/v1/notes/") + pathSegment(note);
}

// A path of fixed ASCII parts and ids made with pathSegment(), sent as it is.
EndpointBase encoded(HTTPMethod method, QString path, std::optional<Json::OrderedObject> body = std::nullopt)
{
    // Without the flag below, the percent signs made by pathSegment() could be encoded a second
    // time: an id "a/b" becomes "a%2Fb", and encoding that again gives "a%252Fb", which names a
    // different id.
    EndpointBase e = api(method, std::move(path), std::move(body));
    e.pathEncoded = true;
    return e;
}

// Only the note id needs encoding, as the index is digits with at most a minus sign: note "n1" and
// index 3 give "/v1/tasks/n1/3". The index is not checked against any range here. setTask(),
// editTask() and deleteTask() all address a task this way.
QString taskPath(const QString &note, int index)
{
    return QStringLiteral("/v1/tasks/") + pathSegment(note) + u'/' + QString::number(index);
}
} // namespace

Endpoint<User> currentUser()
{
    return Endpoint<User>(api(HTTPMethod::Get, QStringLiteral("/v1/users/me")));
}

// Built without api() because that helper fixes the host to Host::Api and the last flag to true.
// This route goes to Host::Web and is the one endpoint here that passes false for that flag.
Endpoint<ExchangeResponse> exchangeDesktopCode(const QString &code)
{
    return Endpoint<ExchangeResponse>(HTTPMethod::Post, QStringLiteral("/api/auth/desktop/exchange"), Host::Web, {},
                                      ExchangeBody{code}.toJson(), false);
}

// Also on Host::Web, so it spells out all its values as exchangeDesktopCode() does, but with the
// last flag true.
Endpoint<Empty> signOut()
{
    return Endpoint<Empty>(HTTPMethod::Post, QStringLiteral("/api/auth/sign-out"), Host::Web, {}, EmptyBody{}.toJson(),
                           true);
}

// Fetches one page of notes. For example, notes(20, std::nullopt, false) gives limit=20 and
// includeFailed=false with no cursor item.
Endpoint<NotesList> notes(int limit, const std::optional<QString> &cursor, bool includeFailed)
{
    EndpointBase base = api(HTTPMethod::Get, QStringLiteral("/v1/notes"));
    base.query << QueryItem{QStringLiteral("limit"), QString::number(limit)};
    // The test is for presence, not content: a cursor that holds an empty string is still sent as
    // an item.
    if (cursor)
        base.query << QueryItem{QStringLiteral("cursor"), *cursor};
    // Sent for both values, so the request never depends on what the service assumes when the item
    // is absent.
    base.query << QueryItem{QStringLiteral("includeFailed"),
                            includeFailed ? QStringLiteral("true") : QStringLiteral("false")};
    return Endpoint<NotesList>(std::move(base));
}

Endpoint<Empty> resummarize(const QString &note)
{
    return Endpoint<Empty>(
        encoded(HTTPMethod::Post, notePath(note) + QStringLiteral("/resummarize"), EmptyBody{}.toJson()));
}

Endpoint<Empty> noteUploaded(const QString &note)
{
    return Endpoint<Empty>(
        encoded(HTTPMethod::Post, notePath(note) + QStringLiteral("/uploaded"), EmptyBody{}.toJson()));
}

// Shares its path with noteDetail() and deleteNote(); only the method tells the three apart. The
// title travels in the body and so needs no path encoding.
Endpoint<Empty> renameNote(const QString &note, const QString &title)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Patch, notePath(note), RenameNoteBody{title}.toJson()));
}

Endpoint<NoteDetailResponse> noteDetail(const QString &note)
{
    return Endpoint<NoteDetailResponse>(encoded(HTTPMethod::Get, notePath(note)));
}

Endpoint<Empty> deleteNote(const QString &note)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Delete, notePath(note)));
}

Endpoint<NoteContext> setNoteContext(const QString &note, bool workspaceVisible)
{
    return Endpoint<NoteContext>(encoded(HTTPMethod::Patch, notePath(note) + QStringLiteral("/context"),
                                         NoteContextBody{workspaceVisible}.toJson()));
}

// Uses the same method and path as editTask(). The difference lies in the body, which here carries
// just the status word: true becomes "done", false becomes "open".
Endpoint<Empty> setTask(const QString &note, int index, bool done)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Patch, taskPath(note, index),
                                   TaskStatusBody{done ? QStringLiteral("done") : QStringLiteral("open")}.toJson()));
}

Endpoint<AudioURL> noteAudio(const QString &note)
{
    return Endpoint<AudioURL>(encoded(HTTPMethod::Get, notePath(note) + QStringLiteral("/audio")));
}

// Each id is encoded on its own before joining, so a slash inside one cannot add a path segment.
// If either id is refused, the exception leaves before an endpoint exists.
Endpoint<Empty> revokeGrant(const QString &note, const QString &grant)
{
    return Endpoint<Empty>(
        encoded(HTTPMethod::Delete, notePath(note) + QStringLiteral("/grants/") + pathSegment(grant)));
}

// The token alone identifies the link, so unlike revokeGrant() no note id is needed.
Endpoint<Empty> revokeShare(const QString &token)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Delete, QStringLiteral("/v1/share/") + pathSegment(token)));
}

Endpoint<Empty> editTask(const QString &note, int index, const TaskEdit &edit)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Patch, taskPath(note, index), edit.toJson()));
}

// The status filter is fixed to "all", so a caller that wants only open or finished tasks has to
// filter the answer.
Endpoint<TaskList> tasks()
{
    EndpointBase base = api(HTTPMethod::Get, QStringLiteral("/v1/tasks"));
    base.query << QueryItem{QStringLiteral("status"), QStringLiteral("all")};
    return Endpoint<TaskList>(std::move(base));
}

Endpoint<Empty> deleteTask(const QString &note, int index)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Delete, taskPath(note, index)));
}

// Posts to the path that detail::noteSummaries() reads with GET. The answer type is EventStream,
// so the caller gets a stream of events rather than one decoded record.
Endpoint<EventStream> generateSummary(const QString &note, const QString &shapeRef, bool regenerate)
{
    return Endpoint<EventStream>(encoded(HTTPMethod::Post, notePath(note) + QStringLiteral("/summaries"),
                                         GenerateSummaryBody{shapeRef, regenerate}.toJson()));
}

Endpoint<Empty> updateSummary(const QString &note, const QString &summary, const SummaryChange &change)
{
    return Endpoint<Empty>(encoded(
        HTTPMethod::Patch, notePath(note) + QStringLiteral("/summaries/") + pathSegment(summary), change.toJson()));
}

Endpoint<OnboardingState> updateOnboarding(const OnboardingBody &body)
{
    return Endpoint<OnboardingState>(api(HTTPMethod::Patch, QStringLiteral("/v1/users/me/onboarding"), body.toJson()));
}

// The address goes in the body, not the path, which is why the constant path can use plain api().
Endpoint<Empty> inviteMember(const QString &email, const QString &role)
{
    return Endpoint<Empty>(
        api(HTTPMethod::Post, QStringLiteral("/v1/workspaces/members/invite"), InviteBody{email, role}.toJson()));
}

Endpoint<Empty> setMemberRole(const QString &member, const QString &role)
{
    return Endpoint<Empty>(encoded(
        HTTPMethod::Patch, QStringLiteral("/v1/workspaces/members/") + pathSegment(member) + QStringLiteral("/role"),
        RoleBody{role}.toJson()));
}

// Takes an invitation id, not a member id. Withdrawing is a POST to a "/revoke" sub-path, whereas
// removeMember() uses DELETE on the member itself.
Endpoint<Empty> revokeInvitation(const QString &invitation)
{
    return Endpoint<Empty>(
        encoded(HTTPMethod::Post,
                QStringLiteral("/v1/workspaces/invitations/") + pathSegment(invitation) + QStringLiteral("/revoke"),
                EmptyBody{}.toJson()));
}

Endpoint<Empty> removeMember(const QString &member)
{
    return Endpoint<Empty>(
        encoded(HTTPMethod::Delete, QStringLiteral("/v1/workspaces/members/") + pathSegment(member)));
}

Endpoint<Empty> refreshIntegration(const QString &integration)
{
    return Endpoint<Empty>(
        encoded(HTTPMethod::Post,
                QStringLiteral("/v1/integrations/") + pathSegment(integration) + QStringLiteral("/refresh-tools"),
                EmptyBody{}.toJson()));
}

// Has the same path as disconnectIntegration(), where the method is DELETE, so the method here
// decides between changing a connection and removing it.
Endpoint<Empty> updateIntegration(const QString &integration, const QMap<QString, QString> &config)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Patch, QStringLiteral("/v1/integrations/") + pathSegment(integration),
                                   ConfigBody{config}.toJson()));
}

Endpoint<Empty> setMeetingsAutoJoin(bool enabled)
{
    return Endpoint<Empty>(
        api(HTTPMethod::Patch, QStringLiteral("/v1/meetings/auto-join"), EnabledBody{enabled}.toJson()));
}

namespace {
// A path made of fixed ASCII parts and encoded ids, sent as it is.
EndpointBase encodedPath(HTTPMethod method, QString path)
{
    EndpointBase e = api(method, std::move(path));
    e.pathEncoded = true;
    return e;
}

// Returns a copy of the record unchanged. Both usage reports pass through here, so a change to the
// shape of the terms would reach the two of them together.
Json::OrderedObject termsBody(const Json::OrderedObject &terms)
{
    return terms;
}
} // namespace

// The caller passes finished JSON, which is copied into the endpoint, so the record need not
// outlive this call.
Endpoint<Empty> syncDictationEdits(const Json::OrderedObject &editMarkers)
{
    return Endpoint<Empty>(api(HTTPMethod::Post, QStringLiteral("/v1/dictation/sessions/edits"), editMarkers));
}

Endpoint<Empty> deleteDictationSession(const QString &session)
{
    return Endpoint<Empty>(
        encodedPath(HTTPMethod::Delete, QStringLiteral("/v1/dictation/sessions/") + pathSegment(session)));
}

// A DELETE on the bare collection path, which is what makes it cover every session.
// deleteDictationSession() differs only by the id segment at the end, so that id must never be
// dropped from its path.
Endpoint<Empty> deleteAllDictationSessions()
{
    return Endpoint<Empty>(api(HTTPMethod::Delete, QStringLiteral("/v1/dictation/sessions")));
}

// The term itself serves as the id in the path. A term such as "and/or" is sent as "and%2For" and
// stays one segment, while a term of "." or ".." throws.
Endpoint<Empty> removeDictionaryTerm(const QString &term)
{
    return Endpoint<Empty>(
        encodedPath(HTTPMethod::Delete, QStringLiteral("/v1/dictation/dictionary/") + pathSegment(term)));
}

Endpoint<Empty> reportDictionaryUsage(const Json::OrderedObject &terms)
{
    return Endpoint<Empty>(api(HTTPMethod::Post, QStringLiteral("/v1/dictation/dictionary/usage"), termsBody(terms)));
}

Endpoint<Empty> reportCommandUsage(const Json::OrderedObject &terms)
{
    return Endpoint<Empty>(api(HTTPMethod::Post, QStringLiteral("/v1/dictation/commands/usage"), termsBody(terms)));
}

namespace detail {

EndpointBase dictationSettings()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/dictation/settings"));
}

// The header's template has already called toJson() on the typed body, so this function sees only
// JSON and can stay out of the header.
EndpointBase dictationTranscribe(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/operator/dictation-transcribe"), body);
}

EndpointBase dictationPolish(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/operator/dictation-polish"), body);
}

EndpointBase registerDictationDevice(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/dictation/devices"), body);
}

EndpointBase syncDictationSessions(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/dictation/sessions"), body);
}

// Lists sessions from the path that syncDictationSessions() posts to. For example, a limit of 50
// and a before of 1000 give limit=50 and before=1000.
EndpointBase dictationSessions(qint64 limit, std::optional<qint64> before)
{
    EndpointBase e = api(HTTPMethod::Get, QStringLiteral("/v1/dictation/sessions"));
    e.query.append({QStringLiteral("limit"), QString::number(limit)});
    // Tests whether a value is present, so a before of 0 is still sent; only std::nullopt leaves
    // the item out.
    if (before)
        e.query.append({QStringLiteral("before"), QString::number(*before)});
    return e;
}

// The range text goes into the query as given, with no check against a list of accepted values.
EndpointBase dictationStats(const QString &range)
{
    EndpointBase e = api(HTTPMethod::Get, QStringLiteral("/v1/dictation/stats"));
    e.query.append({QStringLiteral("range"), range});
    return e;
}

EndpointBase dictionary()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/dictation/dictionary"));
}

// Builds its body by hand from the arguments. A term without a replacement gives {"term": ...,
// "starred": false}, with no replacement key.
EndpointBase addDictionaryTerm(const QString &term, const std::optional<QString> &replacement)
{
    Json::OrderedObject body;
    body.insert(QStringLiteral("term"), term);
    body.insertIfPresent(QStringLiteral("replacement"), replacement);
    // A new term is always sent as not starred; callers have no argument to change that.
    body.insert(QStringLiteral("starred"), false);
    return api(HTTPMethod::Post, QStringLiteral("/v1/dictation/dictionary"), body);
}

EndpointBase learnDictionaryTerms(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/dictation/dictionary/learn"), body);
}

EndpointBase sttToken()
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/operator/stt-token"), EmptyBody{}.toJson());
}

EndpointBase presignUpload(const QString &note)
{
    return encoded(HTTPMethod::Post, notePath(note) + QStringLiteral("/presigned"), EmptyBody{}.toJson());
}

// Confirms a chat attachment the way noteUploaded() does a note: the id is in the path and the
// body is EmptyBody's JSON.
EndpointBase chatAttachmentUploaded(const QString &attachment)
{
    return encoded(HTTPMethod::Post,
                   QStringLiteral("/v1/chat/attachments/") + pathSegment(attachment) + QStringLiteral("/uploaded"),
                   EmptyBody{}.toJson());
}

EndpointBase activateSummary(const QString &note, const QString &summary)
{
    return encoded(HTTPMethod::Post,
                   notePath(note) + QStringLiteral("/summaries/") + pathSegment(summary) + QStringLiteral("/activate"),
                   EmptyBody{}.toJson());
}

// Needs only the note id, since the path names no summary; activateSummary() takes the summary id
// as well.
EndpointBase activateBrief(const QString &note)
{
    return encoded(HTTPMethod::Post, notePath(note) + QStringLiteral("/activate-brief"), EmptyBody{}.toJson());
}

EndpointBase shapes()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/shapes"));
}

EndpointBase noteSummaries(const QString &note)
{
    return encoded(HTTPMethod::Get, notePath(note) + QStringLiteral("/summaries"));
}

// Posts to the collection path that tasks() reads. Unlike editTask() and deleteTask(), the path
// holds neither note nor index, so everything about the task has to be in the body.
EndpointBase createTask(const NewTaskBody &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/tasks"), body.toJson());
}

// Posts to "/share", while noteShares() reads from "/shares"; the two paths differ by one letter
// and are not interchangeable.
EndpointBase shareNote(const QString &note, bool includeAudio)
{
    return encoded(HTTPMethod::Post, notePath(note) + QStringLiteral("/share"), ShareBody{includeAudio}.toJson());
}

EndpointBase grantNote(const QString &note, const QString &email)
{
    return encoded(HTTPMethod::Post, notePath(note) + QStringLiteral("/grants"), GrantBody{email}.toJson());
}

EndpointBase noteShares(const QString &note)
{
    return encoded(HTTPMethod::Get, notePath(note) + QStringLiteral("/shares"));
}

EndpointBase memberNotes(int limit)
{
    EndpointBase e = api(HTTPMethod::Get, QStringLiteral("/v1/workspaces/notes/member-notes"));
    // Replaces the whole query instead of appending. That loses nothing, because api() leaves the
    // query empty.
    e.query = {QueryItem{QStringLiteral("limit"), QString::number(limit)}};
    return e;
}

EndpointBase noteGrants(const QString &note)
{
    return encoded(HTTPMethod::Get, notePath(note) + QStringLiteral("/grants"));
}

EndpointBase sendSummary(const QString &note, const QStringList &emails)
{
    return encoded(HTTPMethod::Post, notePath(note) + QStringLiteral("/send-summary"),
                   SendSummaryBody{emails}.toJson());
}

// notePath() does not fit here because the note id sits under "/v1/integrations/notes/", so the
// segment is encoded directly. noteActions() has the same prefix.
EndpointBase pushToJira(const QString &note, const QString &projectKey, const QString &issueType)
{
    return encoded(HTTPMethod::Post,
                   QStringLiteral("/v1/integrations/notes/") + pathSegment(note) + QStringLiteral("/jira"),
                   JiraBody{projectKey, issueType}.toJson());
}

EndpointBase noteParticipants(const QString &note)
{
    return encoded(HTTPMethod::Get, notePath(note) + QStringLiteral("/participants"));
}

EndpointBase noteActions(const QString &note)
{
    return encoded(HTTPMethod::Get,
                   QStringLiteral("/v1/integrations/notes/") + pathSegment(note) + QStringLiteral("/actions"));
}

// Splits its input in two: the feature names go in the query, and the optional key and server
// address go in the body.
EndpointBase connectIntegration(const QString &integration, const QStringList &features,
                                const std::optional<QString> &apiKey, const std::optional<QString> &serverUrl)
{
    EndpointBase e =
        encoded(HTTPMethod::Post,
                QStringLiteral("/v1/integrations/") + pathSegment(integration) + QStringLiteral("/connect"),
                ConnectBody{apiKey, serverUrl}.toJson());
    // The names are joined into one item, so "mail" and "calendar" give features=mail,calendar. A
    // name must not contain a comma itself, as it would then look like two. An empty list leaves
    // the item out altogether instead of sending an empty value.
    if (!features.isEmpty())
        e.query.append(QueryItem{QStringLiteral("features"), features.join(u',')});
    return e;
}

// Switching on and off are the same PUT; the enabled value in the body tells them apart. The
// feature name is encoded as a segment just as the id is.
EndpointBase setGoogleFeature(const QString &integration, const QString &feature, bool enabled)
{
    return encoded(HTTPMethod::Put,
                   QStringLiteral("/v1/integrations/") + pathSegment(integration) + QStringLiteral("/features/")
                       + pathSegment(feature),
                   EnabledBody{enabled}.toJson());
}

EndpointBase integrations()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/integrations"));
}

EndpointBase integrationsCatalog()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/integrations/catalog"));
}

EndpointBase connectorIdentities()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/connectors/me"));
}

EndpointBase meetingSettings()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/meetings/settings"));
}

EndpointBase integrationResources(const QString &integration, const QString &type)
{
    return encoded(HTTPMethod::Get, QStringLiteral("/v1/integrations/") + pathSegment(integration)
                                        + QStringLiteral("/resources/") + pathSegment(type));
}

EndpointBase installConnector(const QString &connector)
{
    return encoded(HTTPMethod::Get,
                   QStringLiteral("/v1/connectors/") + pathSegment(connector) + QStringLiteral("/install"));
}

} // namespace detail

// Stands outside detail because its answer type is fixed to Empty, so no template has to wrap it.
Endpoint<Empty> disconnectIntegration(const QString &integration)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Delete, QStringLiteral("/v1/integrations/") + pathSegment(integration)));
}

Endpoint<Empty> unlinkConnector(const QString &identity)
{
    return Endpoint<Empty>(
        encoded(HTTPMethod::Delete, QStringLiteral("/v1/connectors/identities/") + pathSegment(identity)));
}

// ---- Chat ----

namespace {
// One place for the thread path, shared by reading, renaming and deleting, so the three cannot
// drift apart.
QString chatThreadPath(const QString &thread)
{
    return QStringLiteral("/v1/chat/threads/") + pathSegment(thread);
}
} // namespace

// Both ask() and spotter() in the header end up here, so they share one route and differ only in
// the body they pass. The qualified name defines a function already declared in the header's
// detail namespace; a new one written this way must be declared there first.
EndpointBase detail::chat(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/chat"), body);
}

EndpointBase detail::chatThreads()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/chat/threads"));
}

EndpointBase detail::chatThread(const QString &thread)
{
    return encoded(HTTPMethod::Get, chatThreadPath(thread));
}

// The title is sent as given, an empty one included.
Endpoint<Empty> renameChatThread(const QString &thread, const QString &title)
{
    Json::OrderedObject body;
    body.insert(QStringLiteral("title"), title);
    return Endpoint<Empty>(encoded(HTTPMethod::Patch, chatThreadPath(thread), body));
}

Endpoint<Empty> deleteChatThread(const QString &thread)
{
    return Endpoint<Empty>(encoded(HTTPMethod::Delete, chatThreadPath(thread)));
}

// Posts to the collection path; chatAttachmentUploaded() and deleteChatAttachment() then address a
// single attachment by its id below that path.
EndpointBase detail::createChatAttachment(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/chat/attachments"), body);
}

Endpoint<Empty> deleteChatAttachment(const QString &attachment)
{
    return Endpoint<Empty>(
        encoded(HTTPMethod::Delete, QStringLiteral("/v1/chat/attachments/") + pathSegment(attachment)));
}

EndpointBase detail::runChatAction(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/chat/actions"), body);
}

// The header groups this with the chat endpoints, but its route lies under "/v1/cue" with the
// proactive ones.
EndpointBase detail::spotterAccess()
{
    return api(HTTPMethod::Get, QStringLiteral("/v1/cue/access"));
}

EndpointBase detail::proactiveWatch(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/cue/watch"), body);
}

// Undoes proactiveWatch() on the same base path, with the meeting id as a path segment instead of
// a record in the body. That makes it the one cue route here that needs encoded().
EndpointBase detail::proactiveUnwatch(const QString &meetingId)
{
    return encoded(HTTPMethod::Delete, QStringLiteral("/v1/cue/watch/") + pathSegment(meetingId));
}

EndpointBase detail::proactiveHeard(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/cue/heard"), body);
}

EndpointBase detail::proactiveNext(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/cue/next"), body);
}

EndpointBase detail::proactiveOutcome(const Json::OrderedObject &body)
{
    return api(HTTPMethod::Post, QStringLiteral("/v1/cue/outcome"), body);
}

} // namespace Velto::Endpoints
