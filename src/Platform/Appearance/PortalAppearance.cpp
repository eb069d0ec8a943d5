#include "Platform/Appearance/Appearance.h"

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
    // The slot's argument types are found by name: QDBusVariant must be known first.
    qRegisterMetaType<QDBusVariant>();
    QDBusConnection(bus).connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read << interfaceNamespace << animationsKey;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            apply(reply.argumentAt<0>().variant());
        w->deleteLater();
    });
}

void PortalAppearance::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    if (ns == interfaceNamespace && key == animationsKey)
        apply(value.variant());
}

void PortalAppearance::apply(const QVariant &enableAnimations)
{
    const QVariant v = unwrap(enableAnimations);
    if (v.typeId() == QMetaType::Bool)
        setReduceMotion(!v.toBool());
}

} // namespace Velto::Platform
