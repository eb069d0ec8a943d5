/*
 * Connects the landing to the controller's stages: each step is passed on to the after-insert,
 * receipts or edit-watch stage, and nothing is decided here. The order of the steps is left to the
 * caller.
 */
#include "Features/Dictation/Session/LandingSteps.h"

#include "Features/Dictation/Session/DictationAfterInsert.h"
#include "Features/Dictation/Session/DictationEditWatch.h"

namespace Velto {

namespace {

class StageSteps final : public LandingSteps {
public:
    StageSteps(DictationAfterInsert &afterInsert, DictationReceipts &receipts, DictationEditWatch &editWatch)
        : m_afterInsert(afterInsert), m_receipts(receipts), m_editWatch(editWatch)
    {
    }

    QCoro::Task<> afterInsert(SessionPtr session, FocusTarget target, QList<VoiceCommandAction> actions) override
    {
        // The parameters are this call's own copies, so they can be moved on. The stage's task is
        // returned as it is, so awaiting it waits for the stage's work.
        return m_afterInsert.run(std::move(session), std::move(target), std::move(actions));
    }
    DictationReceipts::Receipt receipt(const SessionRecord &session, bool onDevice) override
    {
        return m_receipts.receipt(session, onDevice);
    }
    void offerAsSaid(SessionRecord &session, const FocusTarget &target) override
    {
        m_receipts.offerAsSaid(session, target);
    }
    void offerLetters(SessionRecord &session, const FocusTarget &target) override
    {
        m_receipts.offerLetters(session, target);
    }
    void watchEdits(const SessionPtr &session, const FocusTarget &target) override
    {
        // This adapter keeps no record of earlier calls, so a repeated call reaches the stage too.
        m_editWatch.schedule(session, target);
    }

private:
    DictationAfterInsert &m_afterInsert;
    DictationReceipts &m_receipts;
    DictationEditWatch &m_editWatch;
};

} // namespace

std::unique_ptr<LandingSteps> LandingSteps::ofStages(DictationAfterInsert &afterInsert, DictationReceipts &receipts,
                                                     DictationEditWatch &editWatch)
{
    return std::make_unique<StageSteps>(afterInsert, receipts, editWatch);
}

} // namespace Velto
