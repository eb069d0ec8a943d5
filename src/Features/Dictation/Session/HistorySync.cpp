/*
 * Adapts the history upload and the edit watch to two small sync interfaces. Each adapter forwards
 * to a stage it holds by reference, and the factories return it as its interface.
 */
#include "Features/Dictation/Session/HistorySync.h"

#include "Features/Dictation/Records/DictationSync.h"
#include "Features/Dictation/Session/DictationEditWatch.h"

namespace Velto {

namespace {

class StagesStartupSync final : public StartupSync {
public:
    StagesStartupSync(DictationSync &sync, DictationEditWatch &watch) : m_sync(sync), m_watch(watch) {}
    // Hands back the stage's own task, so awaiting this step waits for the drain itself.
    QCoro::Task<> drainHistory() override { return m_sync.drain(); }
    QCoro::Task<> backfillLearned() override { return m_watch.backfillLessons(); }

private:
    DictationSync &m_sync;
    DictationEditWatch &m_watch;
};

class ScheduleNudge final : public SyncNudge {
public:
    explicit ScheduleNudge(DictationSync &sync) : m_sync(sync) {}
    // A plain call with nothing to await, unlike the start-up steps.
    void scheduleSync() override { m_sync.schedule(); }

private:
    DictationSync &m_sync;
};

} // namespace

std::unique_ptr<StartupSync> StartupSync::ofStages(DictationSync &sync, DictationEditWatch &watch)
{
    return std::make_unique<StagesStartupSync>(sync, watch);
}

std::unique_ptr<SyncNudge> SyncNudge::of(DictationSync &sync)
{
    return std::make_unique<ScheduleNudge>(sync);
}

} // namespace Velto
