#pragma once

#include <QtCore/QString>

class QWindow;

namespace Velto::Platform {

/// The desktop portal's identifier of `window`, which a portal's dialog is
/// put over: "x11:<hex id>" for a window on the X server (XWayland too);
/// empty for a native Wayland window (Qt offers no exported handle for
/// it) or none.
QString portalParentWindow(QWindow *window);

} // namespace Velto::Platform
