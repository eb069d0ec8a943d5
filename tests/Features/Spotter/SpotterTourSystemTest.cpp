// The tour's demos over real services: the permission rows under a private
// PulseAudio server with a null sink, and reduced motion heard from a
// stand-in settings portal on a private session bus.

#include "Design/Theme.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Spotter/SpotterDemoKit.h"
#include "Features/Spotter/SpotterTypewriterModel.h"
#include "Platform/Appearance/Appearance.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Permissions/SystemPermissionProbe.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/UserDefaults.h"
#include "Support/Animations.h"
#include "Support/OffscreenWindow.h"
#include "Support/PrivateBus.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

using namespace Velto;
using Testing::waitUntil;

namespace {

/// The settings side of a desktop portal: the desktop-neutral motion
/// preference, 0 (no preference) until the test changes it.
class StandinPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint reducedMotion = 0;

public slots:
    // Exported on the bus as a slot, so its name and arguments are part of the D-Bus interface. It
    // returns the current value of the field, which lets a test change the answer between calls.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        if (ns == QStringLiteral("org.freedesktop.appearance") && key == QStringLiteral("reduced-motion"))
            return QDBusVariant(reducedMotion);
        // A setting this portal does not know gets an empty string as its value, not a D-Bus
        // error.
        return QDBusVariant(QString());
    }
};

/// The items called `name` under `root`, through the item tree (a
/// repeater's items are not its QObject children).
QList<QQuickItem *> items(QQuickItem *root, const char *name)
{
    // Goes depth first, a parent before its children, so rows come out in item order. Hidden items
    // are included, and callers check visibility themselves.
    QList<QQuickItem *> out;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == QLatin1String(name))
            out << child;
        out << items(child, name);
    }
    return out;
}

// Holds what a QML view needs to run against a kit on a fake clock. The views are locals of the
// tests, so they are gone before the engine and the kit they use.
struct TourSystemTest : ::testing::Test {
    void SetUp() override
    {
        Testing::useSoftwareScene();
        Testing::prepareEngine(engine);
        messages.watch(engine);
        // No permissions factory by default; the test that shows the permission rows puts in its
        // own.
        kit.setDeps({&clock, {}});
    }
    std::unique_ptr<QQuickItem> make(const QByteArray &qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/tests/TourSystem.qml")));
        // The kit is passed as an initial property because the QML roots declare or need it from
        // the start: it is in place before the component completes and its demos begin.
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("kit"), QVariant::fromValue<QObject *>(&kit)}})));
        // This function returns a value, so it cannot use ASSERT. Callers have to assert on the
        // result before they use it.
        EXPECT_TRUE(item) << component.errorString().toStdString();
        return item;
    }
    bool shown(QQuickItem *root, const char *name) const
    {
        // An item that does not exist counts as not shown, so a false result alone does not tell a
        // hidden item from a misspelt name.
        auto *item = root->findChild<QQuickItem *>(QLatin1String(name));
        return item && item->isVisible();
    }

    Platform::Sim::FakeClock clock;
    SpotterDemoKit kit;
    QQmlEngine engine;
    Testing::QmlMessages messages;
};

TEST_F(TourSystemTest, UnderANullSinkTheMicrophoneAndThisComputersSoundShowGranted)
{
    Testing::PulseTestServer pulse;
    // An empty string means the server started; otherwise it holds the reason.
    if (const QString why = pulse.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    Testing::PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon did not start");

    // The probe gets a connection to the private bus, so the answer does not depend on the desktop
    // session the test runs in.
    Platform::SystemPermissionProbe probe(nullptr, nullptr, nullptr,
                                          QDBusConnection::connectToBus(bus.address, QStringLiteral("tour-probe")));
    Platform::UserDefaults defaults;
    kit.setDeps({&clock, [&] {
                     return std::make_unique<Permissions>(&probe, Permissions::SystemAudio{&defaults, {}});
                 }});

    // Declared after the probe and the defaults, so the view, whose permissions holder points to
    // both, is destroyed before them.
    std::unique_ptr<QQuickItem> root = make(R"(
        import QtQuick
        import Velto.Spotter
        SpotterPermissionsDemo {}
    )");
    ASSERT_TRUE(root);
    auto window = Testing::showInWindow(root.get(), QSize(600, 200));
    const auto rowGranted = [&] {
        QList<bool> out;
        // A check mark counts once it is fully faded in, so a row caught halfway through its
        // animation still reads as not granted.
        for (auto *check : items(root.get(), "spotterPermissionGranted"))
            out << (check->isVisible() && check->opacity() == 1.0);
        return out;
    };
    // The screen cannot be grabbed offscreen; the sound server offers a
    // capture source and a monitor of its sinks.
    ASSERT_TRUE(waitUntil([&] {
        // Each try moves the fake clock by one second to trigger the demo's next poll, while real
        // time passes for the sound server to answer.
        clock.advance(std::chrono::seconds(1));
        return Testing::waitForAnimations(window.get()) && rowGranted() == QList<bool>{false, true, true};
    })) << rowGranted().size();
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}

TEST_F(TourSystemTest, AnimationsTurnedOffInThePortalRemoveTheRingAndTypeTheAnswerWhole)
{
    Testing::PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon did not start");
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("tour-portal"));
    StandinPortal portal;
    // The object is registered before the service name, so a client that sees the name appear also
    // finds the settings behind it.
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    const QString answer = QStringLiteral("Launch is set for May 4. If they ask about the delay, say it moved a week "
                                          "for the security review, and offer the beta list this week.");
    // The answer is pasted between the quotes of a QML string, which works as long as it holds no
    // quotes or backslashes of its own.
    const QByteArray qml = R"(
        import QtQuick
        import Velto.Spotter
        Column {
            id: root
            required property SpotterDemoKit kit
            SpotterRippleKey { objectName: "key"; text: "Super+Return" }
            SpotterTypewriter { objectName: "answer"; width: 400; kit: root.kit; fullText: ")"
                           + answer.toUtf8() + R"(" }
        }
    )";
    const auto typed = [](QQuickItem *root) {
        return root->findChild<QQuickItem *>(QStringLiteral("answer"))->property("text").toString();
    };

    // With motion the key cap ripples and the answer is typed out.
    std::unique_ptr<QQuickItem> moving = make(qml);
    ASSERT_TRUE(moving);

    // The theme follows the desktop as the app's start-up wires it. (Its
    // module is known to the engine once a view imported it.)
    auto *theme = engine.singletonInstance<Design::Theme *>(qmlTypeId("Velto.Design", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    Platform::PortalAppearance appearance(bus.address, nullptr);
    // The theme does not listen to the portal itself; this connection passes each change on.
    QObject::connect(&appearance, &Platform::Appearance::reduceMotionChanged, theme,
                     [&] { theme->setReduceMotion(appearance.reduceMotion()); });
    EXPECT_TRUE(shown(moving.get(), "spotterRippleRing"));
    // The fake clock does not move in this test, so the typewriter stays at its first three
    // characters.
    EXPECT_EQ(typed(moving.get()), QStringLiteral("Lau"));

    // The stored value changes before the signal goes out, so a client that reads the setting in
    // response gets the same answer.
    portal.reducedMotion = 1;
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"));
    // The value is wrapped as a D-Bus variant inside the QVariant, so the signal carries two
    // strings and a variant, as SettingChanged is defined.
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("reduced-motion")
            << QVariant::fromValue(QDBusVariant(uint(1)));
    portalBus.send(changed);
    // The signal travels over the bus, so the change arrives through the event loop some time
    // later.
    ASSERT_TRUE(waitUntil([&] { return theme->reduceMotion(); }));
    // The view made earlier loses its ring in place, without being loaded again.
    EXPECT_FALSE(shown(moving.get(), "spotterRippleRing"));

    std::unique_ptr<QQuickItem> still = make(qml);
    ASSERT_TRUE(still);
    EXPECT_FALSE(shown(still.get(), "spotterRippleRing"));
    // The whole answer is there although the clock has not moved, so none of it was typed.
    EXPECT_EQ(typed(still.get()), answer);
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}

} // namespace

#include "SpotterTourSystemTest.moc"
