/*
 * Folds bursts of change marks into single queued runs of one callback, the first of them queued
 * by the constructor.
 */
#include "App/ObservationLoop.h"

namespace Velto {

ObservationLoop::ObservationLoop(std::function<void()> work, QObject *parent) : QObject(parent), m_work(std::move(work))
{
    changed();
}

void ObservationLoop::changed()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &ObservationLoop::run, Qt::QueuedConnection);
}

void ObservationLoop::run()
{
    // Cleared before the work, so a change made by it queues another run.
    m_pending = false;
    ++m_runs;
    m_work();
}

} // namespace Velto

#include "moc_ObservationLoop.cpp"
