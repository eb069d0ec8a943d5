/*
 * Emits `due` at once for a session without as-said words, and otherwise keeps the session until a
 * timer or an outside call runs flush.
 */
#include "Features/Dictation/Session/DictationTraceHold.h"

#include "Features/Dictation/Session/SessionRecord.h"
#include "Platform/Clock.h"

#include <QtCore/QPointer>

namespace Velto {

DictationTraceHold::DictationTraceHold(Deps deps, QObject *parent) : QObject(parent), m_deps(deps) {}

DictationTraceHold::~DictationTraceHold() = default;

void DictationTraceHold::hold(const SessionPtr &s)
{
    if (!s->asSaid || s->asSaid->isEmpty()) {
        emit due(s);
        return;
    }
    m_held = s;
    QPointer<DictationTraceHold> self(this);
    Platform::Clock *clock = m_deps.clock;
    m_timer = Velto::start([self, clock](CancelToken token) -> QCoro::Task<> {
        co_await clock->sleep(std::chrono::milliseconds(holdMs), token); // throws when cancelled
        if (self)
            self->flush();
    });
}

void DictationTraceHold::flush()
{
    m_timer.cancel();
    m_timer = TaskHandle();
    // The held session is taken out before the signal, so a second flush, or one called from a
    // receiver, emits nothing more.
    if (const SessionPtr held = std::exchange(m_held, nullptr))
        emit due(held);
}

} // namespace Velto

#include "moc_DictationTraceHold.cpp"
