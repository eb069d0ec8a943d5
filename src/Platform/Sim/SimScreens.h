#pragma once

#include "Platform/Screen/ScreenGrabber.h"
#include "Platform/Screen/Screens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Sim/FakeClock.h"

#include "Core/Async/Tasks.h"

#include <QtCore/QList>

#include <vector>

namespace Velto::Platform::Sim {

/// Fixed screens and a pointer that follows a script on the fake clock.
class SimScreenSource final : public ScreenSource {
public:
    /// One point of the pointer's path: where it is from `tMs` (uptime) on.
    struct PathPoint {
        qint64 tMs;
        QPointF at;
    };

    explicit SimScreenSource(const FakeClock &clock) : m_clock(clock) {}

    QList<ScreenInfo> list;    ///< the primary first
    std::optional<int> mainId; ///< mainScreen(); the first screen when unset
    bool tracking = true;
    bool compositing = true;
    QList<std::pair<QWindow *, int>> prepared; ///< every prepareOverlay call

    /// Moves the pointer now.
    void setPointer(QPointF p);
    /// Replaces the script: the pointer sits at each point from its time
    /// until the next one's (no interpolation).
    void setPath(std::vector<PathPoint> path);

    QList<ScreenInfo> screens() const override { return list; }
    std::optional<ScreenInfo> mainScreen() const override;
    bool pointerTracking() const override { return tracking; }
    QPointF pointer() const override;
    bool overlaysSupported(int) const override { return compositing; }
    void prepareOverlay(QWindow &window, int screenId) override;

private:
    const FakeClock &m_clock;
    std::vector<PathPoint> m_path;
    QPointF m_pointer;
};

/// A ticker that fires as the fake clock advances, at the interval's times.
class SimTicker final : public Ticker {
public:
    explicit SimTicker(FakeClock &clock) : m_clock(clock) {}
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void stop() override;
    bool running() const override { return m_task.isSet(); }
    int starts = 0;

private:
    FakeClock &m_clock;
    TaskHandle m_task;
};

/// A grab that gives a synthetic image (a colour ramp, so crops can be told
/// apart) or fails a number of times first.
class SimScreenGrabber final : public ScreenGrabber {
public:
    struct Call {
        int screenId;
        QRect crop;
        QSize pixels;
    };
    bool allowed = true;
    int requests = 0;
    int failures = 0;                                          ///< grabs still to fail
    QString failure = QStringLiteral("the display is asleep"); ///< their reason; empty fails silently
    bool empty = false;                                        ///< give an empty image without a reason
    QList<Call> calls;

    bool preflight() const override { return allowed; }
    void request() override { ++requests; }
    QCoro::Task<GrabResult> grab(int screenId, QRect crop, QSize pixels) override;

    /// The synthetic screen's colour at a device pixel of the screen.
    static QRgb colourAt(int x, int y);
};

} // namespace Velto::Platform::Sim
