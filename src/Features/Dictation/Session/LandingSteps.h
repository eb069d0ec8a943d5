#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Session/DictationReceipts.h"
#include "Models/Dictation/CommandPhrase.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>

#include <memory>

namespace Velto {

class DictationAfterInsert;
class DictationEditWatch;
class SessionRecord;

/// What the landing does once the words are in the field, in this order:
/// the spoken send and select-all, then (after the seal) the receipt and
/// its two offers, then the edit watch. The controller's stages do it
/// (LandingSteps::ofStages); tests hand in a recorder.
class LandingSteps {
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    virtual ~LandingSteps() = default;
    /// The spoken send and select-all.
    virtual QCoro::Task<> afterInsert(SessionPtr session, FocusTarget target, QList<VoiceCommandAction> actions) = 0;
    /// The done receipt's chip and detail.
    virtual DictationReceipts::Receipt receipt(const SessionRecord &session, bool onDevice) = 0;
    /// Offers "Use my words" when the clean-up changed the typed words.
    virtual void offerAsSaid(SessionRecord &session, const FocusTarget &target) = 0;
    /// Offers to switch the letters for the target's destination.
    virtual void offerLetters(SessionRecord &session, const FocusTarget &target) = 0;
    /// Starts the edit watch of the typed words (once per dictation, so
    /// nothing when the landing already started it).
    virtual void watchEdits(const SessionPtr &session, const FocusTarget &target) = 0;

    /// The steps done by the controller's own stages, which outlive them.
    static std::unique_ptr<LandingSteps> ofStages(DictationAfterInsert &afterInsert, DictationReceipts &receipts,
                                                  DictationEditWatch &editWatch);
};

} // namespace Velto
