// The road from key-up to words in the field: the draft formatted and
// guarded, the path chosen, the draft typed (or the cloud final awaited),
// and what each outcome leaves in the HUD, the records and the history.

#include "Features/Dictation/Session/DictationLanding.h"
#include "Features/Dictation/Session/StageText.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Dictation/Session/DictationEditWatch.h"
#include "Features/Dictation/Session/DictationListening.h"
#include "Features/Dictation/Session/DictationPicturesStage.h"
#include "Features/Dictation/Session/DictationTakeBack.h"
#include "Features/Dictation/Session/DictationTraceHold.h"
#include "Features/Dictation/Session/DictationUsage.h"
#include "Features/Dictation/Session/LandingRules.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Focus/ScreenContext.h"
#include "Features/Dictation/Focus/SurfaceChoice.h"
#include "Features/Dictation/Format/DictationCommands.h"
#include "Features/Dictation/Format/DictationFormatter.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/DictationText.h"
#include "Models/Dictation/HistoryLine.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QRegularExpression>

namespace Velto {

namespace {

using namespace StageText;

QString emojiLine(const QString &ck, qsizetype n)
{
    return sessionLine(ck, QStringLiteral("emoji=%1").arg(n));
}

// Takes the limit from cloudWaitMs, the constant land hands to cloudFinal, so the log and the wait
// can't drift apart.
QString noFinalLine(const QString &ck)
{
    return sessionLine(
        ck, QStringLiteral("no usable cloud final in %1 ms, typing the draft").arg(DictationLanding::cloudWaitMs));
}

QString sendAloneLine(const QString &ck, bool pressed)
{
    return sessionLine(ck, QStringLiteral("send alone pressed=")
                               + (pressed ? QStringLiteral("true") : QStringLiteral("false")));
}

QString noReturnText()
{
    return QStringLiteral("Couldn't press Return here");
}
// The source written for words that come from the draft; cloudSource marks those of a cloud final.
QString local()
{
    return QStringLiteral("local");
}
QString cloudSource()
{
    return QStringLiteral("cloud");
}
// Goes into a history line's correction field when a dictation ended with nothing to type.
QString correctionEmpty()
{
    return QStringLiteral("empty");
}

} // namespace

// The trace hold takes its clock from m_deps because the parameter has been moved from by then.
// Members are initialised in the order they are declared, so m_deps has to stay declared before
// m_traceHold.
DictationLanding::DictationLanding(Deps deps, const SessionView &view, const SessionRules &rules,
                                   DictationFormatting &formatting, LandingOwner &owner, DictationLog &log,
                                   QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_view(view), m_rules(rules), m_formatting(formatting), m_owner(owner),
      m_log(log), m_traceHold(std::make_unique<DictationTraceHold>(DictationTraceHold::Deps{m_deps.clock}))
{
    // The trace line is written here, where the session's facts are known.
    connect(m_traceHold.get(), &DictationTraceHold::due, this, [this](const SessionPtr &s) { writeTrace(*s); });
}

// Defaulted here, where DictationTraceHold is a complete type, as its unique_ptr needs in order to
// delete it.
DictationLanding::~DictationLanding() = default;

void DictationLanding::keepForTheUser(const InsertOutcome::NotTyped &notTyped, const QString &text)
{
    // Words meant for an application that is gone or behind stay at hand:
    // on the clipboard, as well as in the history; of words typed only in
    // part, the rest, to paste after what is there.
    if (!m_deps.typing)
        return;
    // Pasting the whole text after a part would repeat that part: of "see you at noon" with the
    // rest "at noon", only "at noon" is copied. Any other reason leaves the clipboard alone.
    if (notTyped.reason == NotTypedReason::moved)
        m_deps.typing->copyOnly(text);
    else if (notTyped.reason == NotTypedReason::partly && !notTyped.rest.isEmpty())
        m_deps.typing->copyOnly(notTyped.rest);
}

// Asked after a wait, when the stage may have been destroyed or another session may have become
// current. The weak pointer is tested first, since the view is reached through it. It compares
// identity only, so a concluded session that is still current passes; code that cares tests
// concluded as well.
bool DictationLanding::live(const QPointer<DictationLanding> &self, const SessionPtr &s)
{
    return self && self->m_view.currentSession() == s;
}

// Makes the field that the insertion reports the session's target, so that undo and the correction
// work where the words really are. A change is logged only when the process differs, not for
// another window of the same one.
FocusTarget DictationLanding::adopt(const FocusTarget &reported, SessionRecord &s)
{
    if (s.target && s.target->app.pid != reported.app.pid)
        m_log.append(sessionLine(
            s.clientKey, QStringLiteral("words landed in %1, not %2").arg(reported.app.appId, s.target->app.appId)));
    s.target = reported;
    return reported;
}

// Records one landing for those who need it later: the session record for undo, the trace and the
// history, the formatting rules for the next dictation, and the edit watch. A single reading of
// the clock serves the timing, landedAt and the typed end, so they agree.
void DictationLanding::noteLanded(SessionRecord &s, const QString &typed, const InsertOutcome::Landed &landed,
                                  const FocusTarget &adopted)
{
    const QDateTime now = m_deps.clock->now();
    s.typed = typed;
    s.texts.typed = typed;
    s.landed = landed.method;
    s.insertVerified = landed.verified;
    s.timings.keyUpToInserted = s.sinceKeyUpMs(now);
    s.landedAt = now;
    // This time is in SendPolicy's seconds, which sendIsWordFor subtracts from, and not the
    // QDateTime above.
    m_formatting.setLastLanding(SendPolicy::Landing{adopted.app.pid, adopted.app.appId, SendPolicy::Landing::now()});
    // When there is no last character, the earlier typed end stays. The input count is taken at
    // the landing, so any later key or click makes it differ and carriedBefore then carries
    // nothing.
    if (const auto end = lastCharacter(typed))
        m_formatting.setTypedEnd(DictationFormatting::TypedEnd{adopted.app.pid, adopted.window, *end, now,
                                                               m_deps.sensor ? m_deps.sensor->userInputs() : 0});
    // The edit watch takes the shared pointer and only a reference is at hand, so the current one
    // is fetched and compared; a session that is no longer current isn't watched.
    const SessionPtr current = m_view.currentSession();
    if (current.get() && current.get() == &s)
        m_deps.editWatch->schedule(current, adopted);
}

// Builds one history line from the session and the facts handed in. The optional ones are left
// empty where a caller has nothing to say, such as the method of a draft not yet typed.
void DictationLanding::appendHistory(const SessionRecord &s, const QString &kind, std::optional<QString> method,
                                     std::optional<QString> source, std::optional<QString> correction,
                                     std::optional<QString> text, qint64 words, qint64 durationMs,
                                     qint64 correctedChars)
{
    if (!m_deps.history)
        return;
    HistoryLine line;
    line.ts = m_deps.clock->now().toMSecsSinceEpoch();
    line.kind = kind;
    line.clientKey = s.clientKey;
    line.method = std::move(method);
    line.source = std::move(source);
    line.correction = std::move(correction);
    if (s.target) {
        line.app = s.target->app.name;
        line.appId = s.target->app.appId;
        line.windowTitle = s.target->windowTitle;
    }
    line.modeKey = s.mode.key;
    line.language = m_deps.settings->language();
    // Measured before the text is moved below, and also when the words themselves are not kept.
    // QString counts UTF-16 units, so "ok" followed by one emoji outside the basic plane gives 4,
    // not 3.
    line.chars = text ? text->size() : 0;
    line.words = words;
    line.durationMs = durationMs;
    line.captures = s.captures.size();
    line.correctedChars = correctedChars;
    // No words stay on this computer for an account that keeps none.
    if (m_deps.dictionary->cache().keepText)
        line.text = std::move(text);
    // The history runs its operations one at a time, in the order started.
    spawn(m_deps.history->append(std::move(line)));
}

namespace {
// Any value but the two named comes out as Instant.
QString outputName(Settings::DictationOutput output)
{
    switch (output) {
    case Settings::DictationOutput::accurate: return QStringLiteral("Accurate");
    case Settings::DictationOutput::polished: return QStringLiteral("Polished");
    default: return QStringLiteral("Instant");
    }
}
} // namespace

// Gathers what the session decided into one trace line.
void DictationLanding::writeTrace(SessionRecord &s)
{
    // A session that never began to listen gets no line.
    if (s.traced || !s.listeningAt || !m_deps.trace)
        return;
    // Set before the append is started, so a second call for the same session finds it and writes
    // nothing.
    s.traced = true;
    TraceLine line;
    line.clientKey = s.clientKey;
    line.ts = m_deps.clock->now().toMSecsSinceEpoch();
    line.output = outputName(m_deps.settings->dictationOutput());
    line.language = m_deps.settings->language();
    line.cloudPass = m_rules.cloudPass();
    if (s.target) {
        line.app = s.target->app.name;
        line.appId = s.target->app.appId;
        line.appClass = s.target->appClass.rawValue();
        if (s.target->url)
            line.url = s.target->url->toString();
    }
    line.modeKey = s.mode.key;
    // A session that ended before a path was chosen is written as draftOnly too, so this value
    // alone doesn't show that the choice was made.
    line.path = rawValue(s.path.value_or(DictationPath::draftOnly));
    line.timings = s.timings;
    line.text = s.texts;
    // What the cloud pass, the race and the clean-up decided: the trace is
    // where a slow or wrong dictation is explained afterwards.
    line.cloudTurns = s.cloudTurns;
    line.cloudComplete = s.cloudComplete;
    if (s.cloudOff)
        line.cloudOff = s.cloudOff->text();
    if (s.polish) {
        line.polishOutcome = rawValue(s.polish->outcome);
        line.polishModel = s.polish->model;
    }
    line.polishSpeculative = s.polishSpeculative;
    line.reconcile = s.reconcile;
    line.stt = s.stt;
    if (s.landed)
        line.insertMethod = rawValue(*s.landed);
    line.insertVerified = s.insertVerified;
    if (s.input) {
        const QString transport = transportName(s.input->transport);
        line.input = TraceInput{transport == QLatin1String("bluetooth"), s.input->name, s.input->sampleRate, transport};
    }
    // The line goes out with the session's texts in it, and the keepText flag goes along as a
    // separate argument; appendHistory instead leaves the words out itself.
    spawn(m_deps.trace->append(std::move(line), m_deps.dictionary->cache().keepText));
}

// Presses Return instead of typing the word, then shows the result and concludes the session. The
// arguments are taken by value because they must last in the coroutine's frame across the wait.
QCoro::Task<> DictationLanding::pressSendAlone(SessionPtr s, FocusTarget target, QStringList commands)
{
    QPointer<DictationLanding> self(this);
    if (s->concluded)
        co_return;
    // Reported here because land leaves at its third step, ahead of its own report, so the command
    // is counted once.
    if (!commands.isEmpty() && m_rules.cloudAllowed())
        m_deps.usage->reportCommands(commands);
    // Stays false without typing, and the user then reads that Return couldn't be pressed.
    bool pressed = false;
    if (m_deps.typing)
        pressed = co_await m_deps.typing->pressReturn(target);
    if (!live(self, s))
        co_return;
    m_log.append(sendAloneLine(s->clientKey, pressed));
    if (pressed) {
        m_deps.widget->emitEvent(WidgetEvent::Seal{});
        m_deps.widget->set(WidgetState::Cancelled{});
    } else {
        m_deps.widget->set(WidgetState::Error{noReturnText(), std::nullopt});
    }
    // Pressed or not, the session ends here; the HUD is set first.
    m_owner.conclude(s, false);
}

// Takes a draft from key-up to its outcome, leaving at the first numbered step that settles it.
// After each wait whose result it goes on to use, live() is asked before the session or a member
// is touched, and a stale landing returns without a trace. It leaves by concluding the session, by
// refusing a secure field, or by handing over to insertFirst, correct or pressSendAlone. The
// arguments are by value, since the caller's may be gone once this suspends.
QCoro::Task<> DictationLanding::land(SessionPtr s, DraftResult draft, QFuture<std::optional<CloudResult>> cloud,
                                     qint64 durationMs)
{
    QPointer<DictationLanding> self(this);
    // An invalid future means there is no cloud result to wait for; the steps below then settle on
    // the draft alone.
    const bool hasCloud = cloud.isValid();

    // 1. The target.
    if (!s->target) {
        // Mode, surface and screen terms all follow from this read, so they are filled in the same
        // branch and left as they are when the session already had a target.
        auto reading = m_deps.focus->read();
        const FocusTarget read = co_await std::move(reading);
        if (!live(self, s))
            co_return;
        s->target = read;
        const std::optional<QString> appId = read.app.appId.isEmpty() ? std::nullopt
                                                                      : std::optional<QString>(read.app.appId);
        s->mode = DictationModes::select(appId, DictationModes::merged(m_deps.dictionary->cache().modes));
        s->surface = LandingRules::surface(read);
        // Ends the landing before the draft is formatted or a history line is started, and leaves
        // no screen terms on the session.
        if (read.secure) {
            s->screenTerms.clear();
            m_owner.refuseSecure(s);
            co_return;
        }
        // A field with the secure role gives no terms even when its secure flag is not set.
        s->screenTerms = read.role == secureRole()
                             ? QStringList()
                             : ScreenContext::terms(read.before, read.windowTitle, screenTermsLimit);
    }
    // A copy, because adopt can replace the session's target while this coroutine is still using
    // the field it began with.
    const FocusTarget target = *s->target;

    // 2. The draft, formatted.
    m_deps.listening->hear(draft.text, *s);
    // The context picks the languages from what the session has heard, so the draft is passed to
    // hear before it is built.
    FormatResult formatted =
        DictationFormatter::format(draft.text, m_formatting.formatContext(*s, FormatPass::draft, target));

    // 3. A lone "send".
    if (LandingRules::isSendAlone(formatted)) {
        // The call marks the session when "send" is a word. The context built next then lacks the
        // send command, and the same draft, formatted again, goes on below as ordinary text.
        if (m_formatting.sendAloneIsWord(*s, target)) {
            formatted =
                DictationFormatter::format(draft.text, m_formatting.formatContext(*s, FormatPass::draft, target));
        } else {
            if (hasCloud) {
                m_owner.enterPhase(LandingOwner::LandingPhase::awaitingCloud);
                // The cloud gets up to cloudWaitMs to offer words of its own before Return is
                // pressed. The last argument is the draft's word count in step 9 and 0 here, where
                // the draft has nothing to type.
                auto waiting = cloudFinal(s, cloud, target, cloudWaitMs, 0);
                const auto final = co_await std::move(waiting);
                if (!live(self, s))
                    co_return;
                // A usable final is typed with its own actions, and the draft's lone "send" is not
                // acted on.
                if (final) {
                    co_await insertFirst(s, final->text, final->words, cloudSource(), final->actions, durationMs,
                                         target, s->rich);
                    co_return;
                }
            }
            co_await pressSendAlone(s, target, formatted.usedCommands);
            co_return;
        }
    }

    // 4. The field guard.
    const QString guarded = m_deps.fieldText->forTheField(formatted.text, *s, std::nullopt);

    // 5. Usage.
    if (!formatted.usedCommands.isEmpty() && m_rules.cloudAllowed())
        m_deps.usage->reportCommands(formatted.usedCommands);
    if (!formatted.usedEmoji.isEmpty())
        m_log.append(emojiLine(s->clientKey, formatted.usedEmoji.size()));

    // 6. Undo all.
    if (formatted.undoAll) {
        // Comes before the test for blank text, since a draft that is just this command could have
        // no words left and would end as Empty. The cloud result is not awaited.
        m_deps.takeBack->undoPrevious();
        m_owner.conclude(s, false);
        co_return;
    }

    // 7. Nothing to type.
    if (blank(guarded)) {
        if (hasCloud) {
            m_owner.enterPhase(LandingOwner::LandingPhase::awaitingCloud);
            // No limit is passed here, unlike in the other two waits: there is no draft to fall
            // back on.
            auto waiting = cloudFinal(s, cloud, target, std::nullopt, 0);
            const auto final = co_await std::move(waiting);
            if (!live(self, s))
                co_return;
            if (final) {
                co_await insertFirst(s, final->text, final->words, cloudSource(), final->actions, durationMs, target,
                                     s->rich);
                co_return;
            }
        }
        m_deps.widget->set(WidgetState::Empty{});
        m_deps.widget->emitEvent(WidgetEvent::Wilt{});
        // With no text passed, the line's chars are 0, like its words; only the duration and the
        // reason say what happened.
        appendHistory(*s, kindFailed(), std::nullopt, local(), correctionEmpty(), std::nullopt, 0, durationMs, 0);
        m_owner.conclude(s, false);
        co_return;
    }

    // 8. The path.
    s->texts.draftFormatted = guarded;
    // A field has to be both present and readable for the third argument to be true; readable
    // alone, without a field, isn't enough.
    s->path =
        DictationPipeline::path(hasCloud, m_rules.cloudPass(), target.hasField && target.readable, target.appClass);

    // 9. Typing once, after the cloud final.
    if (s->path == DictationPath::typeOnce) {
        m_owner.enterPhase(LandingOwner::LandingPhase::awaitingCloud);
        auto waiting = cloudFinal(s, cloud, target, cloudWaitMs, formatted.words);
        const auto final = co_await std::move(waiting);
        if (!live(self, s))
            co_return;
        if (final) {
            co_await insertFirst(s, final->text, final->words, cloudSource(), final->actions, durationMs, target,
                                 s->rich);
        } else {
            // No final came in time, so the guarded draft is typed with its own word count and
            // actions and marked local. The session's rich, passed along with a cloud final, is
            // left out.
            m_log.append(noFinalLine(s->clientKey));
            co_await insertFirst(s, guarded, formatted.words, local(), formatted.actions, durationMs, target,
                                 std::nullopt);
        }
        co_return;
    }

    // 10. The draft, typed now.
    appendHistory(*s, kindDraft(), std::nullopt, local(), std::nullopt, guarded, formatted.words, durationMs, 0);
    // The draft's history line has been started by now, ahead of the insertion, so the dictation
    // is on record whatever the typing does; a failure adds a second line.
    if (s->concluded)
        co_return;
    // Begins as Failed, so that without typing the code falls into the failure branch below
    // instead of needing a case of its own.
    InsertResult result{InsertOutcome::Failed{}, target, std::nullopt};
    if (m_deps.typing) {
        auto inserting = m_deps.typing->insert(guarded, target, std::nullopt);
        result = co_await std::move(inserting);
    }
    if (!live(self, s))
        co_return;
    // Done before the outcome is looked at, so that each branch works with the field the insertion
    // reported.
    const FocusTarget adopted = adopt(result.target, *s);

    if (const auto *landed = result.outcome.as<InsertOutcome::Landed>()) {
        // The record keeps the text as it was sent, because undo takes exactly that back out of
        // the field; the HUD and the correction go on with the guarded draft.
        const QString typed = result.sent.value_or(guarded);
        noteLanded(*s, typed, *landed, adopted);
        m_owner.enterPhase(LandingOwner::LandingPhase::drafted);
        // Switched on before correct is awaited, so that keys the user presses during the
        // correction are noticed.
        m_deps.sensor->setWatchingTyping(true);
        m_deps.widget->set(WidgetState::Drafted{adopted.app, formatted.words, guarded});
        // Gets the adopted field, not the one first read, and the cloud future even when it is
        // invalid. Nothing here touches the session afterwards, so its end is left to correct.
        co_await correct(s, guarded, cloud, durationMs, adopted, formatted.actions, formatted.words);
        co_return;
    }
    if (const auto *notTyped = result.outcome.as<InsertOutcome::NotTyped>()) {
        const NotTypedReason reason = notTyped->reason;
        m_owner.enterPhase(LandingOwner::LandingPhase::done);
        // The last result, the failed line and the clipboard are settled before the wait for the
        // pictures, because the session may no longer be current after it and the rest is skipped
        // then.
        m_owner.setLastResult(s->clientKey, guarded, formatted.words, false);
        appendHistory(*s, kindFailed(), std::nullopt, local(), correctionFor(reason), guarded, formatted.words,
                      durationMs, 0);
        keepForTheUser(*notTyped, guarded);
        co_await m_deps.pictures->deliver(s, guarded, adopted, false);
        if (!live(self, s))
            co_return;
        m_deps.widget->set(WidgetState::NotTyped{reason, qint64(s->captures.size()), adopted.app});
        m_owner.conclude(s, false);
        co_return;
    }
    // The user sees this as refused; the reason itself goes only into the history line.
    if (const auto *failed = result.outcome.as<InsertOutcome::Failed>()) {
        m_owner.setLastResult(s->clientKey, guarded, formatted.words, false);
        appendHistory(*s, kindFailed(), std::nullopt, local(), failed->reason, guarded, formatted.words, durationMs, 0);
        m_deps.widget->set(WidgetState::NotTyped{NotTypedReason::refused, qint64(s->captures.size())});
        m_owner.conclude(s, false);
        co_return;
    }
    // What remains after the three outcomes above is shown as a secure field, and the words are
    // neither kept as the last result nor put on the clipboard here.
    m_deps.widget->set(WidgetState::Secure{});
    m_owner.conclude(s, false);
}

} // namespace Velto

#include "moc_DictationLanding.cpp"
