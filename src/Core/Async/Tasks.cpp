#include "Core/Async/Tasks.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>

Q_LOGGING_CATEGORY(lcTasks, "velto.tasks")

namespace Velto {

void detail::logTaskFailure(const char *what)
{
    qCWarning(lcTasks) << "task ended with an error:" << what;
}

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancelToken token)
{
    token.throwIfCancelled();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    {
        // Cancelling fires the timer at once; the check below turns that into Cancelled.
        CancelHookScope hook(token, [&timer] { QMetaObject::invokeMethod(&timer, [&timer] { timer.start(0); }); });
        timer.start(duration);
        co_await qCoro(timer).waitForTimeout();
    }
    token.throwIfCancelled();
}

} // namespace Velto
