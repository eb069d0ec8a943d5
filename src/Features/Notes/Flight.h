#pragma once

#include "Core/Async/Cancellation.h"

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace Velto {

/// One piece of work under way that later callers join instead of starting
/// it again: they wait until it lands and then see its result in the
/// store. finish() resumes the joiners in the order they came; a flight that
/// ended cancelled makes them throw Cancelled. Main thread only.
class Flight {
public:
    void finish(bool cancelled = false)
    {
        m_done = true;
        m_cancelled = cancelled;
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }
    bool done() const { return m_done; }

    auto join()
    {
        struct Awaiter {
            Flight *self;
            bool await_ready() const noexcept { return self->m_done; }
            void await_suspend(std::coroutine_handle<> handle) { self->m_waiters.push_back(handle); }
            void await_resume() const
            {
                if (self->m_cancelled)
                    throw Cancelled();
            }
        };
        return Awaiter{this};
    }

private:
    bool m_done = false;
    bool m_cancelled = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace Velto
