/*
 * Runs one callback from a Qt timer, so ticks need a running event loop; starting again swaps the
 * callback and restarts the interval.
 */
#include "Platform/Screen/Ticker.h"

namespace Velto::Platform {

QtTicker::QtTicker()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_tick)
            m_tick();
    });
}

void QtTicker::start(std::chrono::milliseconds interval, std::function<void()> tick)
{
    m_tick = std::move(tick);
    m_timer.start(interval);
}

void QtTicker::stop()
{
    m_timer.stop();
    m_tick = nullptr;
}

} // namespace Velto::Platform
