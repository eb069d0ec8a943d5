#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Models/Dictation/DictationRecords.h"
#include "Core/Async/Stream.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Velto {

class SessionRecord;

// What the stages ask of the session and its rules, cut by who asks. The
// controller owns the session and its phase and implements SessionView and
// LandingOwner; DictationPolicy answers SessionRules and DictationFieldText
// FieldWords. A stage is handed only the ones it calls, holds them by
// reference and never outlives them.
// The dictation log and the words' rules (DictationFormatting) are handed
// to the stages directly.

/// The live session as the stages read it.
class SessionView {
public:
    virtual ~SessionView() = default;
    /// The live session, or the last one after it concluded.
    virtual std::shared_ptr<SessionRecord> currentSession() const = 0;
    /// No session is under way (none was prepared, or the last concluded).
    virtual bool sessionIdle() const = 0;
    /// The session listens now.
    virtual bool sessionListening() const = 0;
    /// The session's dictation is over for good.
    virtual bool sessionDone() const = 0;
};

/// The policy every stage that talks to the service shares.
class SessionRules {
public:
    virtual ~SessionRules() = default;
    virtual bool signedIn() const = 0;
    virtual bool cloudAllowed() const = 0;
    /// The words take the cloud pass (and so may go to the clean-up).
    virtual bool cloudPass() const = 0;
};

/// What the landing tells its owner.
class LandingOwner {
public:
    virtual ~LandingOwner() = default;
    /// Where a landing is: waiting for the cloud words, a draft typed,
    /// correcting it, done.
    enum class LandingPhase { awaitingCloud, drafted, correcting, done };
    virtual void enterPhase(LandingPhase phase) = 0;
    /// Ends `session` exactly once; quiet for an abort.
    virtual void conclude(const std::shared_ptr<SessionRecord> &session, bool quiet) = 0;
    /// Refuses a secure field: nothing is typed there.
    virtual void refuseSecure(const std::shared_ptr<SessionRecord> &session) = 0;
    /// The last dictation's words, for the island's copy and the pages.
    virtual void setLastResult(const QString &clientKey, const QString &text, qint64 words, bool landed) = 0;
};

/// The session's words as its field takes them; DictationFieldText
/// answers, and the clean-up, the receipts, the early polish and the
/// landing ask through this.
class FieldWords {
public:
    virtual ~FieldWords() = default;
    /// The context sent with a clean-up; none for a secure field or nothing.
    virtual std::optional<PolishContext> context(const SessionRecord &session, const std::optional<QString> &before,
                                                 bool around) const = 0;
    /// `text` as the session's field takes it (sets the session's rich paste
    /// unless `markup` is given).
    virtual QString forTheField(const QString &text, SessionRecord &session, std::optional<bool> markup) const = 0;
};

} // namespace Velto
