// The draft-first path's ending: once the cloud words come, they are
// formatted, polished when wanted, and replace the typed draft's tail when
// the reconciler and the field allow; the dictation is then recorded and
// concluded with its receipt.

#include "Features/Dictation/Session/DictationLanding.h"
#include "Features/Dictation/Session/StageText.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Session/DictationPicturesStage.h"
#include "Features/Dictation/Session/DictationListening.h"
#include "Features/Dictation/Session/DictationUsage.h"
#include "Features/Dictation/Session/LandingRules.h"
#include "Features/Dictation/Session/LandingSteps.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Session/TypedTail.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Format/DictationFormatter.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>

namespace Velto {

namespace {

using namespace StageText;

// The final arg() call fills %4 and %5 in one pass, so a percent sign inside the decision text is
// never taken for another placeholder.
QString correctLine(const QString &ck, qint64 draftWords, qsizetype cloudWords, qint64 finalWords, bool complete,
                    const QString &decision)
{
    return sessionLine(ck, QStringLiteral("correct draftWords=%1 cloudWords=%2 finalWords=%3 complete=%4 decision=%5")
                               .arg(draftWords)
                               .arg(cloudWords)
                               .arg(finalWords)
                               .arg(complete ? QStringLiteral("true") : QStringLiteral("false"), decision));
}

QString partial()
{
    return QStringLiteral("partial");
}
// The reason is what ends up in the history as the correction: an incomplete hearing gives
// "skipped:partial", and a missing tail service gives "skipped:unavailable".
QString skipped(const QString &reason)
{
    return QStringLiteral("skipped:") + reason;
}
QString correctedSource()
{
    return QStringLiteral("corrected");
}

} // namespace

// Arguments come by value because the coroutine suspends many times and its frame must own them.
// The path is: wait for the cloud result, format it, read the field, decide, replace the tail,
// then record and conclude. Whenever no usable cloud text arrives, the middle is skipped and the
// draft is what gets recorded.
QCoro::Task<> DictationLanding::correct(SessionPtr s, QString draftText, QFuture<std::optional<CloudResult>> cloud,
                                        qint64 durationMs, FocusTarget target, QList<VoiceCommandAction> actions,
                                        qint64 words)
{
    // The stage can be deleted during a co_await, so live(self, s) is checked after each one
    // before members are used again. A new suspension point here needs the same check.
    QPointer<DictationLanding> self(this);
    if (s->concluded)
        co_return;

    // What is recorded at the end, by the outcome.
    QString recorded = draftText;
    // These defaults describe the draft standing as typed. They are overwritten together further
    // down, and only once the replacement has really happened, so the history never claims text
    // that did not reach the field.
    qint64 recordedWords = words;
    QString source = localSource();
    std::optional<QString> correction;
    // This turns false as soon as cloud text was weighed against the draft, even if the correction
    // is then skipped; corrected turns true only on a replacement.
    bool onDevice = true;
    bool corrected = false;
    qint64 correctedChars = 0;

    bool cloudWords = false;
    if (s->cloudUp && cloud.isValid()) {
        auto waiting = valueOf(cloud);
        const std::optional<CloudResult> heard = co_await std::move(waiting);
        if (!live(self, s))
            co_return;
        // No result, a failure and an empty final text all leave this pointer unusable or its text
        // empty, so they fall through to recording the draft. Only a failure also leaves its cause
        // in cloudOff.
        const auto *final = heard ? heard->as<CloudResult::Final>() : nullptr;
        if (heard && heard->is<CloudResult::Failed>())
            s->cloudOff = heard->as<CloudResult::Failed>()->failure;
        if (final && !final->text.isEmpty()) {
            cloudWords = true;
            const QString cloudText = final->text;
            m_owner.enterPhase(LandingOwner::LandingPhase::correcting);
            m_deps.widget->set(WidgetState::Correcting{target.app, draftText});
            // This comes before the format context is built, so the session handed to
            // formatContext() already carries the language heard in the cloud text rather than an
            // earlier one.
            m_deps.listening->hear(cloudText, *s);
            FormatContext context = m_formatting.formatContext(*s, FormatPass::final, target);
            s->texts.cloudRaw = cloudText;
            auto polishing = polishedForTheField(s, cloudText, context, DictationFormatter::format(cloudText, context));
            const std::optional<FormatResult> result = co_await std::move(polishing);
            if (!result || !live(self, s))
                co_return;
            const QString fixed = result->text;

            // The reconciler's inputs.
            const bool complete = s->cloud && s->cloud->lastTurnComplete();
            // The age of the draft in the field, taken after the cloud wait and the polishing so
            // that both count: landed at 10.0 s and now at 12.5 s gives 2500. Without a landing
            // time it is 0.
            const qint64 elapsed = s->landedAt ? s->landedAt->msecsTo(m_deps.clock->now()) : 0;
            // Stays empty when the target is not readable or there is no service to read it, and
            // the reconciler is then asked to decide without the field's content. The typed tail
            // is preferred over the probe.
            std::optional<FieldRead> field;
            if (target.readable) {
                if (m_deps.typedTail) {
                    auto reading = m_deps.typedTail->readField(target);
                    field = co_await std::move(reading);
                } else if (m_deps.probe) {
                    auto reading = m_deps.probe->readField(target);
                    field = co_await std::move(reading);
                }
                if (!live(self, s))
                    co_return;
            }
            // Asked after the field was read, and also for unreadable targets. With neither
            // service it stays false, so the reconciler is not told that the focus is unchanged.
            bool same = false;
            if (m_deps.typedTail) {
                auto asking = m_deps.typedTail->sameTarget(target);
                same = co_await std::move(asking);
            } else if (m_deps.probe) {
                auto asking = m_deps.probe->sameTarget(target);
                same = co_await std::move(asking);
            }
            if (!live(self, s))
                co_return;
            // Only a complete hearing may replace what was typed: a partial
            // one could cut the user's words short.
            const Reconciler::Decision decision =
                complete ? Reconciler::decide(draftText, fixed, elapsed, field, s->touched, same)
                         : Reconciler::Decision{Reconciler::Skip{partial()}};
            s->cloudComplete = complete;
            s->cloudTurns = s->cloud ? s->cloud->turnCount() : 0;
            if (s->cloud)
                s->timings.socketOpen = s->cloud->openedMs();
            else
                s->timings.socketOpen.reset();
            s->reconcile = LandingRules::logTag(decision);
            // The cloud words are counted on the raw text, before formatting, while the final
            // count comes from the formatted result, so the two can differ even when nothing was
            // misheard.
            m_log.append(correctLine(s->clientKey, words, LanguageProfile::defaultProfile().countWords(cloudText),
                                     result->words, complete, *s->reconcile));
            onDevice = false;
            if (const auto *skip = std::get_if<Reconciler::Skip>(&decision)) {
                correction = skipped(skip->reason);
            } else {
                // std::get throws when the variant holds something else, so this relies on Skip
                // and TailReplacement being the alternatives; a further one needs its own branch.
                const TailReplacement replacement = std::get<TailReplacement>(decision);
                const InsertMethod landedBy = s->landed.value_or(InsertMethod::paste);
                // Starts as a refusal, so a session without the typed tail takes the same path as
                // one whose replacement was turned down.
                ReplaceOutcome outcome{ReplaceOutcome::Skipped{QStringLiteral("unavailable")}};
                if (m_deps.typedTail) {
                    auto replacing = m_deps.typedTail->replaceTail(replacement, target, landedBy);
                    outcome = co_await std::move(replacing);
                }
                if (!live(self, s))
                    co_return;
                if (const auto *refused = outcome.as<ReplaceOutcome::Skipped>()) {
                    correction = skipped(refused->reason);
                } else {
                    const auto *replaced = outcome.as<ReplaceOutcome::Replaced>();
                    // Verified means both steps were: the first insertion and this replacement. An
                    // insertion that was never checked counts as false and cannot be made good
                    // here.
                    s->insertVerified = s->insertVerified.value_or(false) && replaced->verified;
                    s->typed = fixed;
                    recorded = fixed;
                    recordedWords = result->words;
                    source = correctedSource();
                    corrected = true;
                    correctedChars = Reconciler::changedChars(draftText, fixed);
                    m_deps.widget->emitEvent(WidgetEvent::CorrectionLanded{correctedChars});
                }
            }
            // Terms are reported by their use in the formatted text, whether or not that text
            // replaced the draft.
            if (!result->usedTerms.isEmpty() && m_rules.cloudAllowed())
                m_deps.usage->reportTerms(result->usedTerms);
        }
    } else if (s->cloudUp && m_view.currentSession() != s) {
        co_return;
    }
    Q_UNUSED(cloudWords);

    // The dictation is recorded and concluded.
    if (m_deps.sensor)
        m_deps.sensor->setWatchingTyping(false);
    m_owner.enterPhase(LandingOwner::LandingPhase::done);
    // Written before the two waits below, so a session that ends during them still has its history
    // entry.
    appendHistory(*s, kindInserted(), s->landed ? std::optional<QString>(rawValue(*s->landed)) : std::nullopt, source,
                  correction, recorded, recordedWords, durationMs, correctedChars);
    {
        auto after = m_deps.steps->afterInsert(s, target, actions);
        co_await std::move(after);
        if (!live(self, s))
            co_return;
    }
    // The pictures follow the text that now stands in the field, corrected or draft, since their
    // places are worked out from its words.
    auto delivering = m_deps.pictures->deliver(s, recorded, target, true);
    const int pasted = co_await std::move(delivering);
    if (!live(self, s))
        co_return;
    showLanded(s, target, recorded, recordedWords, onDevice, corrected, pasted);
    // Edits can be compared only with text known to be typed and in a field that can be read back.
    if (s->typed && target.readable)
        m_deps.steps->watchEdits(s, target);
}

} // namespace Velto
