#pragma once

#include "Core/Async/Stream.h"
#include "Features/Dictation/Foundation/DictationTypes.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>

#include <memory>
#include <optional>

namespace Velto {

class SessionRecord;

/// A session's cloud pass as the listening and finishing stages drive it:
/// its audio kept for a second hearing, its stream started on the first
/// frames, its turn ended at key-up and torn down with the session. The
/// stream stage is the real one; tests put their own in.
class SessionCloud {
public:
    virtual ~SessionCloud() = default;
    /// Keeps the session's audio for a second hearing.
    virtual void keepAudio(std::shared_ptr<SessionRecord> session, Stream<QByteArray> frames) = 0;
    /// Starts the session's stream on the first frame stream.
    virtual void start(std::shared_ptr<SessionRecord> session, Stream<QByteArray> frames) = 0;
    /// Ends the cloud turn at key-up and gives its result.
    virtual QCoro::Task<std::optional<CloudResult>> end(std::shared_ptr<SessionRecord> session) = 0;
    /// Tears the session's stream down.
    virtual void cancel(SessionRecord &session) = 0;
};

} // namespace Velto
