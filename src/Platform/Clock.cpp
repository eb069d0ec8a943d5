#include "Platform/Clock.h"

#include "Core/Async/Tasks.h"

#include <time.h>

namespace Velto::Platform {

namespace {
qint64 readMs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}
} // namespace

qint64 SystemClock::uptimeMs() const
{
    return readMs(CLOCK_MONOTONIC);
}
qint64 SystemClock::continuousMs() const
{
    return readMs(CLOCK_BOOTTIME);
}
QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration, CancelToken token)
{
    // Timers stop while the machine sleeps; wait again for what is left of
    // the continuous time after a wake-up.
    const qint64 deadline = continuousMs() + duration.count();
    for (qint64 left = duration.count(); left > 0; left = deadline - continuousMs())
        co_await sleepFor(std::chrono::milliseconds(left), token);
}

} // namespace Velto::Platform
