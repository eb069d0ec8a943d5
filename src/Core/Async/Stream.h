#pragma once

#include "Core/Async/Cancellation.h"

#include <QtCore/QObject>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Velto {

namespace detail {
/// Runs `fn` on the thread that owns `context` (queued).
void postTo(QObject *context, std::function<void()> fn);
/// An object living on the calling thread, to post wake-ups to.
QObject *threadContext();
} // namespace detail

/// The shared state of one stream: a bounded queue that keeps the newest
/// `limit` unread values, an end flag and a handler run once when the stream
/// ends for any reason (finished by its writer, cancelled or dropped by its
/// reader). Writers may be on any thread; a reader that awaits is woken
/// through its own thread's event loop.
template <typename T>
class StreamState : public std::enable_shared_from_this<StreamState<T>> {
public:
    explicit StreamState(int limit) : m_limit(limit < 1 ? 1 : limit) {}

    /// Queues a value, dropping the oldest unread one when full. Ignored once
    /// the stream ended. Never runs program code under the stream's lock.
    void yield(T value)
    {
        std::unique_lock lock(m_lock);
        if (m_finished)
            return;
        if (int(m_items.size()) >= m_limit)
            m_items.pop_front();
        m_items.push_back(std::move(value));
        wakeLocked(lock);
    }

    /// Ends the stream; the reader still gets what is queued.
    void finish()
    {
        {
            std::unique_lock lock(m_lock);
            if (m_finished)
                return;
            m_finished = true;
            wakeLocked(lock);
        }
        terminate();
    }

    /// The reader gives up: queued values are dropped.
    void cancel()
    {
        {
            std::lock_guard lock(m_lock);
            m_finished = true;
            m_items.clear();
            m_waiter = nullptr;
        }
        terminate();
    }

    /// Installs the end handler; runs it at once when the stream already ended.
    void setOnTermination(std::function<void()> handler)
    {
        std::unique_lock lock(m_lock);
        if (m_terminated) {
            lock.unlock();
            handler();
            return;
        }
        m_onTermination = std::move(handler);
    }

    // Reader side.
    bool readyLocked() const { return !m_items.empty() || m_finished; }
    bool ready() const
    {
        std::lock_guard lock(m_lock);
        return readyLocked();
    }
    std::optional<T> take()
    {
        std::lock_guard lock(m_lock);
        if (m_items.empty())
            return std::nullopt;
        T v = std::move(m_items.front());
        m_items.pop_front();
        return v;
    }
    bool isFinished() const
    {
        std::lock_guard lock(m_lock);
        return m_finished && m_items.empty();
    }
    int pending() const
    {
        std::lock_guard lock(m_lock);
        return int(m_items.size());
    }
    bool park(std::coroutine_handle<> h)
    {
        std::lock_guard lock(m_lock);
        if (readyLocked())
            return false;
        m_waiter = h;
        m_context = detail::threadContext();
        return true;
    }
    void unpark()
    {
        std::lock_guard lock(m_lock);
        m_waiter = nullptr;
    }
    /// Resumes a parked reader from its own thread (posted).
    static void wake(const std::shared_ptr<StreamState> &self)
    {
        std::unique_lock lock(self->m_lock);
        self->wakeLocked(lock);
    }

private:
    void wakeLocked(std::unique_lock<std::mutex> &lock)
    {
        if (!m_waiter || m_wakePosted)
            return;
        m_wakePosted = true;
        QObject *context = m_context;
        lock.unlock();
        // The waiter is taken on the reader's thread, so a reader that went
        // away in the meantime is never resumed.
        detail::postTo(context, [weak = this->weak_from_this()] {
            auto self = weak.lock();
            if (!self)
                return;
            std::coroutine_handle<> h;
            {
                std::lock_guard l(self->m_lock);
                self->m_wakePosted = false;
                h = self->m_waiter;
                self->m_waiter = nullptr;
            }
            if (h)
                h.resume();
        });
        lock.lock();
    }
    void terminate()
    {
        std::function<void()> handler;
        {
            std::lock_guard lock(m_lock);
            if (m_terminated)
                return;
            m_terminated = true;
            handler = std::move(m_onTermination);
        }
        if (handler)
            handler();
    }

    mutable std::mutex m_lock;
    std::deque<T> m_items;
    int m_limit;
    bool m_finished = false;
    bool m_terminated = false;
    bool m_wakePosted = false;
    std::coroutine_handle<> m_waiter;
    QObject *m_context = nullptr;
    std::function<void()> m_onTermination;
};

/// The reading end of a stream. Move-only; destroying it cancels the stream.
/// `co_await stream.next()` gives the next value, or none once the stream
/// ended and is empty.
template <typename T>
class Stream {
public:
    Stream() = default;
    explicit Stream(std::shared_ptr<StreamState<T>> state) : m_state(std::move(state)) {}
    Stream(Stream &&) noexcept = default;
    Stream &operator=(Stream &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Stream() { cancel(); }

    /// Ends the stream from the reading side.
    void cancel()
    {
        if (auto s = std::exchange(m_state, nullptr))
            s->cancel();
    }

    /// A value already queued, without waiting.
    std::optional<T> tryNext() { return m_state ? m_state->take() : std::nullopt; }
    /// The stream ended and nothing is left to read.
    bool isFinished() const { return !m_state || m_state->isFinished(); }
    int pending() const { return m_state ? m_state->pending() : 0; }

    struct NextAwaiter {
        std::shared_ptr<StreamState<T>> state;
        CancelToken token;
        int hook = -1;

        bool await_ready() const { return !state || token.isCancelled() || state->ready(); }
        bool await_suspend(std::coroutine_handle<> h)
        {
            if (!state->park(h))
                return false;
            std::weak_ptr<StreamState<T>> weak = state;
            hook = token.onCancel([weak] {
                if (auto s = weak.lock())
                    StreamState<T>::wake(s);
            });
            return true;
        }
        std::optional<T> await_resume()
        {
            if (hook >= 0)
                token.removeHook(hook);
            if (state)
                state->unpark();
            token.throwIfCancelled();
            return state ? state->take() : std::nullopt;
        }
    };

    /// Waits for the next value; throws Cancelled when `token` is cancelled.
    NextAwaiter next(CancelToken token = {}) { return NextAwaiter{m_state, token}; }

private:
    std::shared_ptr<StreamState<T>> m_state;
};

} // namespace Velto
