#pragma once

#include "NotesService.h"

#include <deque>
#include <memory>

namespace Velto::Standin {

class StandinServer;

/// GET /v1/cue/access: every signed-in account may use the floating
/// assistant, unless a test scripts the next answers.
class CueAccess {
public:
    enum class Answer { allowed, notAllowed, unauthorized, forbidden, serverError, unreadable };
    /// The next request answers `answer`; answers queue in order.
    void script(Answer answer) { m_next.push_back(answer); }
    int requests = 0;

private:
    friend std::shared_ptr<CueAccess> installCueAccess(StandinServer &, NotesService::Owner);
    std::deque<Answer> m_next;
};

std::shared_ptr<CueAccess> installCueAccess(StandinServer &server, NotesService::Owner owner);

} // namespace Velto::Standin
