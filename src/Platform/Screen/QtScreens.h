#pragma once

#include "Platform/Screen/Screens.h"

namespace Velto::Platform {

/// Qt's screens and cursor. Qt puts the origin at the top-left of the
/// virtual desktop; this class turns every position into the y-up points of
/// ScreenInfo against the primary screen's bottom edge, and back for windows.
/// The pointer can be followed only on X11 (xcb); on Wayland Qt knows it only
/// over this app's windows.
class QtScreenSource final : public ScreenSource {
public:
    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    bool pointerTracking() const override;
    QPointF pointer() const override;
    bool overlaysSupported(int screenId) const override;
    void prepareOverlay(QWindow &window, int screenId) override;
    QRect windowRect(const QRectF &points) const override;

    /// Whether an X11 compositing manager owns `_NET_WM_CM_S<n>` for the
    /// display's default screen; false off X11.
    static bool x11CompositingManager();
    /// Qt's X connection (as a void pointer, so users need not see xcb), or
    /// null off X11; and the display's default screen number.
    static void *x11Connection();
    static int x11ScreenNumber();
};

} // namespace Velto::Platform
