/*
 * Answers whether the signed-in account may use the assistant, with a verdict that a test can set
 * ahead. installCueAccess makes the shared state, registers a GET handler holding one pointer to
 * it and returns another, so answers scripted later still reach the handler. Each request is
 * counted, checked for its owner, and then takes the front of the queue, or "allowed" when the
 * queue is empty.
 */
#include "CueAccess.h"

#include "StandinServer.h"

#include <QtCore/QJsonObject>

namespace Velto::Standin {

std::shared_ptr<CueAccess> installCueAccess(StandinServer &server, NotesService::Owner owner)
{
    auto access = std::make_shared<CueAccess>();
    server.on("GET", QStringLiteral("/v1/cue/access"), [access, owner](const RecordedRequest &r) -> Reply {
        ++access->requests;
        const auto detail = [](int status, const char *text) {
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QString::fromUtf8(text)}}, status);
        };
        if (!owner(r))
            return detail(401, "Not authenticated");
        CueAccess::Answer answer = CueAccess::Answer::allowed;
        // Reached only past the owner check, so a request without a sign-in uses up no scripted
        // answer.
        if (!access->m_next.empty()) {
            answer = access->m_next.front();
            access->m_next.pop_front();
        }
        switch (answer) {
        case CueAccess::Answer::allowed: return Reply::json(QJsonObject{{QStringLiteral("allowed"), true}});
        case CueAccess::Answer::notAllowed: return Reply::json(QJsonObject{{QStringLiteral("allowed"), false}});
        case CueAccess::Answer::unauthorized: return detail(401, "Not authenticated");
        case CueAccess::Answer::forbidden: return detail(403, "Spotter is not enabled for this account");
        case CueAccess::Answer::serverError: return detail(500, "Internal error");
        // The object is left unclosed, so parsing has to fail although the status is 200.
        case CueAccess::Answer::unreadable: return Reply::raw(200, QByteArrayLiteral("{\"allowed\":\"maybe\""));
        }
        return detail(500, "Internal error");
    });
    return access;
}

} // namespace Velto::Standin
