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
/// shows only to X clients. An X display that refuses the app (no
/// XAUTHORITY, say) leaves it on Wayland, natively: the choice is Qt's list
/// "xcb;wayland". A platform the user chose is kept.
std::optional<QByteArray> chosenQtPlatform(const WindowingSession &session);

/// Puts the choice for `session` in QT_QPA_PLATFORM for this process's Qt,
/// before the application object exists; false when there is none.
bool applyQtPlatform(const WindowingSession &session);
/// Once Qt has read it: takes the variable applyQtPlatform() set out of the
/// environment again, so programs Velto starts (the browser, xdg-open, the
/// desktop's settings) choose their own windowing, as they would from the
/// desktop.
void forgetQtPlatform();

} // namespace Velto::Platform
