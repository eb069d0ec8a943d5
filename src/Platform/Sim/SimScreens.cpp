/*
 * Simulates screens, a pointer, a ticker and a screen grabber. The scripted pointer and the ticker
 * both take their time from the fake clock. The grabber computes its picture from coordinates
 * alone, so the same request gives the same pixels.
 */
#include "Platform/Sim/SimScreens.h"

#include <QtGui/QColorSpace>
#include <QtGui/QWindow>

#include <algorithm>

namespace Velto::Platform::Sim {

void SimScreenSource::setPointer(QPointF p)
{
    // The script has to go, or its points already reached would override this position.
    m_path.clear();
    m_pointer = p;
}

void SimScreenSource::setPath(std::vector<PathPoint> path)
{
    m_path = std::move(path);
}

std::optional<ScreenInfo> SimScreenSource::mainScreen() const
{
    if (list.isEmpty())
        return std::nullopt;
    for (const ScreenInfo &s : list) {
        // An id that matches no screen falls through to the first one.
        if (mainId && s.id == *mainId)
            return s;
    }
    return list.first();
}

QPointF SimScreenSource::pointer() const
{
    const qint64 now = m_clock.uptimeMs();
    QPointF at = m_pointer;
    // Points must be in ascending time, as the scan ends at the first future one. With points at
    // 100 and 200, time 150 gives the first and time 50 gives m_pointer.
    for (const PathPoint &p : m_path) {
        if (p.tMs > now)
            break;
        at = p.at;
    }
    return at;
}

void SimScreenSource::prepareOverlay(QWindow &window, int screenId)
{
    prepared.append({&window, screenId});
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
                    | Qt::WindowDoesNotAcceptFocus);
}

void SimTicker::start(std::chrono::milliseconds interval, std::function<void()> tick)
{
    ++starts;
    FakeClock *clock = &m_clock;
    m_task = Velto::start([clock, interval, tick = std::move(tick)](CancelToken token) -> QCoro::Task<> {
        for (;;) {
            co_await clock->sleep(interval, token);
            tick();
        }
    });
}

void SimTicker::stop()
{
    m_task = TaskHandle();
}

QRgb SimScreenGrabber::colourAt(int x, int y)
{
    return qRgb(x % 256, y % 256, 128);
}

QCoro::Task<GrabResult> SimScreenGrabber::grab(int screenId, QRect crop, QSize pixels)
{
    calls.append({screenId, crop, pixels});
    // Each failure uses up one count: with failures at 2, the third grab gets past this.
    if (failures > 0) {
        --failures;
        co_return GrabResult{{}, failure};
    }
    if (empty)
        co_return GrabResult{};
    // Pixels per crop unit: a crop at x 10, 100 wide and drawn 200 pixels wide, has sx 2, so its
    // left column takes the colour of device column 20.
    const qreal sx = qreal(pixels.width()) / crop.width();
    const qreal sy = qreal(pixels.height()) / crop.height();
    QImage image(pixels, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            image.setPixel(x, y, colourAt(int(crop.x() * sx) + x, int(crop.y() * sy) + y));
    }
    image.setColorSpace(QColorSpace::SRgb);
    co_return GrabResult{image, {}};
}

} // namespace Velto::Platform::Sim
