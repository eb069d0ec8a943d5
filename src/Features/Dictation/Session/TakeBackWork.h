#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace Velto {

class SessionRecord;

/// Taking a landed dictation's words back out of the field, or putting the
/// words as said in their place: the work the island's Undo and "Use my
/// words" hand on. The take-back stage does it; tests hand in a recorder.
class TakeBackWork {
public:
    virtual ~TakeBackWork() = default;
    /// Deletes `typed` from the field when it still ends it before the caret.
    virtual QCoro::Task<> undoTyped(QString typed, FocusTarget target, InsertMethod landedBy,
                                    std::shared_ptr<SessionRecord> session) = 0;
    /// Puts `asSaid` in place of `typed`.
    virtual QCoro::Task<> putBack(FocusTarget target, QString typed, QString asSaid,
                                  std::shared_ptr<SessionRecord> session, InsertMethod landedBy) = 0;
};

} // namespace Velto
