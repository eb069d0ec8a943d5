/*
 * Holds the geometry shared by all screen sources: finding the screen under a point, and flipping
 * rectangles between y-up points and window coordinates.
 */
#include "Platform/Screen/Screens.h"

namespace Velto::Platform {

bool ScreenSource::contains(const QRectF &frame, QPointF p)
{
    // In y-up points top() is the lower edge. For a 1920 by 1080 frame at 0,0, y 1080 is inside
    // while y 0 and x 1920 are outside, so a border shared by two screens belongs to just one.
    return p.x() >= frame.left() && p.x() < frame.left() + frame.width() && p.y() > frame.top()
           && p.y() <= frame.top() + frame.height();
}

std::optional<ScreenInfo> ScreenSource::screenAt(const QList<ScreenInfo> &screens, QPointF p,
                                                 std::optional<ScreenInfo> fallback)
{
    for (const ScreenInfo &s : screens) {
        if (contains(s.frame, p))
            return s;
    }
    return fallback;
}

QRect ScreenSource::windowRect(const QRectF &points) const
{
    const auto list = screens();
    const qreal bottom = list.isEmpty() ? 0 : list.first().frame.top() + list.first().frame.height();
    return QRectF(points.x(), bottom - (points.y() + points.height()), points.width(), points.height()).toRect();
}

QRectF ScreenSource::pointsRect(const QRect &window) const
{
    // windowRect flips about one line; an empty rectangle at 0 finds it.
    const qreal flip = windowRect(QRectF()).y();
    // Goes through the virtual windowRect(), so an override with another flip line is undone
    // correctly. With the line at 1080, y 100 and height 200 give 780.
    return QRectF(window.x(), flip - window.y() - window.height(), window.width(), window.height());
}

} // namespace Velto::Platform
