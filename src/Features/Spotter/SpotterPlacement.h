#pragma once

#include "Platform/Screen/Screens.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <optional>

namespace Velto::SpotterPlacement {

// Global points, y up: an anchor is the panel's top edge's centre.
inline constexpr QSizeF pill{440, 52};
inline constexpr QSizeF expandedSize{640, 540};
inline constexpr qreal margin = 8;
inline constexpr qreal belowTop = 10;
inline constexpr qreal moveStep = 80;
inline constexpr qreal scrollStep = 120;

/// The panel's frame in the visible frame `visible`: centred under the
/// anchor (the top centre of `visible`, 10 below its top, when there is
/// none), kept 8 inside the left, right and bottom edges and under the top.
/// When the visible frame is too small the right and top limits win.
/// Open, the panel is `openHeight` tall (the pill and the card as their
/// content sizes them), at most expandedSize's height.
QRectF place(const QRectF &visible, std::optional<QPointF> anchor, bool expanded,
             qreal openHeight = expandedSize.height());

/// The screen the panel belongs on: the first whose frame, grown by 1 on
/// every side, holds the anchor; else `current`, else the main screen,
/// else the first screen.
std::optional<Platform::ScreenInfo> screenFor(const QList<Platform::ScreenInfo> &screens, std::optional<QPointF> anchor,
                                              std::optional<Platform::ScreenInfo> current,
                                              std::optional<Platform::ScreenInfo> main);

/// A screen's visible frame, the whole frame when unknown.
inline QRectF visibleFrame(const Platform::ScreenInfo &screen)
{
    return screen.visible.isEmpty() ? screen.frame : screen.visible;
}

} // namespace Velto::SpotterPlacement
