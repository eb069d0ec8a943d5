/*
 * Hands queued items to an asynchronous sink one after another, through a single pump coroutine
 * started when there is work and ended when the queue runs dry. Senders and pump meet only in the
 * locked fields: the pumping flag decides who starts a pump, and the sending flag covers the item
 * that has left the queue but is not yet delivered.
 */
#include "Features/Dictation/Cloud/CloudSendQueue.h"

#include "Core/Async/Tasks.h"
#include "Platform/Clock.h"

#include <QtCore/QMetaObject>

namespace Velto::Cloud {

std::shared_ptr<CloudSendQueue> CloudSendQueue::create(Sink sink, QObject *home)
{
    // The constructor is private, out of reach of make_shared, and send() needs a shared owner for
    // shared_from_this().
    return std::shared_ptr<CloudSendQueue>(new CloudSendQueue(std::move(sink), home));
}

CloudSendQueue::CloudSendQueue(Sink sink, QObject *home) : m_sink(std::move(sink)), m_home(home) {}

void CloudSendQueue::send(QList<Item> items)
{
    if (items.isEmpty())
        return;
    {
        std::lock_guard lock(m_lock);
        if (m_stopped)
            return;
        for (Item &item : items)
            m_queue.push_back(std::move(item));
        if (m_pumping)
            return;
        // Claimed under the lock before the pump is posted, so a second sender meanwhile only adds
        // its items.
        m_pumping = true;
    }
    // The pump starts from the home thread's loop, never inside a sender's
    // call, and holds the queue for as long as it runs. A home that is gone
    // can't deliver anything: the queue stops.
    auto self = shared_from_this();
    QObject *home = m_home.data();
    if (!home) {
        // stop() takes the same non-recursive mutex, so it has to return before the lock below is
        // taken.
        stop();
        std::lock_guard lock(m_lock);
        m_pumping = false;
        return;
    }
    const bool posted = QMetaObject::invokeMethod(
        home, [self] { spawn(pump(self)); }, Qt::QueuedConnection);
    if (!posted) {
        std::lock_guard lock(m_lock);
        m_pumping = false;
        m_stopped = true;
        m_queue.clear();
    }
}

QCoro::Task<> CloudSendQueue::pump(std::shared_ptr<CloudSendQueue> self)
{
    for (;;) {
        Item item;
        {
            std::lock_guard lock(self->m_lock);
            // The emptiness test and the flag's reset share one lock, so a send() right after sees
            // no pump and starts one; no item is stranded.
            if (self->m_stopped || self->m_queue.empty()) {
                self->m_pumping = false;
                co_return;
            }
            item = std::move(self->m_queue.front());
            self->m_queue.pop_front();
            // Set under the same lock as the pop, otherwise drained() could see an empty queue
            // while an item is still on its way.
            self->m_sending = true;
        }
        bool ok = false;
        try {
            ok = co_await self->m_sink(std::move(item));
        } catch (...) {
            ok = false;
        }
        std::lock_guard lock(self->m_lock);
        self->m_sending = false;
        ++self->m_sent;
        if (!ok) {
            self->m_stopped = true;
            self->m_queue.clear();
            self->m_pumping = false;
            co_return;
        }
    }
}

QCoro::Task<bool> CloudSendQueue::drained(std::chrono::milliseconds within, std::chrono::milliseconds tick,
                                          Platform::Clock &clock)
{
    auto self = shared_from_this();
    auto idle = [self] {
        std::lock_guard lock(self->m_lock);
        return self->idleLocked();
    };
    if (within.count() <= 0)
        co_return idle();
    const qint64 deadline = clock.uptimeMs() + within.count();
    for (;;) {
        if (idle())
            co_return true;
        // One last look, since the queue may have emptied after the check above. A stopped queue
        // counts as idle too, once the delivery under way has returned.
        if (clock.uptimeMs() >= deadline)
            co_return idle();
        try {
            co_await clock.sleep(tick);
        } catch (const Cancelled &) {
        }
    }
}

void CloudSendQueue::stop()
{
    std::lock_guard lock(m_lock);
    // A delivery under way is not interrupted; the pump sees the flag when it comes back for the
    // next item.
    m_stopped = true;
    m_queue.clear();
}

bool CloudSendQueue::isStopped() const
{
    std::lock_guard lock(m_lock);
    return m_stopped;
}

int CloudSendQueue::sent() const
{
    std::lock_guard lock(m_lock);
    return m_sent;
}

} // namespace Velto::Cloud
