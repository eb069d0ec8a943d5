/*
 * Runs the appearance reader against a fake settings portal on a private D-Bus daemon. The fake
 * answers the reads made at start-up from two optional values, and change signals are then sent
 * over the same connection, so their order is known. The tests poll until the reader's
 * reduced-motion state follows, and also cover a bus that cannot be reached.
 */
#include "Platform/Appearance/Appearance.h"

#include "Support/RunTask.h"

#include "Support/PrivateBus.h"
#include "Support/SystemTest.h"

#include "Support/DBusShapes.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtTest/QSignalSpy>

#include <optional>

using namespace Velto::Platform;

namespace {

/// The settings side of a desktop portal on a private bus. A key left unset
/// is one the portal does not know.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::optional<bool> animations;
    std::optional<uint> reducedMotion;
    // Counts refused reads as well as answered ones, so a test can tell that both keys have been
    // asked for.
    int reads = 0;

public slots:
    // Exported over D-Bus under the interface named in the class info above, so the slot's name
    // and argument types are what a caller has to match.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        ++reads;
        if (ns == QStringLiteral("org.gnome.desktop.interface") && key == QStringLiteral("enable-animations")
            && animations)
            return QDBusVariant(*animations);
        if (ns == QStringLiteral("org.freedesktop.appearance") && key == QStringLiteral("reduced-motion")
            && reducedMotion)
            return QDBusVariant(*reducedMotion);
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        // The error has already been sent as the reply, so this value goes nowhere.
        return {};
    }
};

void sendChange(QDBusConnection &bus, const QString &ns, const QString &key, const QVariant &value)
{
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"));
    // The extra QDBusVariant keeps the value a D-Bus variant, giving the signature "ssv". A bare
    // QVariant would be unpacked, and uint 1 would go out as "ssu".
    changed << ns << key << QVariant::fromValue(QDBusVariant(value));
    bus.send(changed);
}

} // namespace

TEST(PortalAppearance, ReadsAndFollowsTheDesktopsMotionPreference)
{
    Velto::Testing::PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("portal"));
    FakePortal portal;
    // The object is registered before the service name, so whoever sees the name on the bus also
    // finds the object behind it.
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    // What the portal offers at start-up: the desktop-neutral preference,
    // GNOME's animations switch, both or neither.
    struct Case {
        const char *what;
        std::optional<uint> reducedMotion;
        std::optional<bool> animations;
        bool reduce;
    };
    // Either key is enough to reduce motion: 0 with animations off still gives true. A level that
    // is not known, such as 7, counts as no preference, so with animations on the result is false.
    const Case cases[] = {
        {"reduced motion", 1u, std::nullopt, true},         {"no preference", 0u, std::nullopt, false},
        {"animations off", std::nullopt, false, true},      {"animations on", std::nullopt, true, false},
        {"no preference, animations off", 0u, false, true}, {"an unknown level", 7u, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        portal.reducedMotion = c.reducedMotion;
        portal.animations = c.animations;
        // The counter runs on across the cases, so each one waits for two reads more than it
        // started with, one for each key.
        const int reads = portal.reads;
        PortalAppearance appearance(bus.address, nullptr);
        QSignalSpy changed(&appearance, &Appearance::reduceMotionChanged);
        ASSERT_TRUE(Velto::Testing::waitUntil([&] { return portal.reads == reads + 2; }));
        if (c.reduce) {
            EXPECT_TRUE(Velto::Testing::waitUntil([&] { return appearance.reduceMotion(); }));
            // Motion is already reduced here, so a change to 1 would prove nothing.
            continue;
        }
        // A change sent after the answers arrives after them: only it may
        // turn reduced motion on. Changes of another shape before it are none.
        for (const auto &shape : Velto::Testing::dbusShapes()) {
            QDBusMessage odd = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                          QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
            // A variant is the proper shape of the third argument, so it is left out of the
            // malformed ones.
            if (qstrcmp(shape.signature, "v") == 0)
                continue;
            odd << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("reduced-motion") << shape.value;
            // Sent on the same connection as the proper change below, so these arrive before it.
            // Once that change has taken effect, they have been handled too.
            portalBus.send(odd);
        }
        sendChange(portalBus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"), uint(1));
        EXPECT_TRUE(Velto::Testing::waitUntil([&] { return appearance.reduceMotion(); }));
        // Exactly one notification: neither the start-up answers nor the malformed signals may
        // have caused another.
        EXPECT_EQ(changed.count(), 1);
    }

    // Changes are followed, from either key.
    portal.reducedMotion.reset();
    // With both keys unset each read is answered with an error, so what follows comes from the
    // signals alone.
    portal.animations.reset();
    PortalAppearance appearance(bus.address, nullptr);
    sendChange(portalBus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"), uint(1));
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return appearance.reduceMotion(); }));
    sendChange(portalBus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"), uint(0));
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return !appearance.reduceMotion(); }));
    // This key works the other way round: false, animations off, means reduced motion. Each step
    // waits for its effect before the next one flips the state back.
    sendChange(portalBus, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return appearance.reduceMotion(); }));
    sendChange(portalBus, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true);
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return !appearance.reduceMotion(); }));
}

TEST(PortalAppearance, WithoutAPortalMotionStaysOn)
{
    // No bus listens at this path, so the connection fails and the default has to stand, even
    // after pending events have run.
    PortalAppearance appearance(QStringLiteral("unix:path=/nonexistent/velto-bus"), nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(appearance.reduceMotion());
}

#include "PortalAppearanceTest.moc"
