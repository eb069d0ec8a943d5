#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform {

/// What the session offers the app's windows, read before Qt starts.
struct WindowingSession {
    std::optional<QString> qtPlatform;     ///< QT_QPA_PLATFORM: the user's own choice
    std::optional<QString> sessionType;    ///< XDG_SESSION_TYPE
    std::optional<QString> waylandDisplay; ///< WAYLAND_DISPLAY
    std::optional<QString> display;        ///< DISPLAY (XWayland's, in a Wayland session)

    /// This process's environment.
    static WindowingSession current();
};

/// The Qt platform Velto chooses for its windows, or none to leave Qt's own
/// choice. In a Wayland session that also offers an X display (XWayland)
/// the app runs on X: a Wayland client can't place its floating windows
/// (the island at the top centre, the live-words column at the right edge,
/// Spotter, the call card) nor keep them above others, while X clients are
/// placed where they ask. Keys still come from the desktop (the portal's
/// global shortcuts, or the desktop's own shortcut) and words are written
/// through the accessibility bus, never through X keys, which XWayland
/// shows only to X clients. A platform the user chose is kept.
std::optional<QByteArray> chosenQtPlatform(const WindowingSession &session);

} // namespace Velto::Platform
