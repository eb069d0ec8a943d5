#pragma once

#include "Platform/Keys/KeySource.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Velto::Platform {
class Environment;
}

namespace Velto::Platform::Keys {

/// Whether the desktop session is Wayland, from XDG_SESSION_TYPE and
/// WAYLAND_DISPLAY. An explicit "x11" session wins over a stray
/// WAYLAND_DISPLAY (a nested compositor).
bool isWaylandSession(const std::optional<QString> &sessionType, const std::optional<QString> &waylandDisplay);
bool isWaylandSession(const Environment &environment);

/// The key source of this machine: X11 global keys, or on Wayland no tap
/// and the chord through the desktop portal.
std::unique_ptr<KeySource> systemKeySource(const Environment &environment);

/// Opens the desktop's keyboard settings; false when none could be started.
bool openKeyboardSettings();

} // namespace Velto::Platform::Keys
