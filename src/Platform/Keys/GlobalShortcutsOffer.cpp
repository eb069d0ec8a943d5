/*
 * Looks for the desktop portal on a bus, builds the call that asks for an interface's version, and
 * checks what the portal answers. The caller sends that call itself and hands the reply to
 * portalVersionIn. Answers that don't fit come back as nullopt.
 */
#include "Platform/Keys/GlobalShortcutsOffer.h"

#include "Platform/DBusAnswer.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace Velto::Platform::Keys {

namespace {
const QString desktopPortalName = QStringLiteral("org.freedesktop.portal.Desktop");
} // namespace

bool portalOnBus(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Both questions block on the bus daemon; the second is asked only when nobody owns the name.
    // A failed listing gives an empty list, so it reads as no portal.
    return bus.interface()->isServiceRegistered(desktopPortalName)
           || bus.interface()->activatableServiceNames().value().contains(desktopPortalName);
}

QDBusMessage portalVersionCall(const QString &interface)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(desktopPortalName, QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    return get;
}

std::optional<uint> portalVersionIn(const QDBusMessage &reply)
{
    const auto version = DBus::variantReply<uint>(reply);
    if (!version || *version == 0)
        return std::nullopt;
    return version;
}

std::optional<QString> portalSessionHandle(const QVariantMap &results)
{
    constexpr qsizetype pathLimit = 1024;
    const QVariant value = results.value(QStringLiteral("session_handle"));
    std::optional<QString> path = DBus::boundedString(value, pathLimit);
    if (!path)
        if (const auto object = DBus::read<QDBusObjectPath>(value); object && object->path().size() <= pathLimit)
            path = object->path();
    // The portal's sessions live under its own object; the rest of the path
    // must be one D-Bus takes.
    const QLatin1String sessions("/org/freedesktop/portal/desktop/session/");
    // Refusing a trailing slash also refuses the bare prefix, so at least one element follows it:
    // "1_42/velto" passes, "1_42//velto" doesn't.
    if (!path || !path->startsWith(sessions) || path->endsWith(u'/') || path->contains(QLatin1String("//")))
        return std::nullopt;
    // isLetterOrNumber also accepts letters such as "é"; the bound of 128 keeps it to ASCII.
    for (const QChar c : *path)
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == u'_' || c == u'/'))
            return std::nullopt;
    return path;
}

} // namespace Velto::Platform::Keys
