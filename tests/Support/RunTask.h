#pragma once

// Runs a coroutine to its end under the event loop, with a time limit.

#include <QCoro/QCoroTask>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace Velto::Testing {

/// How long a test waits for something that is going to happen (a reply, a
/// page's first load, a frame) before it calls it lost. It guards against a
/// hang; it is not an estimate of speed: a window test's first page load
/// took 4.8 s on a busy core shared by four copies of the test, and CI
/// failed it now and then when the limit was 5 s.
/// A wait that expects nothing to happen passes a short limit of its own.
inline constexpr std::chrono::seconds patience{30};

/// The task did not end within its time limit.
struct TaskTimedOut : std::runtime_error {
    TaskTimedOut() : std::runtime_error("task did not finish in time") {}
};

namespace detail {
template <typename T>
struct RunState {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}
} // namespace detail

/// Runs `task` until it ends and returns its value or rethrows its error.
/// Throws TaskTimedOut when it runs longer than `limit`; the task is then
/// left running, holding only its own state.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = patience)
{
    auto state = std::make_shared<detail::RunState<T>>();
    detail::drive<T>(std::move(task), state);
    if (!state->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &state->loop, &QEventLoop::quit);
        timer.start(limit);
        state->loop.exec();
        if (!state->done)
            throw TaskTimedOut();
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

/// Spins the event loop until `condition` holds or `limit` passes; returns
/// whether it holds.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = patience)
{
    QEventLoop loop;
    QTimer poll;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (condition())
        return true;
    poll.start(5);
    deadline.start(limit);
    loop.exec();
    return condition();
}

} // namespace Velto::Testing
