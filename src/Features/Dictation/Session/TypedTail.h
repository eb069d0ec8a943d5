#pragma once

#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Insert/TailReplacement.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace Velto {

/// The end of the words a dictation typed into a field, read back and
/// rewritten: what taking words back goes through. The desktop's typing
/// stack is the real one; tests hand in a scripted field.
class TypedTail {
public:
    virtual ~TypedTail() = default;
    /// The text before the caret of `target`'s field; none when unreadable.
    virtual QCoro::Task<std::optional<FieldRead>> readField(FocusTarget target) = 0;
    /// Whether the focus is still on `target`.
    virtual QCoro::Task<bool> sameTarget(FocusTarget target) = 0;
    /// Replaces the end of the typed text (the inserter's replaceTail).
    virtual QCoro::Task<ReplaceOutcome> replaceTail(TailReplacement replacement, FocusTarget target,
                                                    InsertMethod landedBy) = 0;
};

} // namespace Velto
