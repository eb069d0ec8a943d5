#pragma once

#include <QtCore/QTimer>

#include <chrono>
#include <functional>

namespace Velto::Platform {

/// A repeating tick on the main thread.
class Ticker {
public:
    virtual ~Ticker() = default;
    /// Calls `tick` every `interval` until stop(); a second start replaces the first.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

/// A precise Qt timer (the coarse kind may drift 5 % either way, which
/// would break a 16 ms sampling rate).
class QtTicker final : public Ticker {
public:
    QtTicker();
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void stop() override;
    bool running() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_tick;
};

} // namespace Velto::Platform
