#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace Velto {

class SessionRecord;

/// What a stage object asks of the session's owner: the live session (or
/// the last one after it concluded), the policy rules every stage shares
/// and where the focus is now, read the way the session reads it. The controller is the one owner; a stage holds it by reference
/// and never outlives it.
class SessionContext {
public:
    virtual ~SessionContext() = default;
    virtual std::shared_ptr<SessionRecord> currentSession() const = 0;
    virtual bool signedIn() const = 0;
    virtual bool cloudAllowed() const = 0;
    virtual QCoro::Task<FocusTarget> readFocus() const = 0;
};

} // namespace Velto
