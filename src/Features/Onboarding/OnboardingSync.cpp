/*
 * Keeps the first-run answers and delivers them in the background. An answer is stored twice: in
 * the member the UI reads and in `unsent`, which flush() copies into a single request. When send()
 * ends, the outcome decides whether the sent values are forgotten, everything unsent is dropped,
 * or a retry is scheduled that calls flush() again. m_inFlight keeps sends from overlapping, and
 * reset() cuts the whole cycle off for the next user.
 */
#include "Features/Onboarding/OnboardingSync.h"

#include "Backend/Endpoints.h"
#include "Platform/Clock.h"

#include <QtCore/QPointer>

namespace Velto {

OnboardingSync::OnboardingSync(APIClient api, Platform::Clock *clock, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_clock(clock)
{
}

std::chrono::milliseconds OnboardingSync::backoff(int attempt)
{
    // Grows linearly: attempt 3 waits 15 seconds.
    return std::chrono::seconds(5 * attempt);
}

void OnboardingSync::setRole(std::optional<QString> role)
{
    if (m_role == role)
        return;
    m_role = std::move(role);
    emit roleChanged();
}

void OnboardingSync::setSource(std::optional<QString> source)
{
    if (m_source == source)
        return;
    m_source = std::move(source);
    emit sourceChanged();
}

void OnboardingSync::answerRole(const QString &id)
{
    setRole(id);
    // Set even when the same answer is picked again, so that choice is sent once more although
    // roleChanged() stays quiet.
    unsent.role = id;
    flush();
}

void OnboardingSync::answerSource(const QString &id)
{
    setSource(id);
    unsent.source = id;
    flush();
}

void OnboardingSync::flush()
{
    if (m_inFlight || (!unsent.role && !unsent.source && !unsent.completed))
        return;
    // This send takes the place of a waiting retry, which would otherwise send the same values
    // again.
    m_retry = TaskHandle();
    // Set before the task is created: a QCoro task runs at once up to its first suspension, and
    // send() clears the flag when it ends.
    m_inFlight = true;
    spawn(send(unsent));
}

void OnboardingSync::markCompleted(const std::optional<QString> &userId)
{
    if (userId && completedFor.contains(*userId))
        return;
    // Recorded before delivery, so a repeated call is ignored while `unsent.completed` still waits
    // for its send.
    if (userId)
        completedFor.insert(*userId);
    unsent.completed = true;
    flush();
}

QCoro::Task<> OnboardingSync::send(OnboardingBody body)
{
    QPointer<OnboardingSync> self(this);
    // Local copies live in the coroutine frame and stay valid if this object is destroyed during
    // the request.
    const APIClient api = m_api;
    const CancelToken token = m_work.token();
    enum class Outcome { delivered, refused, unauthorized, failed } outcome = Outcome::failed;
    try {
        co_await api.send(Endpoints::updateOnboarding(body), token);
        outcome = Outcome::delivered;
    } catch (const Cancelled &) {
        // reset() already cleared the flight; the answer is the last user's.
        throw;
    } catch (const APIError &e) {
        if (e.kind() == APIError::Kind::Unauthorized)
            outcome = Outcome::unauthorized;
        else if (e.kind() == APIError::Kind::Server && e.status() == 400)
            outcome = Outcome::refused;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // A reset() may have come during the wait; stopping here keeps an old result from touching the
    // next user's state.
    token.throwIfCancelled();
    self->m_inFlight = false;
    switch (outcome) {
    case Outcome::delivered:
        self->m_retries = 0;
        self->forget(body);
        break;
    case Outcome::refused:
        // The service will never take these values; drop them, keep the rest.
        self->forget(body);
        break;
    case Outcome::unauthorized: self->unsent = OnboardingBody{}; break;
    case Outcome::failed: self->scheduleRetry(); break;
    }
    // The state is settled by now, so a listener sees inFlight() false and, after a failure,
    // whether a retry is pending.
    emit self->sendFinished();
    if (outcome == Outcome::delivered || outcome == Outcome::refused)
        self->flush();
}

void OnboardingSync::forget(const OnboardingBody &sent)
{
    // Only a value equal to the one sent is cleared. If "a" was sent and the user picked "b"
    // meanwhile, "b" stays and the flush() after the send delivers it.
    if (unsent.role == sent.role)
        unsent.role.reset();
    if (unsent.source == sent.source)
        unsent.source.reset();
    if (sent.completed == true)
        unsent.completed.reset();
}

void OnboardingSync::scheduleRetry()
{
    // Only a delivery or reset() sets the count back to 0, so once it is 5 a further failed
    // flush() schedules nothing.
    if (m_retries >= 5)
        return;
    ++m_retries;
    const auto delay = backoff(m_retries);
    QPointer<OnboardingSync> self(this);
    Platform::Clock *clock = m_clock;
    m_retry = start([self, clock, delay](CancelToken token) -> QCoro::Task<> {
        co_await clock->sleep(delay, token);
        if (self && !token.isCancelled())
            self->flush();
    });
}

void OnboardingSync::reset()
{
    setRole(std::nullopt);
    setSource(std::nullopt);
    unsent = OnboardingBody{};
    m_retries = 0;
    m_retry = TaskHandle();
    m_work = TaskHandle(CancelSource{});
    // The cancelled send throws before it can clear the flag, so without this line flush() would
    // stay blocked.
    m_inFlight = false;
}

} // namespace Velto

#include "moc_OnboardingSync.cpp"
