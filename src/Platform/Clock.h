#pragma once

#include "Core/Async/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>

#include <chrono>

namespace Velto::Platform {

/// Time as the app reads it. Every wait the app makes goes through here, so
/// tests can run them on a fake clock.
class Clock {
public:
    virtual ~Clock() = default;
    /// Milliseconds since boot, not counting sleep (monotonic).
    virtual qint64 uptimeMs() const = 0;
    /// Milliseconds since boot, counting system sleep.
    virtual qint64 continuousMs() const = 0;
    /// Wall-clock time.
    virtual QDateTime now() const = 0;
    /// Waits `duration` of continuous time; throws Cancelled when `token` is.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token = {}) = 0;
};

/// The machine's clocks (CLOCK_MONOTONIC, CLOCK_BOOTTIME, the system time).
class SystemClock final : public Clock {
public:
    qint64 uptimeMs() const override;
    qint64 continuousMs() const override;
    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token = {}) override;
};

} // namespace Velto::Platform
