#pragma once

#include <QtCore/QByteArray>

#include <functional>
#include <memory>

namespace Velto {

/// A thread of its own that runs work one item at a time, in the order it
/// was queued. Dropping the queue drops the work not yet begun; dropping it
/// from one of its own items is allowed.
class SerialQueue {
public:
    /// `label` names the thread (the first 15 bytes show in tools).
    explicit SerialQueue(const QByteArray &label);
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;
    ~SerialQueue();

    void async(std::function<void()> work);
    /// Runs `work` after everything queued before it and returns once it
    /// ran. Called on the queue itself it runs at once.
    void sync(const std::function<void()> &work);
    bool isCurrent() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace Velto
