#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace Velto::Platform {

/// Runs blocking jobs one at a time, in the order they were submitted, on a
/// thread of its own. Awaiting the returned future (QCoro) resumes the
/// caller on its own thread. Destroying the executor waits for the jobs
/// already submitted, so no queued line is lost.
class SerialExecutor {
public:
    SerialExecutor()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
    }
    ~SerialExecutor() { m_pool.waitForDone(); }
    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;

    /// Not a coroutine: the job is queued before this returns.
    template <typename F>
    QFuture<std::invoke_result_t<F>> submit(F job)
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        m_pool.start([promise, job = std::move(job)]() mutable {
            if constexpr (std::is_void_v<R>)
                job();
            else
                promise->addResult(job());
            promise->finish();
        });
        return future;
    }

    /// Blocks until every job submitted so far has run (tests, shut-down).
    void drain() { m_pool.waitForDone(); }

private:
    QThreadPool m_pool;
};

namespace detail {
// The coroutine's only parameter is a plain pointer: GCC 12 may destroy a
// class-type parameter of a coroutine twice.
template <typename T>
QCoro::Task<T> awaitOwned(QFuture<T> *future)
{
    std::unique_ptr<QFuture<T>> owned(future);
    if constexpr (std::is_void_v<T>)
        co_await *owned;
    else
        co_return co_await *owned;
}
} // namespace detail

/// A task that ends with `future`'s result. Not a coroutine itself, so the
/// functions that return it aren't either.
template <typename T>
QCoro::Task<T> awaited(QFuture<T> future)
{
    return detail::awaitOwned(new QFuture<T>(std::move(future)));
}

} // namespace Velto::Platform
