#pragma once

#include "Core/Async/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include <chrono>
#include <memory>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcTasks)

namespace Velto {

/// A running task that its owner may cancel. Move-only; destroying or
/// replacing a handle cancels its task, so a store that holds its handles as
/// members cancels its work when it dies.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(CancelSource source) : m_source(std::make_unique<CancelSource>(std::move(source))) {}
    TaskHandle(TaskHandle &&) noexcept = default;
    TaskHandle &operator=(TaskHandle &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_source = std::move(other.m_source);
        }
        return *this;
    }
    ~TaskHandle() { cancel(); }

    void cancel()
    {
        if (m_source)
            m_source->cancel();
    }
    /// True while a task was started and not cancelled (it may have ended).
    bool isSet() const { return m_source && !m_source->isCancelled(); }
    CancelToken token() const { return m_source ? m_source->token() : CancelToken{}; }

private:
    std::unique_ptr<CancelSource> m_source;
};

namespace detail {
void logTaskFailure(const char *what);

template <typename Body>
QCoro::Task<> runOwned(std::shared_ptr<Body> body, CancelToken token)
{
    // `body` (a lambda and its captures) lives in this frame until the task
    // ends, so a lambda coroutine never outlives its own captures.
    try {
        co_await (*body)(token);
    } catch (const Cancelled &) {
    } catch (const std::exception &e) {
        logTaskFailure(e.what());
    }
}

inline QCoro::Task<> runDetached(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const Cancelled &) {
    } catch (const std::exception &e) {
        logTaskFailure(e.what());
    }
}
} // namespace detail

/// Starts `body(CancelToken)` (a callable returning QCoro::Task<>) at once and
/// returns the handle that cancels it. The task stays alive until it ends,
/// whether or not the handle is kept. A body that touches its owner after a
/// co_await guards it with a QPointer.
template <typename Body>
[[nodiscard]] TaskHandle start(Body body)
{
    CancelSource source;
    auto token = source.token();
    detail::runOwned(std::make_shared<Body>(std::move(body)), token);
    return TaskHandle(std::move(source));
}

/// Fire and forget: the task runs to its end; a failure is logged, never lost
/// silently, and never crashes the process.
inline void spawn(QCoro::Task<> task)
{
    detail::runDetached(std::move(task));
}

namespace detail {
template <typename T>
QCoro::Task<> dropValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

/// Fire and forget a task whose value nobody reads (its outcome shows in
/// what it changes).
template <typename T>
void spawn(QCoro::Task<T> task)
{
    spawn(detail::dropValue(std::move(task)));
}

/// Waits `duration` on the main loop; throws Cancelled as soon as `token` is
/// cancelled.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancelToken token = {});

} // namespace Velto
