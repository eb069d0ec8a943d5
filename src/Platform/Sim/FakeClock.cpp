#include "Platform/Sim/FakeClock.h"

#include <QtCore/QTimer>

namespace Velto::Platform::Sim {

struct FakeClock::SleepAwaiter {
    FakeClock *clock;
    std::pair<qint64, quint64> key;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { clock->m_sleepers.emplace(key, handle); }
    void await_resume() const noexcept {}
};

FakeClock::FakeClock(QDateTime start, QObject *parent) : QObject(parent), m_start(std::move(start)) {}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration, CancelToken token)
{
    token.throwIfCancelled();
    if (duration.count() <= 0)
        co_return;
    const auto key = std::make_pair(continuousMs() + duration.count(), m_sequence++);
    {
        // A cancelled sleeper is taken off the list and resumed from the event
        // loop, never inside the owner's cancel() call.
        QPointer<FakeClock> self(this);
        CancelHookScope hook(token, [self, key] {
            QTimer::singleShot(0, self, [self, key] {
                auto it = self->m_sleepers.find(key);
                if (it == self->m_sleepers.end())
                    return;
                auto handle = it->second;
                self->m_sleepers.erase(it);
                handle.resume();
            });
        });
        co_await SleepAwaiter{this, key};
    }
    token.throwIfCancelled();
}

void FakeClock::wake(qint64 upTo)
{
    while (!m_sleepers.empty() && m_sleepers.begin()->first.first <= upTo) {
        auto handle = m_sleepers.begin()->second;
        m_sleepers.erase(m_sleepers.begin());
        handle.resume();
    }
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    // Step from deadline to deadline, so a sleeper woken here that sleeps
    // again sees the time of its own wake-up.
    const qint64 target = continuousMs() + by.count();
    while (!m_sleepers.empty() && m_sleepers.begin()->first.first <= target) {
        const qint64 next = m_sleepers.begin()->first.first;
        m_uptime += next - continuousMs();
        wake(next);
    }
    m_uptime += target - continuousMs();
}

void FakeClock::systemSleep(std::chrono::milliseconds by)
{
    m_slept += by.count();
    wake(continuousMs());
}

} // namespace Velto::Platform::Sim

#include "moc_FakeClock.cpp"
