#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The X server reads the front-window reader and the running-applications
// list share: one way to name a window's application for both.
namespace Velto::Platform::Accessibility::Internal::X11 {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

/// The atom of `name`, made when no client has named it yet.
xcb_atom_t atom(xcb_connection_t *c, const char *name);
/// The property's bytes; empty when the window has none.
QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type);

/// The atoms a window's identity is read through.
struct IdentityAtoms {
    xcb_atom_t pid = XCB_ATOM_NONE, gtkId = XCB_ATOM_NONE, kdeId = XCB_ATOM_NONE, utf8 = XCB_ATOM_NONE;
    static IdentityAtoms intern(xcb_connection_t *c);
};

/// What names a window's application.
struct WindowIdentity {
    qint32 pid = 0;
    QString desktopId; ///< Flatpak id, GTK application id or KDE desktop file
    QString instance;  ///< WM_CLASS
    QString wmClass;
    QString executable;
    /// The key the dictation tables use (Apps::identityFor).
    QString key() const;
    /// How this desktop names the application (Apps::entryFor).
    QString entry() const;
};

/// `window`'s identity; `pidBytes` is its _NET_WM_PID when already read.
WindowIdentity identify(xcb_connection_t *c, xcb_window_t window, const IdentityAtoms &atoms,
                        const QByteArray &pidBytes);

} // namespace Velto::Platform::Accessibility::Internal::X11
