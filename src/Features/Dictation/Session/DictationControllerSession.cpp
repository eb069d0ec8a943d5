// The road of one dictation: the gesture's outputs run preparing and
// listening (stages of their own), the endings and the hand-over to landing.

#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/StageText.h"

#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

#include <QCoro/QCoroFuture>

namespace Velto {

namespace {

using namespace StageText;

// How long the microphone stays open after key-up, in milliseconds: finish() picks one of the two
// and handOver() passes it to closeTail().
constexpr int cloudTailMs = 280;
constexpr int localTailMs = 160;

} // namespace

// -- the gesture's outputs

void DictationController::run(GestureOutput output)
{
    // Trigger and lock differ only in the flag given to listen(), and commit and lockStop both end
    // in finish(). The called methods check the phase themselves, so an output that comes too
    // late, such as a commit after a cancel, does nothing.
    switch (output) {
    case GestureOutput::prepare: prepare(); break;
    case GestureOutput::trigger: listen(false); break;
    case GestureOutput::commit: finish(); break;
    case GestureOutput::abort: abortSession(); break;
    case GestureOutput::lock: listen(true); break;
    case GestureOutput::lockStop: finish(); break;
    case GestureOutput::cancel: cancelSession(); break;
    }
}

// -- preparing

void DictationController::prepare()
{
    // A press is taken from idle or while the last result still shows as done. During finishing or
    // landing it is ignored, so the running session keeps its place.
    if (m_phase != Phase::idle && m_phase != Phase::done)
        return;
    if (m_session)
        m_session->cancelTasks();
    // conclude() gave the previous session to this hold, so it is flushed before m_session moves
    // on to the new one.
    m_stages->landing->traceHold()->flush();
    m_session = std::make_shared<Session>(++m_nextId, DictationHistory::newClientKey(), m_deps->clock->now());
    emit sessionChanged();
    const SessionPtr s = m_session;
    setPhase(Phase::armed);
    // Escape stays the application's until the session shows (listening):
    // a combination finished before then reaches it whole.
    emit sessionLiveChanged(false);
    log().append(sessionLine(s->clientKey, QStringLiteral("prepare")));
    // Checked only now because refuseNoSpeech() needs the session to be the current one, and its
    // conclude() brings the armed phase back to idle.
    if (draftUnavailable() && !policy().cloudAllowed()) {
        refuseNoSpeech(s);
        return;
    }
    m_stages->preparing->begin(s);
}

// -- listening

void DictationController::listen(bool locked)
{
    const SessionPtr s = m_session;
    // Only an armed session can go live; a second trigger, or a lock while already listening,
    // stops here and begins nothing twice.
    if (!s || m_phase != Phase::armed || s->concluded)
        return;
    setPhase(Phase::listening);
    emit sessionLiveChanged(true); // Escape is Velto's until the session ends
    m_stages->listening->begin(s, locked);
}

// -- endings

void DictationController::teardown(const SessionPtr &s, bool cool)
{
    // The microphone closes before the draft and the stream are cancelled, and is put to its
    // resting state last. `cool` picks that state: true for a secure field, false for a cancel.
    if (DictationMic *mic = m_deps->microphone)
        mic->close();
    if (m_deps->draft)
        m_deps->draft->cancel();
    if (s->cloudUp && sessionCloud())
        sessionCloud()->cancel(*s);
    if (DictationMic *mic = m_deps->microphone)
        cool ? mic->cool() : mic->idle();
}

void DictationController::refuseSecure(const SessionPtr &s)
{
    // Stages call this with the session they hold, which a newer press may have replaced by then.
    // Only the current, unconcluded session may change the widget and close the microphone.
    if (!s || m_session != s || s->concluded)
        return;
    log().append(sessionLine(s->clientKey, QStringLiteral("secure")));
    widget()->set(WidgetState::Secure{});
    m_stages->listening->stopTrail();
    teardown(s, true);
    conclude(s, false);
}

void DictationController::refuseNoSpeech(const SessionPtr &s)
{
    if (!s || m_session != s || s->concluded)
        return;
    const std::optional<QString> unavailable = draftUnavailable();
    log().append(sessionLine(s->clientKey, QStringLiteral("no engine: ") + m_deps->capabilitiesLine + u' '
                                               + unavailable.value_or(QString())));
    // Without a stated reason the message falls back to the sentence for the chosen language.
    widget()->set(WidgetState::Error{
        unavailable.value_or(DictationPreparing::noLocaleSentence(m_settings->language(), true)), std::nullopt});
    conclude(s, false);
    spawn(m_stages->preparing->prepareDraft());
}

void DictationController::cancelSession()
{
    const SessionPtr s = m_session;
    // After key-up the phase is finishing, so a cancel no longer reaches the session from here.
    if (!s || (m_phase != Phase::armed && m_phase != Phase::listening))
        return;
    log().append(sessionLine(s->clientKey, QStringLiteral("cancelled")));
    m_stages->listening->stopTrail();
    teardown(s, false);
    widget()->set(WidgetState::Cancelled{});
    conclude(s, false);
}

void DictationController::abortSession()
{
    const SessionPtr s = m_session;
    // An abort belongs to the time before listening, so only the microphone is put to rest here,
    // without the full teardown().
    if (!s || m_phase != Phase::armed)
        return;
    log().append(sessionLine(s->clientKey, QStringLiteral("abort")));
    if (m_deps->microphone)
        m_deps->microphone->idle();
    // The "armed" this press showed is taken back; a press whose target
    // was not read yet showed nothing and ends without a trace.
    if (widget()->state().is<WidgetState::Armed>())
        widget()->set(WidgetState::Cancelled{});
    conclude(s, true);
}

void DictationController::finish()
{
    const SessionPtr s = m_session;
    if (!s || m_phase != Phase::listening || s->concluded)
        return;
    // Leaving the listening phase first makes a second commit or lockStop return at the guard
    // above, and lets showDraftProgress() through.
    setPhase(Phase::finishing);
    m_stages->listening->stopTrail();
    const QDateTime now = m_deps->clock->now();
    s->keyUpAt = now;
    // Read once, so the wait label and the tail length agree: with a cloud pass 280 ms and a
    // label, without one 160 ms and none.
    const bool cloud = policy().cloudPass();
    widget()->setWaitLabel(
        cloud ? std::optional<QString>(polished(*s) ? QStringLiteral("Polishing") : QStringLiteral("Finishing"))
              : std::nullopt);
    widget()->set(
        WidgetState::Finishing{s->target ? s->target->app : AppInfo{}, qint64(s->captures.size()), m_draftUnfinished});
    log().append(sessionLine(s->clientKey, QStringLiteral("finish live=%1").arg(s->liveText.size())));
    const qint64 listenedMs = s->elapsedMs(now);

    QFuture<std::optional<CloudResult>> cloudTask;
    // A session whose stream is not up yet still gets a cloud ending if its token was requested.
    // Otherwise the future stays default-constructed, which tells the race and the landing that no
    // cloud result will come.
    if ((s->cloudUp || (cloud && s->tokenTask.isValid())) && sessionCloud()) {
        // The task can be awaited by one party only, while the race and the landing both need its
        // result; a QFuture can be copied to both.
        auto promise = std::make_shared<QPromise<std::optional<CloudResult>>>();
        promise->start();
        cloudTask = promise->future();
        auto ending = sessionCloud()->end(s);
        // The task and promise are parameters, not captures: the coroutine keeps its parameters,
        // whereas captures would die with the temporary lambda. A thrown std::exception leaves the
        // result empty, and the future still finishes, so nobody waits forever.
        spawn([](QCoro::Task<std::optional<CloudResult>> ending,
                 std::shared_ptr<QPromise<std::optional<CloudResult>>> promise) -> QCoro::Task<> {
            std::optional<CloudResult> result;
            try {
                result = co_await std::move(ending);
            } catch (const std::exception &) {
            }
            promise->addResult(result);
            promise->finish();
        }(std::move(ending), promise));
    }
    m_stages->race->start(s, cloudTask);
    spawn(handOver(QPointer<DictationController>(this), s, cloudTask, cloud ? cloudTailMs : localTailMs, listenedMs));
}

void DictationController::showDraftProgress(int stretches)
{
    if (m_phase != Phase::finishing)
        return;
    const auto *finishing = widget()->state().as<WidgetState::Finishing>();
    // An unchanged count is not sent again. From 3 to 2, the state is copied and only partsLeft
    // changes, keeping the app and picture count.
    if (!finishing || finishing->partsLeft == stretches)
        return;
    WidgetState::Finishing next = *finishing;
    next.partsLeft = stretches;
    widget()->set(next);
}

// Static with a QPointer, because the controller may be destroyed during any of the waits; `self`
// is tested again after them.
QCoro::Task<> DictationController::handOver(QPointer<DictationController> self, SessionPtr s,
                                            QFuture<std::optional<CloudResult>> cloud, int holdMs, qint64 listenedMs)
{
    if (!self)
        co_return;
    DictationMic *mic = self->m_deps->microphone;
    LocalDraft *draft = self->m_deps->draft;
    if (mic) {
        // The tail is awaited before the draft is finished, so that the last sound can still
        // belong to it.
        auto closing = mic->closeTail(holdMs);
        co_await std::move(closing);
    }
    DraftResult result;
    if (self && draft) {
        try {
            auto finishing = draft->finish();
            result = co_await std::move(finishing);
        } catch (const std::exception &) {
            // No draft: the landing works without one.
        }
    }
    if (!self)
        co_return;
    if (mic)
        mic->idle();
    if (self->m_session != s)
        co_return; // a newer press took over: the draft is dropped
    // Counted from key-up, so it includes the tail: a 280 ms hold and 120 ms of decoding give
    // about 400.
    s->timings.draftFinish = s->sinceKeyUpMs(self->m_deps->clock->now());
    s->draft = result;
    s->texts.draftRaw = result.text;
    co_await self->m_stages->landing->land(s, result, cloud, listenedMs);
}

void DictationController::conclude(const SessionPtr &s, bool quiet)
{
    if (!s || s->concluded)
        return;
    // Set before anything else runs, so a call that comes back here during the steps below returns
    // at once.
    s->concluded = true;
    s->cancelTasks();
    m_stages->landing->traceHold()->hold(s);
    if (s->cloudUp && sessionCloud())
        sessionCloud()->cancel(*s);
    if (m_deps->wake)
        m_deps->wake->restLater();
    widget()->setWaitLabel(std::nullopt);
    emit sessionLiveChanged(false);
    m_stages->preparing->refillToken();
    // A landed session stays done so its result remains visible; a quiet ending, or one from
    // another phase, goes straight to idle.
    if (m_phase != Phase::done || quiet)
        setPhase(Phase::idle);
    if (!quiet)
        m_deps->syncNudge->scheduleSync();
    spawn(resetPhaseLater(QPointer<DictationController>(this), s));
}

// The weak pointer keeps the five-second wait from holding an old session alive.
QCoro::Task<> DictationController::resetPhaseLater(QPointer<DictationController> self, std::weak_ptr<Session> weak)
{
    if (!self)
        co_return;
    Platform::Clock *clock = self->m_deps->clock;
    try {
        co_await clock->sleep(std::chrono::seconds(5));
    } catch (const Cancelled &) {
    }
    const auto s = weak.lock();
    // A press at three seconds replaces m_session, so the wait ending at five leaves the new
    // session's phase alone. An interrupted sleep passes through the same test.
    if (self && s && self->m_session == s && self->m_phase != Phase::idle)
        self->setPhase(Phase::idle);
}

void DictationController::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    // Stored before the signal, so slots that read phase() see the new value.
    m_phase = phase;
    emit phaseChanged();
}

} // namespace Velto
