// A dictation's trace line waits while its receipt offers the words as
// said, so that "Use my words" can still change what it records.

#include "Features/Dictation/Session/DictationController.h"
#include "Platform/Clock.h"

namespace Velto {

void DictationController::holdTrace(const SessionPtr &s)
{
    if (!s->asSaid || s->asSaid->isEmpty()) {
        writeTrace(*s);
        return;
    }
    m_heldTrace = s;
    QPointer<DictationController> self(this);
    Platform::Clock *clock = m_deps.clock;
    m_traceHold = Velto::start([self, clock](CancelToken token) -> QCoro::Task<> {
        co_await clock->sleep(std::chrono::milliseconds(traceHoldMs), token); // throws when cancelled
        if (self)
            self->flushTrace();
    });
}

void DictationController::flushTrace()
{
    m_traceHold.cancel();
    m_traceHold = TaskHandle();
    if (const SessionPtr held = std::exchange(m_heldTrace, nullptr))
        writeTrace(*held);
}

} // namespace Velto
