// An accessible application on a private bus that answers every call with
// one type after another: the reader takes only the type it asked for as an
// answer, and no other crashes it.

#include "Platform/Accessibility/AtspiInternal.h"
#include "Platform/Accessibility/BrowserWindows.h"

#include "Support/DBusShapes.h"
#include "Support/PrivateBus.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <functional>

using namespace Velto::Platform::Accessibility;
using namespace Velto::Platform::Accessibility::Internal;

namespace {

const QString tree = QStringLiteral("/org/a11y/atspi/accessible");

// Answers every method with `answer`, and property reads with it in a variant.
class FakeApplication final : public QDBusVirtualObject {
public:
    explicit FakeApplication(QDBusConnection bus) : m_bus(std::move(bus)) {}
    ~FakeApplication() override { m_bus.unregisterObject(tree); }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QVariant value = message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
                                   ? QVariant::fromValue(QDBusVariant(answer))
                                   : answer;
        connection.send(message.createReply(value));
        return true;
    }

    QVariant answer;

private:
    QDBusConnection m_bus;
};

struct Read {
    const char *what;
    const char *type; ///< the one type that answers
    std::function<bool(AtspiReader &, const ElementRef &)> answered;
};

TEST(AtspiWrongTypes, OnlyTheTypeAskedForAnswers)
{
    Velto::Testing::PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon did not start");
    QDBusConnection appBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("wrong-types-app"));
    QDBusConnection readerBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("wrong-types-reader"));
    ASSERT_TRUE(appBus.isConnected() && readerBus.isConnected());
    // The reader waits for each answer: the application answers from a
    // thread of its own, as from a process of its own.
    QThread appThread;
    appThread.start();
    {
        FakeApplication app(appBus);
        app.moveToThread(&appThread);
        ASSERT_TRUE(appBus.registerVirtualObject(tree, &app, QDBusConnection::SubPath));
        FocusTracker tracker;
        AtspiReader reader(readerBus, tracker);
        const ElementRef element{appBus.baseService(), tree + QStringLiteral("/1")};

        const QList<Read> reads{
            {"children", "a(so)", [](AtspiReader &r, const ElementRef &e) { return r.children(e).has_value(); }},
            {"state", "au", [](AtspiReader &r, const ElementRef &e) { return r.state(e).has_value(); }},
            {"parent", "(so)", [](AtspiReader &r, const ElementRef &e) { return r.parent(e).has_value(); }},
            {"a DOM id", "a{ss}",
             [](AtspiReader &r, const ElementRef &e) { return r.text(e, Attribute::domIdentifier).has_value(); }},
            {"a title", "s",
             [](AtspiReader &r, const ElementRef &e) { return r.text(e, Attribute::title).has_value(); }},
            {"the extents", "(iiii)", [](AtspiReader &r, const ElementRef &e) { return r.extents(e).has_value(); }},
            {"the focus", "", [](AtspiReader &r, const ElementRef &e) { return r.focusedElementOf(e).has_value(); }},
        };
        for (const Velto::Testing::DBusShape &shape : Velto::Testing::dbusShapes()) {
            app.answer = shape.value;
            for (const Read &read : reads) {
                SCOPED_TRACE(std::string(read.what) + " answered with " + shape.signature);
                EXPECT_EQ(read.answered(reader, element), std::string_view(shape.signature) == read.type);
            }
            // Dictionaries of another type are no class list either.
            if (std::string_view(shape.signature) != "a{ss}") {
                EXPECT_TRUE(reader.domClassList(element).isEmpty()) << shape.signature;
            }
        }
    }
    appThread.quit();
    appThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("wrong-types-app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wrong-types-reader"));
}

} // namespace

namespace {

class FakeLauncherStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)
public:
    bool isEnabled() const { return false; }
};

/// Receives the test's marker on the reader's connection: signals from one
/// connection arrive in order, so everything sent before it was read.
class StatusMarker : public QObject {
    Q_OBJECT
public:
    bool seen = false;
public slots:
    void onMarker() { seen = true; }
};

} // namespace

// The browser rooms' reader follows the accessibility switch from the bus
// launcher's change signal: one of another shape changes nothing and
// crashes nothing.
TEST(AtspiWrongTypes, TheRoomsReaderTakesOnlyASwitchChangeOfItsOwnShape)
{
    Velto::Testing::PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
    // The reader listens on the session bus: this process's is the private one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    const QString service = QStringLiteral("org.a11y.Bus");
    const QString object = QStringLiteral("/org/a11y/bus");
    QDBusConnection launcher = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-a11y-launcher"));
    FakeLauncherStatus status;
    ASSERT_TRUE(launcher.registerObject(object, &status, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(launcher.registerService(service));
    {
        AtspiBrowserWindows rooms;
        EXPECT_FALSE(rooms.accessibilityOn());
        StatusMarker marker;
        ASSERT_TRUE(QDBusConnection::sessionBus().connect(service, object, QStringLiteral("velto.test"),
                                                          QStringLiteral("Marker"), &marker, SLOT(onMarker())));
        const auto changed = [&](const QVariant &properties) {
            QDBusMessage signal = QDBusMessage::createSignal(object, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("PropertiesChanged"));
            signal << QStringLiteral("org.a11y.Status") << properties << QStringList();
            launcher.send(signal);
        };
        for (const auto &shape : Velto::Testing::dbusShapes()) {
            if (qstrcmp(shape.signature, "a{sv}") != 0)
                changed(shape.value);
            if (qstrcmp(shape.signature, "b") != 0)
                changed(QVariantMap{{QStringLiteral("IsEnabled"), shape.value}});
        }
        launcher.send(QDBusMessage::createSignal(object, QStringLiteral("velto.test"), QStringLiteral("Marker")));
        ASSERT_TRUE(Velto::Testing::waitUntil([&] { return marker.seen; }));
        EXPECT_FALSE(rooms.accessibilityOn());

        changed(QVariantMap{{QStringLiteral("IsEnabled"), true}});
        EXPECT_TRUE(Velto::Testing::waitUntil([&] { return rooms.accessibilityOn(); }))
            << "a switch of its own type is read";
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-a11y-launcher"));
}

#include "AtspiWrongTypesTest.moc"
