/*
 * Lets an owner cancel work through a flag and a set of hooks that all copies of a token share. A
 * mutex guards both, and cancel() takes effect once; later calls return early.
 */
#include "Core/Async/Cancellation.h"

#include <QtCore/QMutex>

#include <map>

namespace Velto {

struct CancelToken::State {
    QMutex mutex;
    bool cancelled = false;
    int nextId = 1;
    std::map<int, std::function<void()>> hooks;
};

CancelToken::CancelToken() : d(std::make_shared<State>()) {}

bool CancelToken::isCancelled() const
{
    QMutexLocker lock(&d->mutex);
    return d->cancelled;
}

void CancelToken::throwIfCancelled() const
{
    if (isCancelled())
        throw Cancelled{};
}

int CancelToken::onCancel(std::function<void()> hook) const
{
    {
        QMutexLocker lock(&d->mutex);
        if (!d->cancelled) {
            // Ids start at 1, so the 0 returned for a hook run at once matches nothing in
            // removeHook().
            const int id = d->nextId++;
            d->hooks.emplace(id, std::move(hook));
            return id;
        }
    }
    hook();
    return 0;
}

void CancelToken::removeHook(int id) const
{
    QMutexLocker lock(&d->mutex);
    d->hooks.erase(id);
}

void CancelSource::cancel()
{
    std::map<int, std::function<void()>> hooks;
    {
        QMutexLocker lock(&m_token.d->mutex);
        if (m_token.d->cancelled)
            return;
        m_token.d->cancelled = true;
        // Flag and hooks change under one lock, so a hook registered concurrently is either taken
        // here or run by onCancel() itself.
        hooks.swap(m_token.d->hooks);
    }
    // Hooks run outside the lock: an abort may resume a coroutine that
    // registers or removes hooks of its own.
    for (auto &[id, hook] : hooks)
        hook();
}

} // namespace Velto
