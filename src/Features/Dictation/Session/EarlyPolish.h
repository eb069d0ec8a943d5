#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Format/Polish.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Velto {

class SessionRecord;

/// Where the words go to be polished while the user still speaks (see
/// Speculation). The service's clean-up is the real one
/// (DictationCloudSeams.h).
class EarlyPolish {
public:
    virtual ~EarlyPolish() = default;
    /// Polishes `text` of `session` after `before` (none: nothing before
    /// it); none: given up. Cancelled with the session's tasks.
    virtual QCoro::Task<std::optional<PolishResult>> polish(std::shared_ptr<SessionRecord> session, QString text,
                                                            std::optional<QString> before, CancelToken cancel) = 0;
    /// Whether `text` of `session` goes to the polish at all.
    virtual bool wanted(const SessionRecord &session, const QString &text) const = 0;
};

} // namespace Velto
