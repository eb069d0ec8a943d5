#pragma once

#include <QCoro/QCoroTask>

#include <memory>

namespace Velto {

class SessionRecord;
struct RaceState;

/// Who decides, from key-up, whether a second hearing races the session's
/// stream, and asks it when the stream looks unlikely to deliver. The race
/// stage is the real one; a test puts its own in to see what it is given.
class RaceWatcher {
public:
    virtual ~RaceWatcher() = default;
    /// Whether a second hearing may race the session's stream.
    virtual bool allowed(const SessionRecord &session) const = 0;
    /// Watches `race` from key-up; `recentFailure`: a stream failed lately.
    virtual QCoro::Task<> watch(std::shared_ptr<SessionRecord> session, std::shared_ptr<RaceState> race,
                                bool recentFailure) = 0;
};

} // namespace Velto
