// An accessible application on a private bus that answers every call with
// one type after another: the reader takes only the type it asked for as an
// answer, and no other crashes it.

#include "Platform/Accessibility/AtspiInternal.h"

#include "Support/DBusShapes.h"
#include "Support/PrivateBus.h"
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
            {"a title", "s", [](AtspiReader &r, const ElementRef &e) { return r.text(e, Attribute::title).has_value(); }},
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
