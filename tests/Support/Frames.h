#pragma once

// Waiting for a Qt Quick window to draw, instead of sleeping for a frame's
// worth of time: on two busy cores frames come late.

#include "Support/RunTask.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>

#include <chrono>

namespace Velto::Testing {

/// Renders a frame of `window` and waits until it is on screen: layouts
/// (polish) are done and a grab shows the current state.
inline bool nextFrame(QQuickWindow *window, std::chrono::milliseconds limit = patience)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(int(limit.count()));
}

} // namespace Velto::Testing
