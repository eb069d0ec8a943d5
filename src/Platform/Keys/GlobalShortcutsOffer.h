#pragma once

#include <QtDBus/QDBusConnection>

#include <optional>

namespace Velto::Platform::Keys {

/// The version of the desktop portal's GlobalShortcuts interface on `bus`,
/// read from the portal itself; none where the portal doesn't run or runs
/// without a backend that binds global shortcuts (GNOME up to 47): the
/// portal service alone promises nothing.
std::optional<uint> globalShortcutsVersion(const QDBusConnection &bus);

} // namespace Velto::Platform::Keys
