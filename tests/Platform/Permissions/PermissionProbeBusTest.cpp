// The permission probe's reading of the accessibility switch from a fake bus
// launcher on a private bus: a change signal of any other shape, or a
// switch of any other type, changes nothing and crashes nothing.

#include "Platform/Permissions/SystemPermissionProbe.h"

#include "Support/DBusShapes.h"
#include "Support/PrivateBus.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

using namespace Velto;
using Testing::waitUntil;

namespace {

// The fake launcher registers under this name and the marker is matched against it, so both must
// use the same constants.
const QString kLauncherService = QStringLiteral("org.a11y.Bus");
const QString kLauncherObject = QStringLiteral("/org/a11y/bus");

class FakeLauncherStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)
public:
    // Off from the start, so the probe can only come to report the switch as on through a change
    // signal.
    bool isEnabled() const { return false; }
};

/// Receives the test's marker on the probe's own connection: signals on one
/// connection arrive in order, so everything sent before it was read.
class LauncherMarker : public QObject {
    Q_OBJECT
public:
    bool seen = false;
public slots:
    void onMarker() { seen = true; }
};

} // namespace

TEST(PermissionProbeBus, ASwitchChangeOfAnotherTypeChangesNothing)
{
    Testing::PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
    QDBusConnection launcher = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-a11y-launcher"));
    FakeLauncherStatus status;
    // The object comes before the name, so the launcher is complete once it can be found.
    ASSERT_TRUE(launcher.registerObject(kLauncherObject, &status, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(launcher.registerService(kLauncherService));
    // The probe and the marker share this one connection; on separate ones, the marker's arrival
    // would say nothing about what the probe has read.
    QDBusConnection own = QDBusConnection::connectToBus(bus.address, QStringLiteral("probe-bus"));
    ASSERT_TRUE(own.isConnected());

    {
        // Lives in an inner block, so it is gone before its connection is closed at the end of the
        // test.
        Platform::SystemPermissionProbe probe(nullptr, nullptr, nullptr, own);
        LauncherMarker marker;
        ASSERT_TRUE(own.connect(kLauncherService, kLauncherObject, QStringLiteral("velto.test"),
                                QStringLiteral("Marker"), &marker, SLOT(onMarker())));
        // Sends the standard property signal with its three arguments: the interface, the changed
        // properties and the list of invalidated ones. Only the second varies.
        const auto changed = [&](const QVariant &properties) {
            QDBusMessage signal = QDBusMessage::createSignal(kLauncherObject,
                                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("PropertiesChanged"));
            signal << QStringLiteral("org.a11y.Status") << properties << QStringList();
            launcher.send(signal);
        };
        // Each shape is tried at two depths: in place of the whole property map, and as the value
        // of `IsEnabled` inside a proper map. The one right type for each place is skipped, since
        // it would be a valid message.
        for (const auto &shape : Testing::dbusShapes()) {
            if (qstrcmp(shape.signature, "a{sv}") != 0)
                changed(shape.value);
            if (qstrcmp(shape.signature, "b") != 0)
                changed(QVariantMap{{QStringLiteral("IsEnabled"), shape.value}});
        }
        // Has to follow the whole loop: once it is seen, the signals above have been delivered and
        // the check below is not too early.
        launcher.send(
            QDBusMessage::createSignal(kLauncherObject, QStringLiteral("velto.test"), QStringLiteral("Marker")));
        ASSERT_TRUE(waitUntil([&] { return marker.seen; }));
        EXPECT_FALSE(probe.accessibilityBusOn());

        // Shows that the probe does listen to this signal; without it, a probe that heard nothing
        // would pass the check above as well.
        changed(QVariantMap{{QStringLiteral("IsEnabled"), true}});
        EXPECT_TRUE(waitUntil([&] { return probe.accessibilityBusOn(); })) << "a switch of its own type is read";
    }
    // Closes both connections by name, so that a later test can open them afresh.
    QDBusConnection::disconnectFromBus(QStringLiteral("probe-bus"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-a11y-launcher"));
}

#include "PermissionProbeBusTest.moc"
