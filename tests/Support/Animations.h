#pragma once

// Waiting for a Qt Quick window to come to rest, instead of sleeping for as
// long as its transitions might take: on two busy cores they take longer.

#include "Support/Frames.h"
#include "Support/RunTask.h"

#include <QtCore/QSet>
#include <QtQml/private/qabstractanimationjob_p.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <chrono>

namespace Velto::Testing {

namespace detail {
/// Counts the animation jobs of `object`'s tree that run for ever (a live
/// dot's pulse, a spinner, a frame-by-frame drawing): they never end, so
/// waiting leaves them be.
inline void countEndless(QObject *object, QSet<QObject *> &seen, int &count)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    const bool going = object->property("running").toBool() && !object->property("paused").toBool();
    if (object->inherits("QQuickFrameAnimation")) {
        count += going ? 1 : 0;
        return;
    }
    if (object->inherits("QQuickAbstractAnimation")) {
        // A group drives its own children: only the group counts. An
        // animator runs two jobs on this thread (offscreen windows render
        // here): its proxy and itself.
        if (going && object->property("loops").toInt() < 0)
            count += object->inherits("QQuickAnimator") ? 2 : 1;
        return;
    }
    for (QObject *child : object->children())
        countEndless(child, seen, count);
    if (auto *item = qobject_cast<QQuickItem *>(object))
        for (QQuickItem *child : item->childItems())
            countEndless(child, seen, count);
}
} // namespace detail

/// Waits until every animation that ends has ended (transitions, Behaviors,
/// appear effects), then for a fresh frame. Animations that loop for ever
/// may keep running.
inline bool waitForAnimations(QQuickWindow *window, std::chrono::milliseconds limit = patience)
{
    const auto settled = [window] {
        QQmlAnimationTimer *timer = QQmlAnimationTimer::instance(false);
        if (!timer)
            return true;
        if (timer->hasStartAnimationPending())
            return false;
        QSet<QObject *> seen;
        int endless = 0;
        detail::countEndless(window, seen, endless);
        detail::countEndless(window->contentItem(), seen, endless);
        return timer->runningAnimationCount() <= endless;
    };
    // A window can look at rest for a moment between one animation and the
    // next it starts (a notice's appearing after its layout settles): at
    // rest means still at rest once a fresh frame is drawn.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + limit;
    const auto left = [end] {
        return std::max(std::chrono::milliseconds(1),
                        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
    };
    while (Clock::now() < end) {
        if (waitUntil(settled, left()) && nextFrame(window, left()) && settled())
            return true;
    }
    return false;
}

} // namespace Velto::Testing
