#pragma once

#include <coroutine>
#include <utility>

namespace Velto::Platform {

/// One coroutine waits until something it watches changes. wake() resumes
/// the waiter at once; a wake with nobody waiting is dropped, so the waiter
/// always checks its state again before it waits. Single-threaded.
///
/// (QCoro's signal awaiter resumes through queued calls, which a signal that
/// fires several times in a row turns into calls on a finished wait.)
class Wakeup {
public:
    void wake()
    {
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    auto wait()
    {
        struct Awaiter {
            Wakeup *self;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { self->m_waiter = handle; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    bool hasWaiter() const { return bool(m_waiter); }

private:
    std::coroutine_handle<> m_waiter;
};

} // namespace Velto::Platform
