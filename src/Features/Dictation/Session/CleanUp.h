#pragma once

#include "Core/Async/Cancellation.h"
#include "Features/Dictation/Format/Polish.h"

#include <QCoro/QCoroTask>

namespace Velto {

/// The service's clean-up of dictated words, one run at a time. The polish
/// stage runs the service's own client when none is given; tests hand in a
/// scripted one.
class CleanUp {
public:
    virtual ~CleanUp() = default;
    /// One run of `text` with `request`. Throws only Cancelled, its request
    /// aborted, once `cancel` is cancelled.
    virtual QCoro::Task<PolishResult> run(QString text, PolishRequest request, CancelToken cancel) = 0;
};

} // namespace Velto
