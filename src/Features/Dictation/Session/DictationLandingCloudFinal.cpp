// The cloud final as landing sees it (the race's words recorded, a short
// partial refused, formatted, polished and guarded for the field) and the
// typing of one finished text with everything that follows it.

#include "Features/Dictation/Session/DictationLanding.h"
#include "Features/Dictation/Session/StageText.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Session/DictationPicturesStage.h"
#include "Features/Dictation/Session/DictationPolishStage.h"
#include "Features/Dictation/Session/DictationListening.h"
#include "Features/Dictation/Session/DictationUsage.h"
#include "Features/Dictation/Session/LandingRules.h"
#include "Features/Dictation/Session/LandingSteps.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Session/TypedTail.h"
#include "Features/Dictation/Session/DictationRace.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Features/Dictation/Format/DictationFormatter.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Platform/Clock.h"

namespace Velto {

namespace {

using namespace StageText;

// A missing time is written as -1 and a missing winner or trigger as "-", so the line keeps its
// shape: no time, no turns and no hearing info give "cloud final -1 ms after key-up turns=0
// winner=- trigger=-".
QString finalLine(const QString &ck, std::optional<qint64> ms, qint64 turns, const std::optional<SttInfo> &stt)
{
    const QString none = QStringLiteral("-");
    return sessionLine(ck, QStringLiteral("cloud final %1 ms after key-up turns=%2 winner=%3 trigger=%4")
                               .arg(ms.value_or(-1))
                               .arg(turns)
                               .arg(stt && stt->winner ? *stt->winner : none)
                               .arg(stt && stt->trigger ? *stt->trigger : none));
}

QString shortPartialLine(const QString &ck)
{
    return sessionLine(ck, QStringLiteral("cloud final is a short partial, typing the draft"));
}

// A dropped or timed-out stream makes the next races ask the second
// hearing at once.
bool stampsFailure(const CloudFailure &failure)
{
    return failure.is<CloudFailure::Dropped>() || failure.is<CloudFailure::Timeout>();
}

} // namespace

// Works in stages: await the race, record its timings and failures on the session, pick the
// winning words, refuse partial ones that would be worse than the draft, then format and polish.
// Each early `std::nullopt` leaves the caller with the draft. The session pointer is taken by
// value so that the record outlives the suspensions.
QCoro::Task<std::optional<FormatResult>> DictationLanding::cloudFinal(SessionPtr s,
                                                                      QFuture<std::optional<CloudResult>> cloud,
                                                                      FocusTarget target, std::optional<int> waitMs,
                                                                      qint64 draftWords)
{
    // The landing can be destroyed while this coroutine is suspended, so after each await `live`
    // has to pass before any member is touched again.
    QPointer<DictationLanding> self(this);
    // The future is only tested here; a default-constructed one is invalid and means no hearing to
    // wait for. The words themselves come from the race, which is asked by session.
    if (!cloud.isValid())
        co_return std::nullopt;
    auto racing = m_deps.race->result(s, waitMs, draftWords);
    const DictationRace::Raced raced = co_await std::move(racing);
    if (!live(self, s))
        co_return std::nullopt;
    Platform::Clock *clock = m_deps.clock;
    // Taken after the await, so it includes the time spent waiting for the race, and before the
    // refusals below, so it is kept even when the draft is typed in the end.
    s->timings.cloudFinalAfterKeyUp = s->sinceKeyUpMs(clock->now());
    if (s->cloud) {
        s->timings.socketOpen = s->cloud->openedMs();
        s->cloudTurns = s->cloud->turnCount();
    } else {
        // Without a stream, the old values are cleared so that the log line doesn't report another
        // stream's numbers.
        s->timings.socketOpen.reset();
        s->cloudTurns = 0;
    }
    m_log.append(finalLine(s->clientKey, s->timings.cloudFinalAfterKeyUp, s->cloudTurns, s->stt));

    // Captures `this` bare, so it may only be called after the `live` check and before the next
    // suspension. The failure goes on the session whatever its kind; only a dropped or timed-out
    // stream also moves the time stamp in the race.
    auto noteFailure = [this, s, clock](const CloudFailure &failure) {
        s->cloudOff = failure;
        if (stampsFailure(failure))
            m_deps.race->setLastAssemblyFailureAt(clock->now());
    };
    // Looked at apart from the winner: this failure must be recorded even when the other hearing
    // supplied the words.
    if (s->race && s->race->assembly) {
        if (const auto *failed = s->race->assembly->as<CloudResult::Failed>())
            noteFailure(failed->failure);
    }

    // With neither a race nor a stream to ask, the words count as partial but formatted, so only
    // the word count below can refuse them.
    QString text;
    bool complete = false;
    bool formatted = true;
    // These words count as complete, which takes them past both refusals below.
    if (raced.isDeepgram()) {
        text = raced.deepgram;
        complete = true;
    } else if (!raced.assembly) {
        co_return std::nullopt;
    } else if (const auto *failed = raced.assembly->as<CloudResult::Failed>()) {
        noteFailure(failed->failure);
        co_return std::nullopt;
    } else {
        const auto *final = raced.assembly->as<CloudResult::Final>();
        if (!final || blank(final->text))
            co_return std::nullopt;
        text = final->text;
        // The race's own flags come first; the stream's last turn is asked only when the session
        // has no race.
        if (s->race) {
            complete = s->race->assemblyComplete;
            formatted = s->race->assemblyFormatted;
        } else if (s->cloud) {
            complete = s->cloud->lastTurnComplete();
            formatted = s->cloud->lastTurnFormatted();
        }
    }

    // Stored and passed to the listening before the refusals, so a hearing that loses to the draft
    // still leaves its raw text on the session.
    s->texts.cloudRaw = text;
    m_deps.listening->hear(text, *s);
    s->cloudComplete = complete;

    // A cut-off hearing made of words the stream only gave as it heard them
    // (lower case, no stops) never replaces a draft that has its
    // sentences: a long dictation is punctuated like a short one.
    if (!complete && !formatted && draftWords >= 1) {
        // Length doesn't help such a hearing: 40 words lose to a draft of 5. With no draft words,
        // it goes on to the count below instead.
        m_log.append(
            sessionLine(s->clientKey, QStringLiteral("cloud final is unformatted partial words, typing the draft")));
        co_return std::nullopt;
    }
    // A cut-off hearing never replaces a longer draft.
    if (!complete) {
        const qsizetype words = LanguageProfile::defaultProfile().countWords(text);
        // Against a draft of 12 words, 11 are refused and 12 pass. Without a draft, a single word
        // is enough.
        const bool shortPartial = draftWords >= 1 ? words < draftWords : words < 1;
        if (shortPartial) {
            m_log.append(shortPartialLine(s->clientKey));
            co_return std::nullopt;
        }
    }

    FormatContext context = m_formatting.formatContext(*s, FormatPass::final, target);
    FormatResult result = DictationFormatter::format(text, context);
    if (LandingRules::isSendAlone(result) && m_formatting.sendAloneIsWord(*s, target)) {
        // The context is built again and the raw text formatted from the start, so that the
        // context handed on below is the one the result was made with.
        context = m_formatting.formatContext(*s, FormatPass::final, target);
        result = DictationFormatter::format(text, context);
    }
    co_return co_await polishedForTheField(s, text, context, result);
}

// Ends in one of three texts: the polished words formatted again, the raw words formatted without
// `keepScratch`, or `result` as it came in. Whichever it is then goes through the field's guard.
QCoro::Task<std::optional<FormatResult>>
DictationLanding::polishedForTheField(SessionPtr s, QString heard, FormatContext context, FormatResult result)
{
    QPointer<DictationLanding> self(this);
    // Set before the await, so the formatted text is on the session even if the polish never
    // returns to a live one.
    s->texts.cloudFormatted = result.text;
    auto polishing = m_deps.polish->polishIfWanted(result.text, s, result.directives);
    const std::optional<PolishResult> polished = co_await std::move(polishing);
    if (!live(self, s))
        co_return std::nullopt;
    if (polished && polished->outcome == PolishOutcome::ok) {
        s->texts.polished = polished->text;
        result = DictationFormatter::format(polished->text, context);
    } else if (context.keepScratch) {
        // The clean-up was to act on "scratch that"; without it the
        // formatter does.
        FormatContext plain = context;
        plain.keepScratch = false;
        // Starts from `heard`, not from `result.text`, which was formatted with `keepScratch` on.
        // `cloudFormatted` is then replaced to match what is really used.
        result = DictationFormatter::format(heard, plain);
        s->texts.cloudFormatted = result.text;
    }
    // Comes last, since formatting after it could undo what it did for the field. The session's
    // texts keep the wording from before this step.
    result.text = m_deps.fieldText->forTheField(result.text, *s, std::nullopt);
    co_return result;
}

QString DictationLanding::fieldsUnreadText()
{
    return QStringLiteral("Accessibility is off: Velto types your words but can't read the field.");
}

void DictationLanding::showLanded(const SessionPtr &s, const FocusTarget &target, const QString &text, qint64 words,
                                  bool onDevice, bool corrected, int pasted)
{
    m_deps.widget->emitEvent(WidgetEvent::Seal{});
    m_owner.setLastResult(s->clientKey, text, words, true);
    m_owner.enterPhase(LandingOwner::LandingPhase::done);
    // The result is already stored as landed here; this state takes the place of the receipt, and
    // no offers are made with it.
    if (s->captureDenied) {
        m_deps.widget->set(WidgetState::CapturePermission{});
    } else {
        DoneInfo info;
        info.app = target.app;
        info.words = words;
        info.onDevice = onDevice;
        info.corrected = corrected;
        info.captures = s->captures.size();
        info.pasted = pasted > 0;
        info.text = text;
        // Undo is offered for 1.5 seconds from the moment the receipt is built, not from the
        // moment the words were typed.
        info.undoUntil = m_deps.clock->now().addMSecs(1500);
        const DictationReceipts::Receipt shown = m_deps.steps->receipt(*s, onDevice);
        info.chip = shown.chip;
        info.detail = shown.detail;
        // Typed without the accessibility bus: the words landed, but the
        // field could not be read; said once per run.
        if (!info.detail && !m_toldFieldsUnread && m_deps.fieldsReadable && !m_deps.fieldsReadable()) {
            // Set only when the notice is really shown. A receipt that has its own detail keeps
            // it, and the notice waits for a later dictation.
            m_toldFieldsUnread = true;
            info.detail = fieldsUnreadText();
        }
        m_deps.widget->set(WidgetState::Done{info});
        m_deps.steps->offerAsSaid(*s, target);
        m_deps.steps->offerLetters(*s, target);
    }
    // Concluding comes after the offers, which still need the session as it stands.
    m_owner.conclude(s, false);
}

// Leaves a draft line in the history before typing, then an inserted or a failed one. A lone
// "send" and an empty hearing leave early, before the draft line.
QCoro::Task<> DictationLanding::insertFirst(SessionPtr s, QString text, qint64 words, QString source,
                                            QList<VoiceCommandAction> actions, qint64 durationMs, FocusTarget target,
                                            std::optional<RichPaste> rich)
{
    QPointer<DictationLanding> self(this);
    // A session that has already concluded must not be typed or recorded a second time.
    if (s->concluded)
        co_return;
    if (blank(text) && actions.contains(VoiceCommandAction::send)) {
        co_await pressSendAlone(s, target, QStringList());
        co_return;
    }
    if (blank(text) && !text.contains(u'\n')) {
        // A hearing that came back without words (the clean-up emptied it,
        // or silence): nothing was heard, nothing is typed. A line break
        // alone ("new paragraph") is what was said, and is typed.
        m_deps.widget->set(WidgetState::Empty{});
        m_deps.widget->emitEvent(WidgetEvent::Wilt{});
        appendHistory(*s, kindFailed(), std::nullopt, source, QStringLiteral("empty"), std::nullopt, 0, durationMs, 0);
        m_owner.conclude(s, false);
        co_return;
    }
    // Written before the typing, so the words are in the history even if the session is gone by
    // the time the insertion returns.
    appendHistory(*s, kindDraft(), std::nullopt, source, std::nullopt, text, words, durationMs, 0);
    // Starts as a failure at the given target, so without a typing service the code falls through
    // to the not-typed path below.
    InsertResult result{InsertOutcome::Failed{}, target, std::nullopt};
    if (m_deps.typing) {
        auto inserting = m_deps.typing->insert(text, target, rich);
        result = co_await std::move(inserting);
    }
    if (!live(self, s))
        co_return;
    const FocusTarget adopted = adopt(result.target, *s);
    if (const auto *landed = result.outcome.as<InsertOutcome::Landed>()) {
        // What was sent can differ from `text`. The landing is noted with the sent words, while
        // the history and the receipt keep `text`.
        const QString typed = result.sent.value_or(text);
        noteLanded(*s, typed, *landed, adopted);
        appendHistory(*s, kindInserted(), rawValue(landed->method), source, std::nullopt, text, words, durationMs, 0);
        {
            auto after = m_deps.steps->afterInsert(s, adopted, actions);
            co_await std::move(after);
            if (!live(self, s))
                co_return;
        }
        auto delivering = m_deps.pictures->deliver(s, text, adopted, true);
        const int pasted = co_await std::move(delivering);
        if (!live(self, s))
            co_return;
        showLanded(s, adopted, text, words, source == localSource(), false, pasted);
        // `showLanded` has concluded the session by now; the watch needs typed words and a field
        // that can be read.
        if (s->typed && adopted.readable)
            m_deps.steps->watchEdits(s, adopted);
        co_return;
    }
    m_owner.setLastResult(s->clientKey, text, words, false);
    // An outcome that carries no reason, such as a plain failure, goes on with the default one.
    InsertOutcome::NotTyped notTyped;
    if (const auto *given = result.outcome.as<InsertOutcome::NotTyped>())
        notTyped = *given;
    const NotTypedReason reason = notTyped.reason;
    appendHistory(*s, kindFailed(), std::nullopt, source, correctionFor(reason), text, words, durationMs, 0);
    m_owner.enterPhase(LandingOwner::LandingPhase::done);
    if (result.outcome.is<InsertOutcome::RefusedSecure>()) {
        m_deps.widget->set(WidgetState::Secure{});
    } else {
        // Skipped for a refused secure field, so this step puts none of its words on the
        // clipboard.
        keepForTheUser(notTyped, text);
        m_deps.widget->set(WidgetState::NotTyped{reason, qint64(s->captures.size()), adopted.app});
    }
    m_owner.conclude(s, false);
    // An insertion that failed may still have typed a part, so the edits are watched here under
    // the same conditions as after a landing.
    if (s->typed && adopted.readable)
        m_deps.steps->watchEdits(s, adopted);
}

} // namespace Velto
