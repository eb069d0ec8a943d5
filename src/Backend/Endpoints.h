#pragma once

// The named endpoints of the session and of the bodies fixed with it. An
// endpoint whose answer record belongs to a feature is a template over that
// record, so the feature names its own answer type.

#include "Backend/Endpoint.h"
#include "Models/Bodies.h"
#include "Models/NoteDetail.h"
#include "Models/NoteSummary.h"
#include "Models/Tasks.h"
#include "Models/User.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

namespace Velto::Endpoints {

// Session.
Endpoint<User> currentUser();
Endpoint<ExchangeResponse> exchangeDesktopCode(const QString &code);
Endpoint<Empty> signOut();

// Notes. A note id is one percent-encoded path segment; "", "." and ".."
// throw std::invalid_argument, so no request goes out for them.
/// GET /v1/notes?limit=N[&cursor=C]&includeFailed=true|false.
Endpoint<NotesList> notes(int limit, const std::optional<QString> &cursor, bool includeFailed);
Endpoint<NoteDetailResponse> noteDetail(const QString &note);
Endpoint<Empty> resummarize(const QString &note);
Endpoint<Empty> noteUploaded(const QString &note);
Endpoint<Empty> renameNote(const QString &note, const QString &title);
Endpoint<Empty> deleteNote(const QString &note);
/// PATCH /v1/tasks/{note}/{index} with "done" or "open".
Endpoint<Empty> setTask(const QString &note, int index, bool done);
Endpoint<AudioURL> noteAudio(const QString &note);
/// PATCH /v1/notes/{note}/context; answers the visibility now in force.
Endpoint<NoteContext> setNoteContext(const QString &note, bool workspaceVisible);

// Sharing a note. Grant ids and link tokens are one encoded segment each,
// as note ids are.
/// DELETE /v1/notes/{note}/grants/{grant}.
Endpoint<Empty> revokeGrant(const QString &note, const QString &grant);
/// DELETE /v1/share/{token}: the link stops working.
Endpoint<Empty> revokeShare(const QString &token);

// Tasks. A task path is "/v1/tasks/" and the note id as one encoded
// segment, "/" and the index.
/// GET /v1/tasks?status=all: every task of the user in the service's order.
Endpoint<TaskList> tasks();
Endpoint<Empty> editTask(const QString &note, int index, const TaskEdit &edit);
Endpoint<Empty> deleteTask(const QString &note, int index);

// Summary shapes.
Endpoint<EventStream> generateSummary(const QString &note, const QString &shapeRef, bool regenerate);
Endpoint<Empty> updateSummary(const QString &note, const QString &summary, const SummaryChange &change);

// Onboarding.
Endpoint<OnboardingState> updateOnboarding(const OnboardingBody &body);

// Workspace.
Endpoint<Empty> inviteMember(const QString &email, const QString &role);
Endpoint<Empty> setMemberRole(const QString &member, const QString &role);
Endpoint<Empty> revokeInvitation(const QString &invitation);
/// DELETE /v1/workspaces/members/{member}: no body at all.
Endpoint<Empty> removeMember(const QString &member);

// Integrations and meetings.
Endpoint<Empty> refreshIntegration(const QString &integration);
Endpoint<Empty> updateIntegration(const QString &integration, const QMap<QString, QString> &config);
Endpoint<Empty> setMeetingsAutoJoin(bool enabled);
/// DELETE /v1/integrations/{connection}.
Endpoint<Empty> disconnectIntegration(const QString &integration);
/// DELETE /v1/connectors/identities/{identity}.
Endpoint<Empty> unlinkConnector(const QString &identity);

// Dictation. Answers and bodies are the dictation records; bodies are passed
// as records with toJson().
Endpoint<Empty> syncDictationEdits(const Json::OrderedObject &editMarkers);
Endpoint<Empty> deleteDictationSession(const QString &session);
Endpoint<Empty> deleteAllDictationSessions();
Endpoint<Empty> removeDictionaryTerm(const QString &term);
Endpoint<Empty> reportDictionaryUsage(const Json::OrderedObject &terms);
Endpoint<Empty> reportCommandUsage(const Json::OrderedObject &terms);

namespace detail {
EndpointBase dictationSettings();
EndpointBase dictationTranscribe(const Json::OrderedObject &body);
EndpointBase dictationPolish(const Json::OrderedObject &body);
EndpointBase registerDictationDevice(const Json::OrderedObject &body);
EndpointBase syncDictationSessions(const Json::OrderedObject &body);
EndpointBase dictationSessions(qint64 limit, std::optional<qint64> before);
EndpointBase dictationStats(const QString &range);
EndpointBase dictionary();
EndpointBase addDictionaryTerm(const QString &term, const std::optional<QString> &replacement);
EndpointBase learnDictionaryTerms(const Json::OrderedObject &body);
EndpointBase sttToken();
EndpointBase presignUpload(const QString &note);
EndpointBase chatAttachmentUploaded(const QString &attachment);
EndpointBase activateSummary(const QString &note, const QString &summary);
EndpointBase activateBrief(const QString &note);
EndpointBase shapes();
EndpointBase noteSummaries(const QString &note);
EndpointBase createTask(const NewTaskBody &body);
EndpointBase shareNote(const QString &note, bool includeAudio);
EndpointBase grantNote(const QString &note, const QString &email);
EndpointBase noteShares(const QString &note);
EndpointBase memberNotes(int limit);
EndpointBase noteGrants(const QString &note);
EndpointBase sendSummary(const QString &note, const QStringList &emails);
EndpointBase pushToJira(const QString &note, const QString &projectKey, const QString &issueType);
EndpointBase noteParticipants(const QString &note);
EndpointBase noteActions(const QString &note);
EndpointBase connectIntegration(const QString &integration, const QStringList &features,
                                const std::optional<QString> &apiKey, const std::optional<QString> &serverUrl);
EndpointBase setGoogleFeature(const QString &integration, const QString &feature, bool enabled);
EndpointBase integrations();
EndpointBase integrationsCatalog();
EndpointBase connectorIdentities();
EndpointBase meetingSettings();
EndpointBase integrationResources(const QString &integration, const QString &type);
EndpointBase installConnector(const QString &connector);
} // namespace detail

// Endpoints whose answers the features declare (SttToken, PresignedUpload ...).
template <typename R>
Endpoint<R> sttToken()
{
    return Endpoint<R>(detail::sttToken());
}
template <typename R>
Endpoint<R> presignUpload(const QString &note)
{
    return Endpoint<R>(detail::presignUpload(note));
}
template <typename R>
Endpoint<R> chatAttachmentUploaded(const QString &attachment)
{
    return Endpoint<R>(detail::chatAttachmentUploaded(attachment));
}
template <typename R>
Endpoint<R> activateSummary(const QString &note, const QString &summary)
{
    return Endpoint<R>(detail::activateSummary(note, summary));
}
template <typename R>
Endpoint<R> activateBrief(const QString &note)
{
    return Endpoint<R>(detail::activateBrief(note));
}
/// GET /v1/shapes: the shapes catalogue.
template <typename R>
Endpoint<R> shapes()
{
    return Endpoint<R>(detail::shapes());
}
/// GET /v1/notes/{note}/summaries: the note's summary versions.
template <typename R>
Endpoint<R> noteSummaries(const QString &note)
{
    return Endpoint<R>(detail::noteSummaries(note));
}
template <typename R>
Endpoint<R> createTask(const NewTaskBody &body)
{
    return Endpoint<R>(detail::createTask(body));
}
template <typename R>
Endpoint<R> shareNote(const QString &note, bool includeAudio)
{
    return Endpoint<R>(detail::shareNote(note, includeAudio));
}
template <typename R>
Endpoint<R> grantNote(const QString &note, const QString &email)
{
    return Endpoint<R>(detail::grantNote(note, email));
}
/// GET /v1/notes/{note}/shares and /grants: the note's links and people.
template <typename R>
Endpoint<R> noteShares(const QString &note)
{
    return Endpoint<R>(detail::noteShares(note));
}
/// GET /v1/workspaces/notes/member-notes?limit=<limit>.
template <typename R>
Endpoint<R> memberNotes(int limit)
{
    return Endpoint<R>(detail::memberNotes(limit));
}
template <typename R>
Endpoint<R> noteGrants(const QString &note)
{
    return Endpoint<R>(detail::noteGrants(note));
}
template <typename R>
Endpoint<R> sendSummary(const QString &note, const QStringList &emails)
{
    return Endpoint<R>(detail::sendSummary(note, emails));
}
template <typename R>
Endpoint<R> pushToJira(const QString &note, const QString &projectKey, const QString &issueType)
{
    return Endpoint<R>(detail::pushToJira(note, projectKey, issueType));
}
/// GET /v1/notes/{note}/participants: who took part, with suggested addresses.
template <typename R>
Endpoint<R> noteParticipants(const QString &note)
{
    return Endpoint<R>(detail::noteParticipants(note));
}
/// GET /v1/integrations/notes/{note}/actions: the note's sends to other apps.
template <typename R>
Endpoint<R> noteActions(const QString &note)
{
    return Endpoint<R>(detail::noteActions(note));
}
template <typename R>
Endpoint<R> connectIntegration(const QString &integration, const QStringList &features,
                               const std::optional<QString> &apiKey, const std::optional<QString> &serverUrl)
{
    return Endpoint<R>(detail::connectIntegration(integration, features, apiKey, serverUrl));
}
template <typename R>
Endpoint<R> setGoogleFeature(const QString &integration, const QString &feature, bool enabled)
{
    return Endpoint<R>(detail::setGoogleFeature(integration, feature, enabled));
}
/// GET /v1/integrations, /v1/integrations/catalog, /v1/connectors/me and
/// /v1/meetings/settings.
template <typename R>
Endpoint<R> integrations()
{
    return Endpoint<R>(detail::integrations());
}
template <typename R>
Endpoint<R> integrationsCatalog()
{
    return Endpoint<R>(detail::integrationsCatalog());
}
template <typename R>
Endpoint<R> connectorIdentities()
{
    return Endpoint<R>(detail::connectorIdentities());
}
template <typename R>
Endpoint<R> meetingSettings()
{
    return Endpoint<R>(detail::meetingSettings());
}
/// GET /v1/integrations/{connection}/resources/{type}.
template <typename R>
Endpoint<R> integrationResources(const QString &integration, const QString &type)
{
    return Endpoint<R>(detail::integrationResources(integration, type));
}
/// GET /v1/connectors/{connector}/install.
template <typename R>
Endpoint<R> installConnector(const QString &connector)
{
    return Endpoint<R>(detail::installConnector(connector));
}

// Dictation, answered by the records of Models/Dictation.
template <typename R>
Endpoint<R> dictationSettings()
{
    return Endpoint<R>(detail::dictationSettings());
}
template <typename R, typename Body>
Endpoint<R> dictationTranscribe(const Body &body)
{
    return Endpoint<R>(detail::dictationTranscribe(body.toJson()));
}
template <typename R, typename Body>
Endpoint<R> dictationPolish(const Body &body)
{
    return Endpoint<R>(detail::dictationPolish(body.toJson()));
}
template <typename R, typename Body>
Endpoint<R> registerDictationDevice(const Body &body)
{
    return Endpoint<R>(detail::registerDictationDevice(body.toJson()));
}
template <typename R, typename Body>
Endpoint<R> syncDictationSessions(const Body &body)
{
    return Endpoint<R>(detail::syncDictationSessions(body.toJson()));
}
template <typename R>
Endpoint<R> dictationSessions(qint64 limit, std::optional<qint64> before = std::nullopt)
{
    return Endpoint<R>(detail::dictationSessions(limit, before));
}
template <typename R>
Endpoint<R> dictationStats(const QString &range)
{
    return Endpoint<R>(detail::dictationStats(range));
}
template <typename R>
Endpoint<R> dictionary()
{
    return Endpoint<R>(detail::dictionary());
}
template <typename R>
Endpoint<R> addDictionaryTerm(const QString &term, const std::optional<QString> &replacement = std::nullopt)
{
    return Endpoint<R>(detail::addDictionaryTerm(term, replacement));
}
template <typename R, typename Body>
Endpoint<R> learnDictionaryTerms(const Body &body)
{
    return Endpoint<R>(detail::learnDictionaryTerms(body.toJson()));
}

// Chat (Ask). Bodies are the chat records of Models/Chat, passed as records
// with toJson(); every id is one percent-encoded path segment.
namespace detail {
EndpointBase chat(const Json::OrderedObject &body);
EndpointBase chatThreads();
EndpointBase chatThread(const QString &thread);
EndpointBase createChatAttachment(const Json::OrderedObject &body);
EndpointBase runChatAction(const Json::OrderedObject &body);
EndpointBase spotterAccess();
} // namespace detail
/// POST /v1/chat: the answer streams as server-sent events.
template <typename Body>
Endpoint<EventStream> ask(const Body &body)
{
    return Endpoint<EventStream>(detail::chat(body.toJson()));
}
template <typename Body>
Endpoint<EventStream> spotter(const Body &body)
{
    return Endpoint<EventStream>(detail::chat(body.toJson()));
}
template <typename R>
Endpoint<R> chatThreads()
{
    return Endpoint<R>(detail::chatThreads());
}
template <typename R>
Endpoint<R> chatThread(const QString &thread)
{
    return Endpoint<R>(detail::chatThread(thread));
}
Endpoint<Empty> renameChatThread(const QString &thread, const QString &title);
Endpoint<Empty> deleteChatThread(const QString &thread);
template <typename R, typename Body>
Endpoint<R> createChatAttachment(const Body &body)
{
    return Endpoint<R>(detail::createChatAttachment(body.toJson()));
}
Endpoint<Empty> deleteChatAttachment(const QString &attachment);
template <typename R, typename Body>
Endpoint<R> runChatAction(const Body &body)
{
    return Endpoint<R>(detail::runChatAction(body.toJson()));
}
template <typename R>
Endpoint<R> spotterAccess()
{
    return Endpoint<R>(detail::spotterAccess());
}

// Spotter speaking up on its own ("cue" routes). The meeting id is one path
// segment.
namespace detail {
EndpointBase proactiveWatch(const Json::OrderedObject &body);
EndpointBase proactiveUnwatch(const QString &meetingId);
EndpointBase proactiveHeard(const Json::OrderedObject &body);
EndpointBase proactiveNext(const Json::OrderedObject &body);
EndpointBase proactiveOutcome(const Json::OrderedObject &body);
} // namespace detail
/// POST /v1/cue/watch.
template <typename R, typename Body>
Endpoint<R> proactiveWatch(const Body &body)
{
    return Endpoint<R>(detail::proactiveWatch(body.toJson()));
}
/// DELETE /v1/cue/watch/{meetingId}.
template <typename R>
Endpoint<R> proactiveUnwatch(const QString &meetingId)
{
    return Endpoint<R>(detail::proactiveUnwatch(meetingId));
}
/// POST /v1/cue/heard.
template <typename R, typename Body>
Endpoint<R> proactiveHeard(const Body &body)
{
    return Endpoint<R>(detail::proactiveHeard(body.toJson()));
}
/// POST /v1/cue/next.
template <typename R, typename Body>
Endpoint<R> proactiveNext(const Body &body)
{
    return Endpoint<R>(detail::proactiveNext(body.toJson()));
}
/// POST /v1/cue/outcome; the answer is not read.
template <typename Body>
Endpoint<Empty> proactiveOutcome(const Body &body)
{
    return Endpoint<Empty>(detail::proactiveOutcome(body.toJson()));
}

} // namespace Velto::Endpoints
