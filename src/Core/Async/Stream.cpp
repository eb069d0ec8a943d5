#include "Core/Async/Stream.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace Velto::detail {

void postTo(QObject *context, std::function<void()> fn)
{
    if (!context)
        context = QCoreApplication::instance();
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

QObject *threadContext()
{
    // One per reading thread; it dies with the thread.
    thread_local std::unique_ptr<QObject> context(new QObject);
    return context.get();
}

} // namespace Velto::detail
