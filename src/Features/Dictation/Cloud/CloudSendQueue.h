#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>

namespace Velto::Platform {
class Clock;
}

namespace Velto::Cloud {

/// Everything a speech stream writes to its socket, in order, one at a time:
/// never two sends outstanding, a failed send stops all further sending, and
/// the end of a turn can wait (bounded) until everything queued went out.
/// send() may be called from any thread; the pump runs on the thread of
/// `home` (the socket's thread), where the sink is awaited. The lock guards
/// the fields only and is never held across an await or the sink.
class CloudSendQueue : public std::enable_shared_from_this<CloudSendQueue> {
public:
    struct Audio {
        QByteArray bytes;
        bool operator==(const Audio &) const = default;
    };
    struct Control {
        QString text;
        bool operator==(const Control &) const = default;
    };
    using Item = std::variant<Audio, Control>;
    /// Delivers one item; false: it did not go out and nothing more should.
    using Sink = std::function<QCoro::Task<bool>(Item)>;

    static std::shared_ptr<CloudSendQueue> create(Sink sink, QObject *home);

    /// Queues `items` as one batch (no other sender's items fall between
    /// them) and starts the pump if none runs. Never waits; drops the items
    /// once the queue has stopped.
    void send(QList<Item> items);

    /// True once nothing is queued and nothing is in delivery; polls every
    /// `tick` up to `within` on `clock`. A wait that ends early does not end
    /// the poll: only the deadline does.
    QCoro::Task<bool> drained(std::chrono::milliseconds within, std::chrono::milliseconds tick, Platform::Clock &clock);

    /// Stops for good: the queue is emptied and later items are dropped.
    void stop();

    bool isStopped() const;
    /// Items handed to the sink so far, delivered or not.
    int sent() const;

private:
    CloudSendQueue(Sink sink, QObject *home);
    bool idleLocked() const { return m_queue.empty() && !m_sending; }
    static QCoro::Task<> pump(std::shared_ptr<CloudSendQueue> self);

    const Sink m_sink;
    const QPointer<QObject> m_home;
    mutable std::mutex m_lock;
    std::deque<Item> m_queue;
    bool m_sending = false;
    bool m_pumping = false;
    bool m_stopped = false;
    int m_sent = 0;
};

} // namespace Velto::Cloud
