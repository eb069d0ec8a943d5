#pragma once

class QWindow;
struct xcb_connection_t;

namespace Velto::Platform::X11Windows {

/// The app's own connection to the X server; null off X11.
xcb_connection_t *appConnection();

/// Whether the window manager may give the window the keyboard focus.
enum class Focus { allowed, never };

/// Marks `window` as a floating panel for the X11 window manager: above
/// other windows, on every desktop (sticky), out of task bars and pagers,
/// and with `Focus::never` an input hint of false, so clicking it never
/// moves the keyboard focus. Creates the native window when it has none.
/// The manager reads these when the window is mapped, so call it before
/// every show (a withdrawn window loses its states). Nothing off X11.
void markFloating(QWindow &window, Focus focus);

/// Lets every pointer event through `window` (an empty input shape) or
/// none, without remapping it, through the XFixes extension. Creates the
/// native window when it has none. Nothing off X11.
void setClickThrough(QWindow &window, bool through);

/// Whether the native window of `window` has an alpha channel (a 32-bit
/// visual); true off X11, where every window has one.
bool hasAlpha(QWindow &window);

/// Takes the window off the screen again (unmaps it and tells the window
/// manager it is withdrawn) when the manager mapped it after the toolkit hid
/// it: a hide that came before the manager had handled the show.
void withdrawAgain(QWindow &window);
/// Whether the window manager still holds the window: it has not withdrawn
/// it yet (its WM_STATE is not Withdrawn, or it still sits in the manager's
/// frame). False for a window never managed, and off X11.
bool heldByManager(QWindow &window);
/// Whether a native event Qt hands a window is X's MapNotify.
bool isMapNotify(const QByteArray &eventType, void *message);

} // namespace Velto::Platform::X11Windows

namespace Velto::Platform::X11Windows {

/// Whether Caps Lock is on now (the X server's lock state); false off X11.
bool capsLock();

} // namespace Velto::Platform::X11Windows
