#pragma once

#include <QCoro/QCoroTask>

#include <memory>

namespace Velto {

class DictationEditWatch;
class DictationSync;

/// The start-up sync's last two steps: the history upload, then the
/// one-time backfill of learned spellings.
class StartupSync {
public:
    virtual ~StartupSync() = default;
    virtual QCoro::Task<> drainHistory() = 0;
    virtual QCoro::Task<> backfillLearned() = 0;

    /// The history upload's drain and the edit watch's backfill; both
    /// outlive it.
    static std::unique_ptr<StartupSync> ofStages(DictationSync &sync, DictationEditWatch &watch);
};

/// Asks the history upload to drain soon: after a dictation and after a
/// learned edit.
class SyncNudge {
public:
    virtual ~SyncNudge() = default;
    virtual void scheduleSync() = 0;

    /// The history upload's schedule; `sync` outlives it.
    static std::unique_ptr<SyncNudge> of(DictationSync &sync);
};

} // namespace Velto
