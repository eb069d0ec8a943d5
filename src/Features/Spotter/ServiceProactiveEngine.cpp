/*
 * Runs the proactive mode against the service. Switching on opens a watch on a fresh meeting id;
 * once it is accepted, a single pump posts the unsent turns, and a decision other than silent
 * becomes a card with a task that fills its answer and, for an offer, a timer. Cards leave by
 * being closed, expiring, being pushed out by newer ones or a switch-off, and only the first two
 * can report an outcome. The watch and pump tasks share the engine's fields, so after a wait they
 * check that the engine exists and that their generation is still current before they touch them.
 */
#include "Features/Spotter/ServiceProactiveEngine.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Platform/Clock.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace Velto {

namespace {

QString proactiveId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Whole milliseconds, with the rest cut off: 45 s gives 45000 ms, and 0.0015 s gives 1 ms.
std::chrono::milliseconds proactiveMs(double seconds)
{
    return std::chrono::milliseconds(qint64(seconds * 1000.0));
}

} // namespace

QString ServiceProactiveEngine::words(const std::exception_ptr &error, const QString &fallback)
{
    // Rethrowing is the way to learn the type held by an exception_ptr. A null pointer, an unknown
    // type and a kind without its own sentence all end at the fallback below.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ProactiveTimeout &) {
        return QStringLiteral("Velto took too long to answer. Try again.");
    } catch (const APIError &e) {
        switch (e.kind()) {
        case APIError::Kind::NotDeployed:
            return QStringLiteral("Proactive Spotter needs a newer Velto server. Try again after the next update.");
        // Only status 403 has its own sentence; a 500, for example, shows the fallback.
        case APIError::Kind::Server:
            return e.status() == 403 ? QStringLiteral("Velto Spotter isn't turned on for this account.") : fallback;
        case APIError::Kind::Transport: return QStringLiteral("Can't reach Velto. Check your connection.");
        case APIError::Kind::Unauthorized: return QStringLiteral("Your session has ended. Sign in to Velto again.");
        case APIError::Kind::Decoding: return fallback;
        }
    } catch (...) {
    }
    return fallback;
}

ServiceProactiveEngine::ServiceProactiveEngine(APIClient api, Platform::Clock *clock, QObject *parent)
    : ProactiveEngine(parent), m_api(std::move(api)), m_clock(clock)
{
}

ServiceProactiveEngine::~ServiceProactiveEngine()
{
    // Every task ends with the engine; each sees it gone and changes nothing.
    ++m_generation;
    // The maps are emptied into locals first, so a task that resumes while its handle goes finds
    // no entry of its own to erase. QPointers to the engine still read non-null at this point,
    // because they are cleared only in the QObject destructor; the raised generation is what turns
    // the pump and the watch away.
    auto work = std::exchange(m_cardWork, {});
    auto expiries = std::exchange(m_expiries, {});
    auto errands = std::exchange(m_errands, {});
    m_pump = {};
    m_starting = {};
}

DeadlineSleep ServiceProactiveEngine::sleeper() const
{
    // The function holds the clock and not the engine, so a deadline can still be timed by it
    // without reaching through an engine that has gone.
    Platform::Clock *clock = m_clock;
    return [clock](std::chrono::milliseconds duration, CancelToken token) { return clock->sleep(duration, token); };
}

QList<Turn> ServiceProactiveEngine::transcript() const
{
    return hooks().transcript ? hooks().transcript() : QList<Turn>();
}

// ---- switching --------------------------------------------------------------

void ServiceProactiveEngine::startWatching()
{
    // The new generation makes results of an earlier switch-on stale, and clearing the sent keys
    // makes the whole transcript count as new for the new meeting id.
    const quint64 g = ++m_generation;
    const QString meeting = proactiveId();
    m_meetingId = meeting;
    m_watching = false;
    m_sent.clear();

    QPointer<ServiceProactiveEngine> self(this);
    const APIClient api = m_api;
    const DeadlineSleep sleep = sleeper();
    // Set before start(), since the task may finish before start() returns; it would then have
    // cleared the flag already, and setting it afterwards would leave it stuck.
    m_startRunning = true;
    TaskHandle handle = start([self, g, meeting, api, sleep](CancelToken token) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            auto send = [api, meeting](CancelToken t) -> QCoro::Task<ProactiveWatch> {
                const ProactiveWatchBody body{meeting, std::nullopt};
                const auto endpoint = Endpoints::proactiveWatch<ProactiveWatch>(body);
                QCoro::Task<ProactiveWatch> sending = api.send(endpoint, t);
                co_return co_await std::move(sending);
            };
            QCoro::Task<ProactiveWatch> race =
                withDeadline<ProactiveTimeout, ProactiveWatch>(sleep, watchDeadline, std::move(send), token);
            co_await std::move(race);
        } catch (...) {
            failure = std::current_exception();
        }
        // The pointer has to be tested before the generation, which is read through it. A
        // switch-off or a second switch-on during the wait ends the task here, with the newer
        // state untouched.
        if (!self || self->m_generation != g)
            co_return;
        self->m_startRunning = false;
        self->m_starting = {};
        if (!failure) {
            self->m_watching = true;
            // Calls to heard() made while the watch was starting returned without effect, so what
            // was said meanwhile is posted now.
            self->heard();
            co_return;
        }
        // The watch never began: nothing to unwatch, and the generation
        // stays, since nothing of this switch-on is left running.
        self->m_meetingId.reset();
        // While this is set, stopWatching() returns at once, so a switch-off caused by failed()
        // neither raises the generation nor sends an unwatch.
        self->m_failing = true;
        self->failed(words(failure, fallbackProblem()));
        self->m_failing = false;
    });
    // Keeps the handle only if the task is still running under this generation; the handle of a
    // finished task would otherwise sit in the field, or replace that of a newer start.
    if (m_startRunning && m_generation == g)
        m_starting = std::move(handle);
}

void ServiceProactiveEngine::stopWatching()
{
    if (m_failing)
        return;
    ++m_generation;
    // Copied before the fields are cleared below, because the choice to unwatch depends on the
    // state as it was.
    const std::optional<QString> meeting = m_meetingId;
    const bool wasWatching = m_watching;
    const bool wasStarting = m_startRunning;
    // Handles are moved out before they cancel, so nothing a cancellation
    // runs at once finds the engine half cleared.
    TaskHandle starting = std::move(m_starting);
    TaskHandle pump = std::move(m_pump);
    // m_errands is left alone on purpose: outcome reports already under way, and the unwatch
    // started below, have to survive the switch-off.
    auto work = std::exchange(m_cardWork, {});
    auto expiries = std::exchange(m_expiries, {});
    m_startRunning = false;
    m_pumpRunning = false;
    m_sent.clear();
    m_dirty = false;
    m_watching = false;
    m_meetingId.reset();
    // Cards go without outcome reports; the base empties the list.
    if (meeting && (wasWatching || wasStarting)) {
        // A watch still starting is unwatched too, as the service may have accepted it before its
        // reply got here.
        const APIClient api = m_api;
        const DeadlineSleep sleep = sleeper();
        const QString id = *meeting;
        errand([api, sleep, id](CancelToken token) -> QCoro::Task<> {
            auto send = [api, id](CancelToken t) -> QCoro::Task<ProactiveWatch> {
                const auto endpoint = Endpoints::proactiveUnwatch<ProactiveWatch>(id);
                QCoro::Task<ProactiveWatch> sending = api.send(endpoint, t);
                co_return co_await std::move(sending);
            };
            QCoro::Task<ProactiveWatch> race =
                withDeadline<ProactiveTimeout, ProactiveWatch>(sleep, reportDeadline, std::move(send), token);
            co_await std::move(race);
        });
    }
}

// ---- the pump -----------------------------------------------------------------

void ServiceProactiveEngine::heard()
{
    if (!isOn() || !m_watching)
        return;
    // Set even when a pump is running, which is how that pump learns to go round again. Three
    // calls during one request lead to one further round, not three.
    m_dirty = true;
    if (m_pumpRunning)
        return;
    const quint64 g = m_generation;
    QPointer<ServiceProactiveEngine> self(this);
    m_pumpRunning = true;
    TaskHandle handle = start([self, g](CancelToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> draining = self->drain(g, token);
        co_await std::move(draining);
    });
    // If the pump already ended inside start(), drain() has cleared the flag, and storing the
    // handle now would leave a finished task in the field.
    if (m_pumpRunning && m_generation == g)
        m_pump = std::move(handle);
}

QCoro::Task<> ServiceProactiveEngine::drain(quint64 g, CancelToken token)
{
    QPointer<ServiceProactiveEngine> self(this);
    while (m_dirty && isOn() && m_watching && m_generation == g && !token.isCancelled()) {
        // Cleared before the push, so a heard() that arrives during the request sets it again and
        // is not lost.
        m_dirty = false;
        QCoro::Task<> push = pushOnce(g, token);
        co_await std::move(push);
        // The loop condition reads members, so a coroutine whose engine went during the wait must
        // leave before reaching it.
        if (!self)
            co_return;
    }
    // A pump of an earlier generation never touches a newer one's handle.
    if (m_generation == g) {
        m_pumpRunning = false;
        m_pump = {};
    }
}

QCoro::Task<> ServiceProactiveEngine::pushOnce(quint64 g, CancelToken token)
{
    QPointer<ServiceProactiveEngine> self(this);
    if (!m_meetingId)
        co_return;
    const QList<Turn> turns = transcript();
    const QList<Turn> pending = ProactiveLoop::pending(turns, m_sent);
    if (pending.isEmpty())
        co_return;
    // Remembers just the keys this call inserts, so a failure takes back these and no earlier
    // ones. Two equal turns share one key, which is inserted once.
    QStringList added;
    for (const Turn &turn : pending) {
        const QString key = ProactiveLoop::sentKey(turn);
        if (!m_sent.contains(key)) {
            m_sent.insert(key);
            added << key;
        }
    }
    // The batch is cut after the keys are marked. With 25 pending turns the newest 20 are posted,
    // but all 25 count as sent, so the oldest 5 are not posted in the next round unless this
    // request fails.
    const QList<ProactiveTurn> batch = ProactiveLoop::batch(pending);
    const bool speaking = hooks().userIsSpeaking && hooks().userIsSpeaking();
    const bool asked = hooks().askedBefore && hooks().askedBefore();
    // Looks through the whole transcript and not only the pending turns, so a batch holding only
    // the user's words still gets the other side's last words. If the other side has said nothing,
    // the last turn of the batch stands in.
    const QString trigger =
        ProactiveLoop::trigger(turns).value_or(batch.isEmpty() ? QString() : batch.constLast().text);
    const ProactiveHeardBody body{*m_meetingId, batch, speaking, asked};

    const APIClient api = m_api;
    std::optional<ProactiveDecision> decision;
    try {
        auto send = [api, body](CancelToken t) -> QCoro::Task<ProactiveDecision> {
            const auto endpoint = Endpoints::proactiveHeard<ProactiveDecision>(body);
            QCoro::Task<ProactiveDecision> sending = api.send(endpoint, t);
            co_return co_await std::move(sending);
        };
        QCoro::Task<ProactiveDecision> race =
            withDeadline<ProactiveTimeout, ProactiveDecision>(sleeper(), heardDeadline, std::move(send), token);
        decision = co_await std::move(race);
    } catch (...) {
    }
    // Must come before the keys are taken back: after a switch-off and a new switch-on, m_sent
    // belongs to the new meeting and may hold the same keys.
    if (!self || m_generation != g)
        co_return;
    if (!decision) {
        // Nothing is shown or retried: the turns wait for the next change.
        for (const QString &key : added)
            m_sent.remove(key);
        co_return;
    }
    if (isOn() && decision->action != ProactiveDecision::Action::silent)
        surface(*decision, trigger);
}

// ---- cards ----------------------------------------------------------------------

void ServiceProactiveEngine::surface(const ProactiveDecision &decision, const QString &trigger)
{
    ProactiveCard card;
    card.id = proactiveId();
    card.fireId = decision.fireId;
    card.kind = decision.action == ProactiveDecision::Action::answer ? ProactiveCard::Kind::answer
                                                                     : ProactiveCard::Kind::offer;
    card.reason = decision.reason.value_or(QString());
    card.confidence = decision.confidence.value_or(0);
    card.trigger = trigger;
    card.createdAt = m_clock->now();
    card.phase = ProactiveCard::Phase::thinking();

    // With cards A, B and C up, adding D leaves B, C and D and drops A. The list is set first;
    // forget() then finds A gone from it and mainly serves to cancel A's filling and timer. No
    // outcome is reported for A.
    const ProactiveLoop::Added added = ProactiveLoop::adding(card, cards());
    setCards(added.cards);
    for (const ProactiveCard &dropped : added.dropped)
        forget(dropped.id);

    QPointer<ServiceProactiveEngine> self(this);
    const QString id = card.id;
    const quint64 g = m_generation;
    // The entry is in place before the task starts, so a filling that ends
    // at once can take it out again.
    m_cardWork.emplace(id, TaskHandle());
    TaskHandle filling = start([self, id, trigger, g](CancelToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> work = self->fill(id, trigger, g, token);
        co_await std::move(work);
    });
    // Looked up again because the filling may have ended, or the card may have gone, before
    // start() returned; putting the handle back would make cardsFilling() count finished work.
    if (auto it = m_cardWork.find(id); it != m_cardWork.end())
        it->second = std::move(filling);

    if (card.kind == ProactiveCard::Kind::answer) {
        if (hooks().onAnswerCard)
            hooks().onAnswerCard();
        return;
    }
    Platform::Clock *clock = m_clock;
    m_expiries.emplace(id, TaskHandle());
    TaskHandle expiry = start([self, clock](CancelToken token) -> QCoro::Task<> {
        QCoro::Task<> sleeping = clock->sleep(proactiveMs(offerLifetime), token);
        co_await std::move(sleeping);
        // The sleep may also return because it was cancelled, for instance when the offer was
        // opened, and that must not set off an expiry.
        if (self && !token.isCancelled())
            self->expire();
    });
    if (auto it = m_expiries.find(id); it != m_expiries.end())
        it->second = std::move(expiry);
}

void ServiceProactiveEngine::forget(const QString &id)
{
    QList<ProactiveCard> kept = cards();
    kept.removeIf([&](const ProactiveCard &card) { return card.id == id; });
    setCards(kept);
    // The entry leaves the map before it is cancelled, so code run by the cancellation no longer
    // finds it. An id without an entry is simply skipped.
    if (auto node = m_cardWork.extract(id))
        node.mapped().cancel();
    if (auto node = m_expiries.extract(id))
        node.mapped().cancel();
}

void ServiceProactiveEngine::open(const QString &id)
{
    if (!card(id))
        return;
    ProactiveEngine::open(id);
    // Only the timer stops; the filling in m_cardWork goes on, so the opened card keeps receiving
    // its answer.
    if (auto node = m_expiries.extract(id))
        node.mapped().cancel();
}

void ServiceProactiveEngine::close(const QString &id, bool actedOn)
{
    // A copy, since forget() removes the card while its fire id is still needed. Closing the same
    // id again finds no card and returns, so one card's outcome is not reported twice.
    const std::optional<ProactiveCard> closing = card(id);
    if (!closing)
        return;
    forget(id);
    if (closing->fireId)
        report(*closing->fireId, actedOn);
}

void ServiceProactiveEngine::expire()
{
    // One timer closes every offer whose time has come, not only its own.
    const QStringList ids = ProactiveLoop::expired(cards(), m_clock->now(), offerLifetime);
    // The ids are a separate list, so close() may change the cards during the loop. It also
    // cancels each closed offer's own timer.
    for (const QString &id : ids)
        close(id, false);
}

void ServiceProactiveEngine::report(const QString &fireId, bool actedOn)
{
    const APIClient api = m_api;
    const DeadlineSleep sleep = sleeper();
    const ProactiveOutcomeBody body{fireId, actedOn};
    errand([api, sleep, body](CancelToken token) -> QCoro::Task<> {
        auto send = [api, body](CancelToken t) -> QCoro::Task<Empty> {
            const auto endpoint = Endpoints::proactiveOutcome(body);
            QCoro::Task<Empty> sending = api.send(endpoint, t);
            co_return co_await std::move(sending);
        };
        QCoro::Task<Empty> race = withDeadline<ProactiveTimeout, Empty>(sleep, reportDeadline, std::move(send), token);
        co_await std::move(race);
    });
}

void ServiceProactiveEngine::errand(std::function<QCoro::Task<>(CancelToken)> operation)
{
    QPointer<ServiceProactiveEngine> self(this);
    // Each errand gets a fresh key, and its entry is in place before the task starts, so one that
    // ends at once can erase itself and the lookup after start() finds nothing to fill.
    const quint64 key = ++m_errandKey;
    m_errands.emplace(key, TaskHandle());
    TaskHandle handle = start([self, key, operation](CancelToken token) -> QCoro::Task<> {
        try {
            QCoro::Task<> work = operation(token);
            co_await std::move(work);
        } catch (...) {
        }
        // A finished errand leaves the list, so a long meeting doesn't grow it.
        if (self)
            self->m_errands.erase(key);
    });
    if (auto it = m_errands.find(key); it != m_errands.end())
        it->second = std::move(handle);
}

} // namespace Velto

#include "moc_ServiceProactiveEngine.cpp"
