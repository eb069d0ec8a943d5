#pragma once

#include <QtDBus/QDBusConnection>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusMessage>

#include <optional>

namespace Velto::Platform::Keys {

/// Whether `bus` has the desktop portal, running or for the bus to start
/// on demand (GNOME starts it at the first call).
bool portalOnBus(const QDBusConnection &bus);

/// The call that reads the version of the portal's `interface`; sending it
/// starts a portal the bus can start. The portal exports an interface only
/// when one of its backends implements it, so the answer tells which.
QDBusMessage portalVersionCall(const QString &interface);

/// The version in an answer to portalVersionCall; none for an error or 0.
std::optional<uint> portalVersionIn(const QDBusMessage &reply);

/// The session a portal's CreateSession answered with (its results'
/// "session_handle", a string, or an object path from some portals): none
/// when it is missing, of another type, longer than a path needs to be or
/// not one of the portal's session objects.
std::optional<QString> portalSessionHandle(const QVariantMap &results);

/// The longest restore token kept or sent back: the portals' are a few dozen
/// characters; more is no token.
inline constexpr qsizetype restoreTokenLimit = 4096;

} // namespace Velto::Platform::Keys
