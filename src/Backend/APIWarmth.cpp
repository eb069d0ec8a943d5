#include "Backend/APIWarmth.h"

#include <QtCore/QMutex>

#include <time.h>

namespace Velto::APIWarmth {

namespace {
QMutex mutex;
std::optional<qint64> last;
} // namespace

std::optional<qint64> lastMs()
{
    QMutexLocker lock(&mutex);
    return last;
}

void stamp()
{
    // Uptime without sleep, as the warm-up compares it.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const qint64 now = qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    QMutexLocker lock(&mutex);
    last = now;
}

} // namespace Velto::APIWarmth
