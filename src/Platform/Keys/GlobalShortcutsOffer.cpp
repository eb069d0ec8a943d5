#include "Platform/Keys/GlobalShortcutsOffer.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace Velto::Platform::Keys {

std::optional<uint> globalShortcutsVersion(const QDBusConnection &bus)
{
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    if (!bus.isConnected() || !bus.interface())
        return std::nullopt;
    // A portal the bus starts on demand counts: asking starts it.
    if (!bus.interface()->isServiceRegistered(service)
        && !bus.interface()->activatableServiceNames().value().contains(service))
        return std::nullopt;
    // The portal exports an interface only when one of its backends
    // implements it; asking for the interface's version tells which.
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.portal.GlobalShortcuts") << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint version = reply.arguments().first().value<QDBusVariant>().variant().toUInt(&ok);
    if (!ok || version == 0)
        return std::nullopt;
    return version;
}

} // namespace Velto::Platform::Keys
