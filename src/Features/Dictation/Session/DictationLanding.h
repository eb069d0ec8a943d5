#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Features/Dictation/Insert/FieldTyping.h"
#include "Features/Dictation/Insert/RichPaste.h"
#include "Features/Dictation/Session/DictationPicturesStage.h"
#include "Features/Dictation/Session/DictationTraceHold.h"
#include "Features/Dictation/Session/FocusReader.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Models/Dictation/CommandPhrase.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

namespace Velto {

class DictationLog;
class DictationFormatting;

class DictationDictionary;
class DictationEditWatch;
class DictationHistory;
class DictationListening;
class DictationPolishStage;
class DictationRace;
class DictationTakeBack;
class DictationTrace;
class DictationUsage;
class DictationWidget;
class FocusProbe;
class KeySensor;
class LandingSteps;
class SessionRecord;
class Settings;
class TypedTail;

namespace Platform {
class Clock;
}

/// The road from key-up to words in the field: the draft formatted and
/// guarded, the path chosen, the draft typed or the cloud final awaited,
/// the typed draft corrected, and what each outcome leaves in the HUD, the
/// history and the trace. It asks the session's owner through its context
/// and holds the trace line while the as-said offer shows. Main thread only.
class DictationLanding : public QObject {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the landing is built on. Pointers must outlive it; each service
    /// may be missing (nothing typed, read or recorded then), the stages not.
    struct Deps {
        Platform::Clock *clock = nullptr;
        Settings *settings = nullptr;
        DictationDictionary *dictionary = nullptr;
        DictationHistory *history = nullptr;
        DictationTrace *trace = nullptr;
        DictationWidget *widget = nullptr;
        KeySensor *sensor = nullptr;
        /// Hears the words of each pass (the language heard so far).
        DictationListening *listening = nullptr;
        DictationRace *race = nullptr;
        DictationPolishStage *polish = nullptr;
        /// The words as the field takes them.
        const FieldWords *fieldText = nullptr;
        DictationPicturesStage *pictures = nullptr;
        DictationUsage *usage = nullptr;
        /// The spoken "undo all".
        DictationTakeBack *takeBack = nullptr;
        DictationEditWatch *editWatch = nullptr;
        /// What is done once the words are in.
        LandingSteps *steps = nullptr;
        /// Where the words and the spoken Return go.
        FieldTyping *typing = nullptr;
        /// Where the correction reads and rewrites the typed draft; none:
        /// the probe reads the field and nothing is replaced.
        TypedTail *typedTail = nullptr;
        FocusProbe *probe = nullptr;
        /// Reads the focus again before a spoken Return (the preparing
        /// stage's reader).
        FocusReader *focus = nullptr;
        /// Whether other applications' fields can be read (the
        /// accessibility bus is on); unset reads as yes.
        std::function<bool()> fieldsReadable;
    };

    /// Said once per run on the first receipt typed without the
    /// accessibility bus.
    static QString fieldsUnreadText();

    DictationLanding(Deps deps, const SessionView &view, const SessionRules &rules, DictationFormatting &formatting,
                     LandingOwner &owner, DictationLog &log, QObject *parent = nullptr);
    ~DictationLanding() override;

    /// Turns a finished session into text in the target's field.
    QCoro::Task<> land(SessionPtr session, DraftResult draft, QFuture<std::optional<CloudResult>> cloud,
                       qint64 durationMs);
    /// A lone spoken "send": presses Return in `target`.
    QCoro::Task<> pressSendAlone(SessionPtr session, FocusTarget target, QStringList commands);
    /// The cloud final as landing sees it: the race awaited, the words
    /// formatted, polished when wanted and guarded; none: type the draft.
    QCoro::Task<std::optional<FormatResult>> cloudFinal(SessionPtr session, QFuture<std::optional<CloudResult>> cloud,
                                                        FocusTarget target, std::optional<int> waitMs,
                                                        qint64 draftWords);
    /// Types one text and completes the dictation.
    QCoro::Task<> insertFirst(SessionPtr session, QString text, qint64 words, QString source,
                              QList<VoiceCommandAction> actions, qint64 durationMs, FocusTarget target,
                              std::optional<RichPaste> rich);
    /// Corrects a typed draft in place once the cloud final comes.
    QCoro::Task<> correct(SessionPtr session, QString draftText, QFuture<std::optional<CloudResult>> cloud,
                          qint64 durationMs, FocusTarget target, QList<VoiceCommandAction> actions, qint64 words);

    /// Stores the target an insertion reports in the session (logging a
    /// move to another process) and gives it back.
    FocusTarget adopt(const FocusTarget &reported, SessionRecord &session);
    /// Records on the session and the owner that `typed` landed.
    void noteLanded(SessionRecord &session, const QString &typed, const InsertOutcome::Landed &landed,
                    const FocusTarget &adopted);
    /// One history line, appended in order without waiting.
    void appendHistory(const SessionRecord &session, const QString &kind, std::optional<QString> method,
                       std::optional<QString> source, std::optional<QString> correction, std::optional<QString> text,
                       qint64 words, qint64 durationMs, qint64 correctedChars);
    /// The session's trace line, once, when it ever listened.
    void writeTrace(SessionRecord &session);

    /// Holds the trace line while the as-said offer shows (DictationTraceHold.h).
    DictationTraceHold *traceHold() const { return m_traceHold.get(); }
    /// The pictures delivered after the words (DictationPicturesStage.h).
    DictationPicturesStage *pictures() const { return m_deps.pictures; }

    static constexpr int cloudWaitMs = 3000;
    static constexpr int screenTermsLimit = 100;

private:
    /// The receipt, the offers or the capture-permission state of a dictation
    /// that landed, then the seal and the conclusion.
    void showLanded(const SessionPtr &session, const FocusTarget &target, const QString &text, qint64 words,
                    bool onDevice, bool corrected, int pasted);
    /// The cloud's words after `result`, their formatting under `context`:
    /// polished when wanted and formatted again (or, when the polish was to
    /// act on "scratch that" and did not, `heard` formatted without it), then
    /// guarded for the field; the session's texts keep each step. None once
    /// the landing or the session is gone.
    QCoro::Task<std::optional<FormatResult>> polishedForTheField(SessionPtr session, QString heard,
                                                                 FormatContext context, FormatResult result);
    /// Words that were not typed because their application is gone or
    /// behind go on the clipboard too; of words typed only in part, the
    /// rest.
    void keepForTheUser(const InsertOutcome::NotTyped &notTyped, const QString &text);
    /// The landing is still here and `session` is still its owner's.
    static bool live(const QPointer<DictationLanding> &self, const SessionPtr &session);

    Deps m_deps;
    bool m_toldFieldsUnread = false;
    const SessionView &m_view;
    const SessionRules &m_rules;
    DictationFormatting &m_formatting;
    LandingOwner &m_owner;
    DictationLog &m_log;
    std::unique_ptr<DictationTraceHold> m_traceHold;
};

} // namespace Velto
