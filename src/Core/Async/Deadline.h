#pragma once

// A request raced against a timer. Both run as child tasks with cancel
// tokens of their own; the first to end decides, the other is cancelled and
// awaited before the caller goes on, so nothing of the race outlives it.

#include "Core/Async/Cancellation.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Velto {

/// How a deadline waits: sleeps `duration` (continuous time), throwing
/// Cancelled when `token` is cancelled. Usually a Platform::Clock's sleep.
using DeadlineSleep = std::function<QCoro::Task<>(std::chrono::milliseconds duration, CancelToken token)>;

namespace detail {

template <typename T>
struct DeadlineRace {
    CancelSource operation;
    CancelSource timer;
    std::optional<T> value;
    std::exception_ptr error;
    bool decided = false;
    int running = 2;
    std::coroutine_handle<> waiter;

    void decide(std::optional<T> v, std::exception_ptr e, CancelSource &other)
    {
        if (!decided) {
            decided = true;
            value = std::move(v);
            error = std::move(e);
            other.cancel();
        }
    }
    void ended()
    {
        if (--running == 0 && waiter)
            std::exchange(waiter, {}).resume();
    }

    struct AllEnded {
        DeadlineRace *race;
        bool await_ready() const noexcept { return race->running == 0; }
        void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
        void await_resume() const noexcept {}
    };
};

template <typename T, typename Operation>
QCoro::Task<> runDeadlineOperation(std::shared_ptr<DeadlineRace<T>> race, Operation operation)
{
    try {
        T v = co_await operation(race->operation.token());
        race->decide(std::move(v), {}, race->timer);
    } catch (...) {
        race->decide(std::nullopt, std::current_exception(), race->timer);
    }
    race->ended();
}

template <typename T, typename Timeout>
QCoro::Task<> runDeadlineTimer(std::shared_ptr<DeadlineRace<T>> race, DeadlineSleep sleep,
                               std::chrono::milliseconds duration)
{
    try {
        co_await sleep(duration, race->timer.token());
        race->decide(std::nullopt, std::make_exception_ptr(Timeout{}), race->operation);
    } catch (...) {
        race->decide(std::nullopt, std::current_exception(), race->operation);
    }
    race->ended();
}

} // namespace detail

/// Runs `operation(token)` (returning QCoro::Task<T>) against a timer of
/// `duration` on `sleep`. Returns the operation's value, or throws its
/// failure, or throws `Timeout{}` when the timer ends first. Whichever ends
/// first decides; the other is cancelled through its token and awaited
/// before this returns. Cancelling `caller` cancels both; the caller then
/// sees the failure the first of them ends with (Cancelled, or what the
/// cancelled request reports).
template <typename Timeout, typename T, typename Operation>
QCoro::Task<T> withDeadline(DeadlineSleep sleep, std::chrono::milliseconds duration, Operation operation,
                            CancelToken caller = {})
{
    auto race = std::make_shared<detail::DeadlineRace<T>>();
    // Both children hear the caller's cancellation for as long as the race runs.
    std::weak_ptr<detail::DeadlineRace<T>> weak = race;
    CancelHookScope hook(caller, [weak] {
        if (auto r = weak.lock()) {
            r->operation.cancel();
            r->timer.cancel();
        }
    });
    detail::runDeadlineOperation<T>(race, std::move(operation));
    detail::runDeadlineTimer<T, Timeout>(race, std::move(sleep), duration);
    typename detail::DeadlineRace<T>::AllEnded allEnded{race.get()};
    co_await allEnded;
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}

/// The same with the duration in seconds.
template <typename Timeout, typename T, typename Operation>
QCoro::Task<T> withDeadline(DeadlineSleep sleep, double seconds, Operation operation, CancelToken caller = {})
{
    const auto duration = std::chrono::milliseconds(qint64(seconds * 1000.0));
    QCoro::Task<T> race = withDeadline<Timeout, T>(std::move(sleep), duration, std::move(operation), caller);
    co_return co_await std::move(race);
}

} // namespace Velto
