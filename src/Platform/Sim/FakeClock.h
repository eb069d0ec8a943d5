#pragma once

#include "Platform/Clock.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <coroutine>
#include <map>

namespace Velto::Platform::Sim {

/// A clock that moves only when the test says so. Sleeps end when advance()
/// passes their deadline, in deadline order (ties in the order they began).
class FakeClock final : public QObject, public Clock {
    Q_OBJECT
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC),
                       QObject *parent = nullptr);

    qint64 uptimeMs() const override { return m_uptime; }
    qint64 continuousMs() const override { return m_uptime + m_slept; }
    QDateTime now() const override { return m_start.addMSecs(m_uptime + m_slept); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token = {}) override;

    /// Moves every clock forward, waking each sleeper whose time has come.
    void advance(std::chrono::milliseconds by);
    /// The machine slept: continuous and wall time move, uptime does not.
    void systemSleep(std::chrono::milliseconds by);
    /// How many sleeps are waiting.
    int pendingSleeps() const { return int(m_sleepers.size()); }

private:
    struct SleepAwaiter;
    void wake(qint64 upTo);

    QDateTime m_start;
    qint64 m_uptime = 1'000'000;
    qint64 m_slept = 0;
    quint64 m_sequence = 0;
    std::map<std::pair<qint64, quint64>, std::coroutine_handle<>> m_sleepers;
};

} // namespace Velto::Platform::Sim
