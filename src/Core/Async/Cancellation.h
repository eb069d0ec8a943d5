#pragma once

#include <QtCore/QPointer>

#include <exception>
#include <functional>
#include <memory>

namespace Velto {

/// Thrown inside a task when its owner cancelled it. Stores treat it as "no
/// answer": never as a failure to show.
struct Cancelled : std::exception {
    const char *what() const noexcept override { return "cancelled"; }
};

/// The task side of a cancellation: asks whether the owner cancelled, and lets
/// an awaitable register what to abort (a pending reply, a timer).
/// Copies share one state. A default-constructed token is never cancelled.
class CancelToken {
public:
    CancelToken();

    bool isCancelled() const;
    void throwIfCancelled() const;

    /// Runs `hook` once when the token is cancelled, at once if it already is.
    /// Returns an id for removeHook; hooks run on the thread that cancels.
    int onCancel(std::function<void()> hook) const;
    void removeHook(int id) const;

private:
    friend class CancelSource;
    struct State;
    std::shared_ptr<State> d;
};

/// The owner side: cancel() reaches every copy of token().
class CancelSource {
public:
    CancelSource() = default;
    CancelToken token() const { return m_token; }
    void cancel();
    bool isCancelled() const { return m_token.isCancelled(); }

private:
    CancelToken m_token;
};

/// Registers a cancel hook for the lifetime of a scope (one awaited operation).
class CancelHookScope {
public:
    CancelHookScope(const CancelToken &token, std::function<void()> hook)
        : m_token(token), m_id(token.onCancel(std::move(hook)))
    {
    }
    ~CancelHookScope() { m_token.removeHook(m_id); }
    CancelHookScope(const CancelHookScope &) = delete;
    CancelHookScope &operator=(const CancelHookScope &) = delete;

private:
    CancelToken m_token;
    int m_id;
};

} // namespace Velto
