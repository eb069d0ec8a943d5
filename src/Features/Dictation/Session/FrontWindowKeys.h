#pragma once

#include "Core/Async/Tasks.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace Velto {

/// The keys a dictation presses in the front window after its words (the
/// spoken "select all"). The desktop's typing stack is the real one; tests
/// hand in a scripted desktop.
class FrontWindowKeys {
public:
    virtual ~FrontWindowKeys() = default;
    /// Whether synthetic keys can be posted at all (XTest present).
    virtual bool canPostKeys() const = 0;
    /// The process id of the front window; none when nothing is in front.
    virtual QCoro::Task<std::optional<qint64>> frontmostPid() = 0;
    /// Ctrl+A: key down, 8 ms, key up (sent even when cancelled); false
    /// when it could not be posted.
    virtual QCoro::Task<bool> postSelectAll(CancelToken cancel) = 0;
};

} // namespace Velto
