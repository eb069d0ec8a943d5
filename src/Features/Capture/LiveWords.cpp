#include "Features/Capture/LiveWords.h"

#include <QtCore/QPointer>

namespace Velto {

QCoro::Task<> LiveWords::start(Stream<QByteArray> feed, std::function<qint64()> clock)
{
    if (startGate) {
        QPointer<LiveWords> self(this);
        auto gate = startGate;
        co_await gate();
        if (!self)
            co_return;
    }
    if (m_running)
        co_return;
    m_running = true;
    m_feed = std::move(feed);
    m_clock = std::move(clock);
}

QCoro::Task<> LiveWords::stop()
{
    m_running = false;
    m_feed.cancel();
    m_clock = nullptr;
    co_return;
}

} // namespace Velto
