#include "Platform/Appearance/Appearance.h"

#include "Platform/DBusAnswer.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

namespace Velto::Platform {

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
// The desktop-neutral preference (0 no preference, 1 reduced motion)...
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
// ...and GNOME's switch for animations, for portals that do not offer it.
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal wraps the value in a variant, some versions twice.
QVariant unwrap(QVariant v)
{
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}
} // namespace

PortalAppearance::PortalAppearance(QObject *parent) : Appearance(parent)
{
    start(QDBusConnection::sessionBus());
}

PortalAppearance::PortalAppearance(const QString &busAddress, QObject *parent) : Appearance(parent)
{
    start(QDBusConnection::connectToBus(busAddress, QStringLiteral("velto-appearance")));
}

void PortalAppearance::start(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return;
    QDBusConnection(bus).connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                                 SLOT(onSettingChanged(QDBusMessage)));
    read(bus, appearanceNamespace, reducedMotionKey);
    read(bus, interfaceNamespace, animationsKey);
}

void PortalAppearance::read(const QDBusConnection &bus, const QString &ns, const QString &key)
{
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read << ns << key;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns, key](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QDBusVariant> reply = *w;
        // A key the portal does not know answers with an error: it stays unread.
        if (!reply.isError())
            apply(ns, key, reply.argumentAt<0>().variant());
        w->deleteLater();
    });
}

void PortalAppearance::onSettingChanged(const QDBusMessage &signal)
{
    // Read in the signal's own types: typed slot arguments make QtDBus
    // abort, or libdbus crash, on a container in their place.
    const auto ns = DBus::argument<QString>(signal, 0);
    const auto key = DBus::argument<QString>(signal, 1);
    const auto value = DBus::argument<QDBusVariant>(signal, 2);
    if (ns && key && value)
        apply(*ns, *key, value->variant());
}

void PortalAppearance::apply(const QString &ns, const QString &key, const QVariant &value)
{
    const QVariant v = unwrap(value);
    if (ns == appearanceNamespace && key == reducedMotionKey) {
        // Unknown values mean no preference.
        bool ok = false;
        const uint level = v.toUInt(&ok);
        m_reducedMotion = ok && level == 1;
    } else if (ns == interfaceNamespace && key == animationsKey) {
        if (v.typeId() != QMetaType::Bool)
            return;
        m_animationsOff = !v.toBool();
    } else {
        return;
    }
    // Either way of asking for less motion is heard.
    setReduceMotion(m_reducedMotion || m_animationsOff);
}

} // namespace Velto::Platform
