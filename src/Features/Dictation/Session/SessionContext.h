#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Foundation/Romanizer.h"
#include "Features/Dictation/Foundation/SendPolicy.h"
#include "Models/Dictation/DictationLanguages.h"
#include "Models/Dictation/DictationRecords.h"
#include "Core/Async/Stream.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace Velto {

class DictationLog;
class SessionRecord;

/// What a stage object asks of the session's owner: the live session (or
/// the last one after it concluded) and the policy rules every stage
/// shares. The controller is the one owner; a stage holds it by reference
/// and never outlives it.
class SessionContext {
public:
    virtual ~SessionContext() = default;
    virtual std::shared_ptr<SessionRecord> currentSession() const = 0;
    virtual bool signedIn() const = 0;
    virtual bool cloudAllowed() const = 0;
    /// The dictation log the stages write.
    virtual DictationLog &log() const = 0;

    // What the finishing stages ask about a session's words.
    /// The words take the cloud pass (and so may go to the clean-up).
    virtual bool cloudPass() const = 0;
    /// The session's words go to the polish: its output rule, else the setting.
    virtual bool polished(const SessionRecord &session) const = 0;
    /// The languages and letters the session's words are written in.
    virtual DictationLanguages::Selection languageChoice(const SessionRecord &session) const = 0;
    /// The user's own spellings.
    virtual Romanizer::Spellings learnedSpellings() const = 0;
    /// The context sent with a clean-up; none for a secure field or nothing.
    virtual std::optional<PolishContext> context(const SessionRecord &session, const std::optional<QString> &before,
                                                 bool around) const = 0;
    /// `text` as the session's field takes it (sets the session's rich paste
    /// unless `markup` is given).
    virtual QString forTheField(const QString &text, SessionRecord &session, std::optional<bool> markup) const = 0;

    // What the listening stage asks and hands on.
    /// `session` is the live one and listens.
    virtual bool isListening(const std::shared_ptr<SessionRecord> &session) const = 0;
    /// Something keeps a copy of the session's audio for a second hearing.
    virtual bool keepsAudio() const = 0;
    virtual void keepAudio(const std::shared_ptr<SessionRecord> &session, Stream<QByteArray> frames) = 0;
    /// The session's first frame stream: streamed to the cloud when the
    /// session asked for a token, else dropped so nobody keeps frames.
    virtual void streamToCloud(const std::shared_ptr<SessionRecord> &session, Stream<QByteArray> frames) = 0;

    // What the gesture asks.
    /// No session is under way (none was prepared, or the last concluded).
    virtual bool sessionIdle() const = 0;

    // What the cloud pass asks.
    /// The owner's session listens now; its dictation is over for good.
    virtual bool sessionListening() const = 0;
    virtual bool sessionDone() const = 0;
    /// The formatter's context for one pass over the session's text.
    virtual FormatContext formatContext(const SessionRecord &session, FormatPass pass,
                                        const FocusTarget &target) const = 0;

    // What the landing asks and tells.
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
    /// Where and when text last landed (the send rule reads it).
    virtual void setLastLanding(std::optional<SendPolicy::Landing> landing) = 0;
    /// Whether "send" said alone is typed as a word; marks the session then.
    virtual bool sendAloneIsWord(SessionRecord &session, const FocusTarget &target) const = 0;
    /// The language choice the owner was handed for the session, if any;
    /// none: the field's text follows the settings' language.
    virtual std::optional<DictationLanguages::Selection> givenLanguageChoice(const SessionRecord &session) const = 0;
};

} // namespace Velto
