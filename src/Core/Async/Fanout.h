#pragma once

#include "Core/Async/Stream.h"

#include <QtCore/QList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Velto {

/// Hands each value a producer yields to every current subscriber, each
/// reading its own bounded stream at its own pace. Producers may be on any
/// thread. The lock guards only the subscriber list and the open flag and is
/// never held while a value is handed over (except priming a new stream), so
/// a caller may hold a lock of its own around any call: the caller's first,
/// the fan-out's second.
template <typename T>
class Fanout {
public:
    explicit Fanout(bool open) : m_core(std::make_shared<Core>()) { m_core->open = open; }
    Fanout(const Fanout &) = delete;
    Fanout &operator=(const Fanout &) = delete;

    /// A new subscriber keeping the newest `newest` unread values, whose
    /// stream first holds `priming`. The open flag is not consulted.
    Stream<T> subscribe(int newest, const QList<T> &priming = {})
    {
        auto sink = std::make_shared<StreamState<T>>(newest);
        std::lock_guard lock(m_core->lock);
        const quint64 key = ++m_core->nextKey;
        // Ending the stream for any reason forgets it, if the fan-out still
        // exists. Installed first, so it also covers a finish that comes
        // before the stream reaches its reader.
        sink->setOnTermination([weak = std::weak_ptr<Core>(m_core), key] {
            if (auto core = weak.lock()) {
                std::lock_guard l(core->lock);
                core->sinks.erase(key);
            }
        });
        for (const T &v : priming)
            sink->yield(v);
        m_core->sinks.emplace(key, sink);
        return Stream<T>(sink);
    }

    /// Hands `value` to every subscriber if open; a full or ended stream is
    /// skipped silently.
    void yield(const T &value)
    {
        std::vector<std::shared_ptr<StreamState<T>>> targets;
        {
            std::lock_guard lock(m_core->lock);
            if (!m_core->open)
                return;
            targets.reserve(m_core->sinks.size());
            for (const auto &[key, sink] : m_core->sinks)
                targets.push_back(sink);
        }
        for (const auto &sink : targets)
            sink->yield(value);
    }

    /// Ends every subscriber's stream and forgets them; `open` stays.
    void finishAll()
    {
        std::map<quint64, std::shared_ptr<StreamState<T>>> ending;
        {
            std::lock_guard lock(m_core->lock);
            ending.swap(m_core->sinks);
        }
        for (const auto &[key, sink] : ending)
            sink->finish();
    }

    bool isOpen() const
    {
        std::lock_guard lock(m_core->lock);
        return m_core->open;
    }
    void setOpen(bool open)
    {
        std::lock_guard lock(m_core->lock);
        m_core->open = open;
    }
    int subscriberCount() const
    {
        std::lock_guard lock(m_core->lock);
        return int(m_core->sinks.size());
    }

private:
    struct Core {
        std::mutex lock;
        std::map<quint64, std::shared_ptr<StreamState<T>>> sinks;
        bool open = false;
        quint64 nextKey = 0;
    };
    std::shared_ptr<Core> m_core;
};

} // namespace Velto
