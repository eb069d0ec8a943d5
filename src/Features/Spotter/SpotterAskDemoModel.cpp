#include "Features/Spotter/SpotterAskDemoModel.h"

#include "Features/Spotter/SpotterDemoKit.h"
#include "Platform/Clock.h"

namespace Velto {

SpotterAskDemoModel::SpotterAskDemoModel(QObject *parent) : QObject(parent) {}

SpotterAskDemoModel::~SpotterAskDemoModel() = default;

void SpotterAskDemoModel::setKit(SpotterDemoKit *kit)
{
    if (m_kit == kit)
        return;
    m_kit = kit;
    emit kitChanged();
}

void SpotterAskDemoModel::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
    emit shownChanged();
    if (m_complete)
        restart();
}

void SpotterAskDemoModel::setReduceMotion(bool reduce)
{
    // Read when a wait begins: a wait already running keeps its length.
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

SpotterAskDemoModel::Stage SpotterAskDemoModel::stage() const
{
    // A late read of a reading cut short shows nothing while not running.
    if (!m_running)
        return Stage::waiting;
    return m_read ? Stage::answered : Stage::reading;
}

void SpotterAskDemoModel::componentComplete()
{
    m_complete = true;
    restart();
}

void SpotterAskDemoModel::restart()
{
    // A new run first, so a cancelled run that resumes at once already
    // finds itself stale.
    const quint64 run = ++m_run;
    m_task = TaskHandle();
    setRead(run, false);
    if (!m_running)
        return;
    Platform::Clock *clock = m_kit ? m_kit->clock() : nullptr;
    const std::chrono::milliseconds wait = m_reduceMotion || !clock ? std::chrono::milliseconds(0) : readDelay;
    if (wait.count() == 0) {
        setRead(run, true);
        return;
    }
    m_task = start([self = QPointer<SpotterAskDemoModel>(this), clock, wait, run](CancelToken token) -> QCoro::Task<> {
        try {
            QCoro::Task<> sleeping = clock->sleep(wait, token);
            co_await std::move(sleeping);
        } catch (const Cancelled &) {
            // A cancelled wait ends at once; the step after it still runs.
        }
        if (self)
            self->setRead(run, true);
    });
}

void SpotterAskDemoModel::setRead(quint64 run, bool read)
{
    if (run != m_run || m_read == read)
        return;
    m_read = read;
    emit shownChanged();
}

} // namespace Velto

#include "moc_SpotterAskDemoModel.cpp"
