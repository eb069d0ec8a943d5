#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>

#include <optional>

class QWindow;

namespace Velto::Platform {

/// One screen as circle capture sees it. Positions are global points with
/// the origin at the bottom-left of the primary screen and y growing upwards;
/// the implementation turns the windowing system's top-left positions into
/// these once, so nothing above it flips anything.
struct ScreenInfo {
    int id = 0;      ///< the screen's place in the platform's list (0 = primary)
    QRectF frame;    ///< global points, y up
    qreal scale = 1; ///< device pixels per point
    /// The frame without panels and docks (global points, y up); empty
    /// when unknown, then the whole frame counts.
    QRectF visible;
    bool operator==(const ScreenInfo &) const = default;
};

/// The screens and the pointer. Main thread only.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    /// Every screen, the primary first; empty when the system reports none.
    virtual QList<ScreenInfo> screens() const = 0;
    /// The screen holding the focused window, else the primary; nothing only
    /// when there is no screen at all.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    /// Whether the pointer can be followed outside this app's windows (not on
    /// Wayland).
    virtual bool pointerTracking() const = 0;
    /// The pointer's position in global points (y up).
    virtual QPointF pointer() const = 0;
    /// Whether a translucent overlay can be shown on the screen: a
    /// compositing manager runs for it.
    virtual bool overlaysSupported(int screenId) const = 0;
    /// Makes `window` an overlay covering the screen: frameless, above other
    /// windows, on every desktop, translucent, never focused, and letting
    /// every click through. Call before the window is shown.
    virtual void prepareOverlay(QWindow &window, int screenId) = 0;

    /// A rectangle of global points (y up) as a window geometry in the
    /// windowing system's top-left coordinates. By default the primary
    /// screen's top is taken for 0.
    virtual QRect windowRect(const QRectF &points) const;
    /// A window geometry as global points (y up): windowRect undone.
    QRectF pointsRect(const QRect &window) const;
    /// The unflipped mouse-in-rectangle test: left and top edges inside,
    /// right and bottom edges outside (y up).
    static bool contains(const QRectF &frame, QPointF p);
    /// The first screen holding `p`, else `fallback`.
    static std::optional<ScreenInfo> screenAt(const QList<ScreenInfo> &screens, QPointF p,
                                              std::optional<ScreenInfo> fallback);
};

} // namespace Velto::Platform
