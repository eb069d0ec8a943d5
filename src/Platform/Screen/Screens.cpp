#include "Platform/Screen/Screens.h"

namespace Velto::Platform {

bool ScreenSource::contains(const QRectF &frame, QPointF p)
{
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

} // namespace Velto::Platform
