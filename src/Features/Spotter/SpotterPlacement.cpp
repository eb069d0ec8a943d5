/*
 * Stateless geometry for the panel: place() turns an anchor into a frame inside a visible area,
 * and screenFor() picks the screen for that anchor through a chain of fallbacks.
 */
#include "Features/Spotter/SpotterPlacement.h"

#include <algorithm>

namespace Velto::SpotterPlacement {

// With a visible frame of 1000 by 800 at the origin, no anchor and the pill, the anchor becomes
// (500, 790), x is 500 - 220 = 280 and the bottom edge is 790 - 52 = 738.
QRectF place(const QRectF &vf, std::optional<QPointF> anchor, bool expanded, qreal openHeight)
{
    // y up: a rectangle's y() is its bottom edge.
    const qreal minY = vf.y();
    const qreal maxY = vf.y() + vf.height();
    const QPointF a = anchor.value_or(QPointF(vf.center().x(), maxY - belowTop));
    const QSizeF size =
        expanded ? QSizeF(expandedSize.width(), std::clamp(openHeight, pill.height(), expandedSize.height())) : pill;
    qreal x = a.x() - size.width() / 2;
    x = std::max(x, vf.x() + margin);
    // Applied after the left limit so that it wins: in a frame 400 wide the pill gets x = 400 -
    // 440 - 8 = -48.
    x = std::min(x, vf.x() + vf.width() - size.width() - margin);
    qreal top = std::max(a.y(), minY + size.height() + margin);
    top = std::min(top, maxY);
    return QRectF(x, top - size.height(), size.width(), size.height());
}

std::optional<Platform::ScreenInfo> screenFor(const QList<Platform::ScreenInfo> &screens, std::optional<QPointF> anchor,
                                              std::optional<Platform::ScreenInfo> current,
                                              std::optional<Platform::ScreenInfo> main)
{
    if (anchor) {
        for (const Platform::ScreenInfo &s : screens) {
            // Closed on every edge, so an anchor on the top edge counts.
            const QRectF grown = s.frame.adjusted(-1, -1, 1, 1);
            // On a border shared by two screens both match, so list order decides.
            if (anchor->x() >= grown.left() && anchor->x() <= grown.right() && anchor->y() >= grown.top()
                && anchor->y() <= grown.bottom())
                return s;
        }
    }
    if (current)
        return current;
    if (main)
        return main;
    if (!screens.isEmpty())
        return screens.first();
    return std::nullopt;
}

} // namespace Velto::SpotterPlacement
