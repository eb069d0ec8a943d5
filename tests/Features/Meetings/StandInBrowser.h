/*
 * Puts a fake browser on the real accessibility bus so that code reading browsers over D-Bus can
 * be exercised end to end. The peer asks the session bus for the accessibility bus, connects,
 * registers the browser object for all paths and announces it to the registry. The browser then
 * answers calls on the peer's thread, while a test steers and observes it through atomic members.
 * Check ok() before relying on the peer, because setup can stop halfway.
 */
#pragma once

// A browser on the accessibility bus for tests and benchmarks: a peer that
// answers AT-SPI calls the way a browser's bridge does, for two windows.

#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <atomic>
#include <memory>

namespace Velto::Testing {

// An AT-SPI object reference (so).
struct AtspiRef {
    QString bus;
    QDBusObjectPath path;
};

// Writing and reading must handle the two fields in the same order, inside one structure, or the
// signature (so) no longer matches.
inline QDBusArgument &operator<<(QDBusArgument &a, const AtspiRef &r)
{
    a.beginStructure();
    a << r.bus << r.path;
    a.endStructure();
    return a;
}

inline const QDBusArgument &operator>>(const QDBusArgument &a, AtspiRef &r)
{
    a.beginStructure();
    a >> r.bus >> r.path;
    a.endStructure();
    return a;
}

} // namespace Velto::Testing

// Must stand at global scope, outside the namespace. It lets QVariant carry the reference in
// replies and in the Embed call.
Q_DECLARE_METATYPE(Velto::Testing::AtspiRef)

namespace Velto::Testing {

// Two windows: the first shows an ordinary page, the second (active) a
// meeting; each window holds one web document.
class StandInBrowser final : public QDBusVirtualObject {
public:
    StandInBrowser(QString busName, QString address) : m_bus(std::move(busName)), m_address(std::move(address)) {}
    // Atomic because a test sets it from its own thread while calls are handled on the peer's
    // thread.
    std::atomic<bool> stall{false};
    std::atomic<bool> titleOnly{false}; // the meeting shows in the title alone
    std::atomic<int> titleReads{0};

    QString introspect(const QString &) const override { return {}; }

    // Returns true on every path, which tells QtDBus the message was dealt with. When stalled, no
    // reply goes out either, so the caller waits until its own timeout.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (stall)
            return true; // takes the call and never answers
        const QString path = message.path();
        const QString member = message.member();
        QDBusMessage reply;
        // The tree is root, then /w/0 and /w/1, then one /doc under each. A document returns an
        // empty list, which ends a walk.
        if (member == QLatin1String("GetChildren")) {
            QList<AtspiRef> refs;
            if (path == QLatin1String("/org/a11y/atspi/accessible/root"))
                refs = {{m_bus, QDBusObjectPath(QStringLiteral("/w/0"))},
                        {m_bus, QDBusObjectPath(QStringLiteral("/w/1"))}};
            else if (!path.endsWith(QLatin1String("/doc")))
                refs = {{m_bus, QDBusObjectPath(path + QStringLiteral("/doc"))}};
            reply = message.createReply(QVariant::fromValue(refs));
        } else if (member == QLatin1String("GetState")) {
            // States travel as two 32-bit words of flags. The value 2 sets bit 1 of the first
            // word, which marks the second window as active.
            const bool active = path == QLatin1String("/w/1");
            reply = message.createReply(QVariant::fromValue(QList<uint>{active ? 2u : 0u, 0u}));
        } else if (member == QLatin1String("GetRole")) {
            reply = message.createReply(uint(path.endsWith(QLatin1String("/doc")) ? 95 : 23));
        } else if (member == QLatin1String("GetAttributeValue") && path.endsWith(QLatin1String("/doc"))
                   && message.arguments().value(0).toString() == QLatin1String("DocURL")) {
            // With titleOnly set, the meeting window reports the ordinary address too, so its URL
            // gives no hint of a room.
            const bool meeting = path.startsWith(QLatin1String("/w/1")) && !titleOnly;
            reply = message.createReply(meeting ? m_address : QStringLiteral("https://example.org/"));
        } else {
            // Title reads are counted and then refused like any other unsupported call, so a test
            // can tell whether a reader tried them.
            if (member == QLatin1String("Get") || member == QLatin1String("GetName"))
                ++titleReads;
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
        }
        connection.send(reply);
        return true;
    }

private:
    QString m_bus;
    QString m_address;
};

// The stand-in on a connection and thread of its own, embedded in the
// accessibility registry like a toolkit's bridge.
class StandInPeer {
public:
    explicit StandInPeer(const QString &meeting)
    {
        // Both types must be registered before a reference is sent, since QtDBus has to know how
        // to marshal the single value and the list.
        qDBusRegisterMetaType<AtspiRef>();
        qDBusRegisterMetaType<QList<AtspiRef>>();
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
        // Returning early leaves browser null and ok() false.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return;
        m_conn = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(reply.arguments().value(0).toString(), QStringLiteral("velto-standin")));
        if (!m_conn->isConnected())
            return;
        m_thread.start();
        browser = std::make_unique<StandInBrowser>(m_conn->baseService(), meeting);
        // SubPath routes every path below the root to this one object, including /w/1/doc.
        m_conn->registerVirtualObject(QStringLiteral("/"), browser.get(), QDBusConnection::SubPath);
        // Calls are then handled in the other thread's event loop, so the browser can answer while
        // this thread blocks in the Embed call below.
        browser->moveToThread(&m_thread);
        QDBusMessage embed = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                            QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                            QStringLiteral("org.a11y.atspi.Socket"),
                                                            QStringLiteral("Embed"));
        embed << QVariant::fromValue(
            AtspiRef{m_conn->baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))});
        m_ok = m_conn->call(embed, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
    ~StandInPeer()
    {
        // The order matters: unregistering stops new calls, and the thread must have finished
        // before the browser living on it is deleted. The named connection is closed last, since
        // dropping the QDBusConnection handle alone doesn't close it.
        if (m_conn)
            m_conn->unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        m_thread.quit();
        m_thread.wait();
        browser.reset();
        m_conn.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("velto-standin"));
    }
    // True only if the registry answered Embed with a normal reply; an error or a timeout leaves
    // it false.
    bool ok() const { return m_ok; }
    std::unique_ptr<StandInBrowser> browser;

private:
    std::unique_ptr<QDBusConnection> m_conn;
    QThread m_thread;
    bool m_ok = false;
};

/// Turns accessibility on or off for the session, as a user would.
inline void setAccessibility(bool on)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Set"));
    // Properties.Set expects its value as a D-Bus variant, hence the QDBusVariant around the flag.
    // The setting belongs to the whole session and outlives the call, so a test that changes it
    // affects other programs too.
    m << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
}

} // namespace Velto::Testing
