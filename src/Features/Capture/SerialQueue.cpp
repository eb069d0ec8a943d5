/*
 * Runs queued functions one at a time on a dedicated thread. The thread shares ownership of State
 * with the queue object, so it can end properly even when an item destroys the queue. One lock
 * guards the work list, the stop flag and the thread's id.
 */
#include "Features/Capture/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace Velto {

struct SerialQueue::State {
    std::mutex lock;
    std::condition_variable cv;
    std::deque<std::function<void()>> work;
    bool stopping = false;
    std::thread thread;
    std::thread::id id;
};

SerialQueue::SerialQueue(const QByteArray &label) : m_state(std::make_shared<State>())
{
    // Held until the id is stored: the new thread needs this lock before its first item, so
    // isCurrent is right from the start.
    std::lock_guard g(m_state->lock);
    m_state->thread = std::thread([state = m_state, name = label.left(15)] {
        pthread_setname_np(pthread_self(), name.constData());
        std::unique_lock g(state->lock);
        for (;;) {
            state->cv.wait(g, [&] { return state->stopping || !state->work.empty(); });
            if (state->stopping)
                return;
            auto item = std::move(state->work.front());
            state->work.pop_front();
            // Items run unlocked because they may call async or isCurrent, or destroy the queue,
            // and each of these takes the lock.
            g.unlock();
            item();
            item = nullptr; // whatever it held goes here, off the lock
            g.lock();
        }
    });
    m_state->id = m_state->thread.get_id();
}

SerialQueue::~SerialQueue()
{
    std::thread thread;
    {
        std::lock_guard g(m_state->lock);
        m_state->stopping = true;
        m_state->work.clear();
        // Moved out so that State holds no joinable thread when it is destroyed, which would
        // terminate the program.
        thread = std::move(m_state->thread);
    }
    m_state->cv.notify_all();
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // the item running now is this queue's last
    else if (thread.joinable())
        thread.join();
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard g(m_state->lock);
        if (m_state->stopping)
            return;
        m_state->work.push_back(std::move(work));
    }
    m_state->cv.notify_one();
}

void SerialQueue::sync(const std::function<void()> &work)
{
    if (isCurrent()) {
        work();
        return;
    }
    struct Done {
        std::mutex lock;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared so that the mutex outlives the worker's unlock even if the waiting caller has already
    // returned.
    auto done = std::make_shared<Done>();
    async([&work, done] {
        work();
        std::lock_guard g(done->lock);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock g(done->lock);
    done->cv.wait(g, [&] { return done->done; });
}

bool SerialQueue::isCurrent() const
{
    std::lock_guard g(m_state->lock);
    return m_state->id == std::this_thread::get_id();
}

} // namespace Velto
