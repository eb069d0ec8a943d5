#pragma once

#include <QtCore/QString>

#include <optional>

namespace Velto::Platform {

class Environment;

/// Whether the desktop session is Wayland, from XDG_SESSION_TYPE and
/// WAYLAND_DISPLAY. An explicit "x11" session wins over a stray
/// WAYLAND_DISPLAY (a nested compositor).
bool isWaylandSession(const std::optional<QString> &sessionType, const std::optional<QString> &waylandDisplay);
bool isWaylandSession(const Environment &environment);
/// Whether XDG_CURRENT_DESKTOP names GNOME (its entries are ":"-separated).
bool isGnomeDesktop(const std::optional<QString> &currentDesktop);

} // namespace Velto::Platform
