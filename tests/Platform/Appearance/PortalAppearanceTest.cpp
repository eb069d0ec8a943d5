#include "Platform/Appearance/Appearance.h"

#include "Support/RunTask.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

using namespace Velto::Platform;

namespace {

/// The settings side of a desktop portal on a private bus.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool animations = false;

public slots:
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        if (ns == QStringLiteral("org.gnome.desktop.interface") && key == QStringLiteral("enable-animations"))
            return QDBusVariant(animations);
        return QDBusVariant(QString());
    }
};

} // namespace

TEST(PortalAppearance, ReadsAndFollowsTheDesktopsAnimationSetting)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();

    QDBusConnection portalBus = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
    FakePortal portal;
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    PortalAppearance appearance(address, nullptr);
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return appearance.reduceMotion(); }))
        << "animations switched off read as reduce motion";

    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
            << QVariant::fromValue(QDBusVariant(true));
    portalBus.send(changed);
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return !appearance.reduceMotion(); }));

    bus.kill();
    bus.waitForFinished();
}

TEST(PortalAppearance, WithoutAPortalMotionStaysOn)
{
    PortalAppearance appearance(QStringLiteral("unix:path=/nonexistent/velto-bus"), nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(appearance.reduceMotion());
}

#include "PortalAppearanceTest.moc"
