/*
 * Finds the address of a web page open in a given process by walking its accessibility tree over
 * AT-SPI. firstDocument drives one probe: it checks the switch, resets the per-probe state, finds
 * the application, then tries the active window before the listed ones. The steps share the bus
 * connection, a cache of process ids, the last list of windows and a flag that silences further
 * peer calls once one has timed out. Bus calls block, so a probe holds up the calling thread.
 */
#include "Platform/Accessibility/AtspiInternal.h"
#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/DBusAnswer.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <deque>

namespace Velto::Platform::Accessibility {

// Returns the first address that accept approves. Nullopt stands equally for accessibility being
// off, no such application, no readable document and no approved address.
std::optional<QString> BrowserWindows::firstDocument(qint32 pid, const std::function<bool(const QString &)> &accept,
                                                     int maxListed)
{
    // Held for the whole probe, since the stall flag and the window list belong to one probe and a
    // second one would reset them midway. accept also runs under this lock.
    std::lock_guard probe(m_probe);
    if (!accessibilityOn())
        return std::nullopt;
    beginProbe();
    const auto app = application(pid);
    if (!app)
        return std::nullopt;
    // The active window normally appears in the list too; this keeps it from being read twice.
    // With ten windows, maxListed 3 and the seventh active, four are read: the seventh, then the
    // first three.
    QSet<QString> read;
    auto tryWindow = [&](const ElementRef &window) -> std::optional<QString> {
        if (read.contains(window.objectPath))
            return std::nullopt;
        // Marked before reading, so a window without a usable address isn't asked again either.
        read.insert(window.objectPath);
        if (auto address = documentAddress(window); address && accept(*address))
            return address;
        return std::nullopt;
    };
    if (const auto active = activeWindow(*app))
        if (auto found = tryWindow(*active))
            return found;
    for (const ElementRef &window : windows(*app, maxListed))
        if (auto found = tryWindow(window))
            return found;
    return std::nullopt;
}

namespace {

using namespace Internal;

const QString a11yService = QStringLiteral("org.a11y.Bus");
const QString a11yPath = QStringLiteral("/org/a11y/bus");

// AtspiStateType and AtspiRole numbers.
constexpr uint roleDocumentFrame = 82;
constexpr uint roleDocumentWeb = 95;
// The search below a window for its document when the toolkit has no
// Collection interface.
constexpr int searchDepth = 5;
// Caps how many elements are asked for their role. Each may also be asked for its children, so the
// fallback search makes at most 96 calls per window.
constexpr int searchNodes = 48;

// Asks on the session bus, where the status object lives, so it works without a connection to the
// accessibility bus. Nullopt means no usable answer, which the callers take as off.
std::optional<bool> readEnabled()
{
    QDBusMessage m = QDBusMessage::createMethodCall(a11yService, a11yPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    return DBus::variantReply<bool>(QDBusConnection::sessionBus().call(m, QDBus::Block, callLimitMs));
}

} // namespace

// The connection and caches behind the probe steps. These methods don't lock: the public methods
// take the mutex first and hold it across the calls.
struct AtspiBrowserWindows::Private {
    QMutex mutex; // guards the fields below; probes run one at a time anyway
    QString connectionName;
    // Starts as an unconnected placeholder, so the first connect() goes on to ask for the address.
    QDBusConnection bus{QString()};
    QHash<QString, qint32> pids; // unique bus names are never reused
    bool stalled = false;        // a call of this probe ran out of time
    // The application whose windows `children` holds; a default value means none has been listed
    // in this probe.
    ElementRef childrenOf;
    QList<ElementRef> children;

    // Reuses a live connection. Otherwise it asks the session bus where the accessibility bus is
    // and connects there; false leaves the next probe free to try again.
    bool connect()
    {
        if (bus.isConnected())
            return true;
        QDBusMessage m = QDBusMessage::createMethodCall(a11yService, a11yPath, QStringLiteral("org.a11y.Bus"),
                                                        QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, callLimitMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const QString address = reply.arguments().constFirst().toString();
        if (address.isEmpty())
            return false;
        // Qt keeps connections by name and would hand back the dead one if the name were still
        // registered.
        QDBusConnection::disconnectFromBus(connectionName);
        bus = QDBusConnection::connectToBus(address, connectionName);
        // Unique names are unique only within one bus: a restarted bus can give ":1.5" to another
        // process.
        pids.clear();
        return bus.isConnected();
    }

    // The gate for calls to accessible objects. Nullopt covers an error reply, a lost connection
    // and an earlier stall alike, so callers need no separate check for these.
    std::optional<QDBusMessage> call(const QString &service, const QString &path, const char *interface,
                                     const char *method, const QVariantList &args = {})
    {
        if (stalled || service.isEmpty() || !bus.isConnected())
            return std::nullopt;
        QDBusMessage m =
            QDBusMessage::createMethodCall(service, path, QString::fromLatin1(interface), QString::fromLatin1(method));
        m.setArguments(args);
        const QDBusMessage reply = bus.call(m, QDBus::Block, callLimitMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return reply;
        const QDBusError::ErrorType error = QDBusError(reply).type();
        // Only running out of time counts as a stall. An error such as an unknown method leaves
        // the flag alone, which lets documentOf go on to its fallback.
        if (error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut)
            stalled = true; // a peer that stalls once is not asked again in this probe
        return std::nullopt;
    }

    std::optional<QDBusMessage> call(const ElementRef &e, const char *interface, const char *method,
                                     const QVariantList &args = {})
    {
        return call(e.busName, e.objectPath, interface, method, args);
    }

    // A failed call and an element without children both give an empty list.
    QList<ElementRef> childrenOfElement(const ElementRef &e)
    {
        auto reply = call(e, accessibleIface, "GetChildren");
        if (!reply || reply->arguments().isEmpty())
            return {};
        return refsFrom(reply->arguments().constFirst()).value_or(QList<ElementRef>{});
    }

    std::optional<qint32> pidOf(const QString &busName)
    {
        if (auto it = pids.constFind(busName); it != pids.constEnd())
            return *it;
        // Asked of the bus itself, which answers for every peer: a peer that
        // stalls does not stall this.
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("GetConnectionUnixProcessID"));
        m << busName;
        const QDBusMessage reply = bus.call(m, QDBus::Block, callLimitMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const qint32 pid = qint32(reply.arguments().constFirst().toUInt());
        // Keeps the cache bounded by dropping it whole; the entries are simply asked for again
        // when needed.
        if (pids.size() > 512)
            pids.clear();
        pids.insert(busName, pid);
        return pid;
    }

    // Toolkits publish the address in different places, so the Document attributes "DocURL" and
    // "URI" are tried first, then the object attribute "url". An empty answer counts as none and
    // moves on to the next source.
    std::optional<QString> addressOf(const ElementRef &document)
    {
        for (const char *name : {"DocURL", "URI"}) {
            auto reply = call(document, "org.a11y.atspi.Document", "GetAttributeValue", {QString::fromLatin1(name)});
            if (reply && !reply->arguments().isEmpty()) {
                const QString value = reply->arguments().constFirst().toString();
                if (!value.isEmpty())
                    return value;
            }
        }
        auto reply = call(document, accessibleIface, "GetAttributes");
        if (!reply || reply->arguments().isEmpty())
            return std::nullopt;
        const QString url = attributesFrom(reply->arguments().constFirst())
                                .value_or(QMap<QString, QString>{})
                                .value(QStringLiteral("url"));
        return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
    }

    // The web document under a window: one Collection search when the
    // toolkit offers it, else a short breadth-first look at the roles.
    std::optional<ElementRef> documentOf(const ElementRef &window)
    {
        QDBusArgument rule;
        constexpr int matchAll = 1;
        constexpr int matchAny = 2;
        // A bit set of roles in 32-bit words. Role 82 falls in word 2 as bit 18 and role 95 in
        // word 2 as bit 31. The shift is unsigned because bit 31 doesn't fit a positive int.
        QList<int> roles{0, 0, 0, 0};
        roles[roleDocumentFrame / 32] |= int(1u << (roleDocumentFrame % 32));
        roles[roleDocumentWeb / 32] |= int(1u << (roleDocumentWeb % 32));
        rule.beginStructure();
        rule << QList<int>{0, 0} << matchAll;
        // The map is empty, but its key and value types must be named so that the argument gets
        // the right D-Bus signature.
        rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        rule.endMap();
        // Roles need matchAny: an element has one role, so asking for both at once would find
        // nothing. The empty states, attributes and interfaces set no condition.
        rule << matchAll << roles << matchAny << QStringList() << matchAll << false;
        rule.endStructure();
        // Asks for a single match, as only the first is used.
        if (auto reply =
                call(window, "org.a11y.atspi.Collection", "GetMatches", {QVariant::fromValue(rule), uint(1), 1, true});
            reply && !reply->arguments().isEmpty()) {
            const QList<ElementRef> found = refsFrom(reply->arguments().constFirst()).value_or(QList<ElementRef>{});
            if (!found.isEmpty())
                return found.constFirst();
        }
        // Reached when Collection is missing and also when it finds nothing. The window itself is
        // the first element looked at, at depth 0.
        std::deque<std::pair<ElementRef, int>> queue{{window, 0}};
        int looked = 0;
        // The stall flag is tested here because calls after a stall fail at once, and the loop
        // would only run through the queue for nothing.
        while (!queue.empty() && looked < searchNodes && !stalled) {
            // Copies the pair, since pop_front destroys the original.
            auto [element, depth] = queue.front();
            queue.pop_front();
            ++looked;
            auto role = call(element, accessibleIface, "GetRole");
            if (role && !role->arguments().isEmpty()) {
                const uint r = role->arguments().constFirst().toUInt();
                if (r == roleDocumentWeb || r == roleDocumentFrame)
                    return element;
            }
            // Elements at depth 5 still have their role read but aren't expanded. An element whose
            // role couldn't be read is expanded all the same.
            if (depth < searchDepth)
                for (const ElementRef &child : childrenOfElement(element))
                    queue.emplace_back(child, depth + 1);
        }
        return std::nullopt;
    }
};

AtspiBrowserWindows::AtspiBrowserWindows(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    // The object's address makes the name its own, so two instances don't end up sharing one
    // connection.
    d->connectionName = QStringLiteral("velto-rooms-") + QString::number(quintptr(this), 16);
    m_enabled = readEnabled().value_or(false);
    QDBusConnection::sessionBus().connect(a11yService, a11yPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QStringLiteral("PropertiesChanged"), this,
                                          SLOT(onStatusChanged(QDBusMessage)));
}

AtspiBrowserWindows::~AtspiBrowserWindows()
{
    QDBusConnection::sessionBus().disconnect(a11yService, a11yPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                             QStringLiteral("PropertiesChanged"), this,
                                             SLOT(onStatusChanged(QDBusMessage)));
    // Qt holds named connections in a table of its own, so destroying `bus` alone would not close
    // this one.
    QDBusConnection::disconnectFromBus(d->connectionName);
}

void AtspiBrowserWindows::onStatusChanged(const QDBusMessage &signal)
{
    // Read only in the signal's own types: a change of another shape is none.
    const auto interface = DBus::argument<QString>(signal, 0);
    const auto changed = DBus::argument<QVariantMap>(signal, 1);
    const auto invalidated = DBus::argument<QStringList>(signal, 2);
    if (!interface || !changed || !invalidated || *interface != QLatin1String("org.a11y.Status"))
        return;
    // The signal carries either the new value or just the name of the changed property. In the
    // second case the value is fetched with a blocking call, and no answer means off.
    if (auto it = changed->constFind(QStringLiteral("IsEnabled")); it != changed->constEnd()) {
        if (const auto on = DBus::read<bool>(*it))
            m_enabled = *on;
    } else if (invalidated->contains(QStringLiteral("IsEnabled")))
        m_enabled = readEnabled().value_or(false);
}

// Answers from the remembered value, so a probe with accessibility off costs no bus call.
bool AtspiBrowserWindows::accessibilityOn()
{
    return m_enabled;
}

// Clears what holds for one probe only. The connection and process ids stay, as they remain valid
// across probes.
void AtspiBrowserWindows::beginProbe()
{
    QMutexLocker lock(&d->mutex);
    d->stalled = false;
    d->childrenOf = {};
    d->children.clear();
}

// Goes through the registry's applications and returns the first whose bus name belongs to the
// process. It also opens the connection, so it must come before the other steps, which find
// nothing without one. An unknown process id equals no pid and is passed over.
std::optional<ElementRef> AtspiBrowserWindows::application(qint32 pid)
{
    QMutexLocker lock(&d->mutex);
    if (pid <= 0 || !d->connect())
        return std::nullopt;
    const ElementRef root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const ElementRef &app : d->childrenOfElement(root))
        if (d->pidOf(app.busName) == pid)
            return app;
    return std::nullopt;
}

// Lists the application's windows, which windows() then reuses, and returns the first whose state
// set includes active. A window that gives no state is skipped.
std::optional<ElementRef> AtspiBrowserWindows::activeWindow(const ElementRef &app)
{
    QMutexLocker lock(&d->mutex);
    d->childrenOf = app;
    d->children = d->childrenOfElement(app);
    for (const ElementRef &window : std::as_const(d->children)) {
        auto reply = d->call(window, accessibleIface, "GetState");
        if (!reply || reply->arguments().isEmpty())
            continue;
        if (const auto state = stateFrom(reply->arguments().constFirst()); state && has(*state, stateActive))
            return window;
    }
    return std::nullopt;
}

QList<ElementRef> AtspiBrowserWindows::windows(const ElementRef &app, int max)
{
    QMutexLocker lock(&d->mutex);
    // Asks again only for another application than the one listed last; an empty list counts as
    // listed too.
    if (d->childrenOf != app) {
        d->childrenOf = app;
        d->children = d->childrenOfElement(app);
    }
    return d->children.mid(0, max);
}

// Looks at one document per window: if the one found has no address, no other is tried. The lock
// is taken per window.
std::optional<QString> AtspiBrowserWindows::documentAddress(const ElementRef &window)
{
    QMutexLocker lock(&d->mutex);
    const auto document = d->documentOf(window);
    if (!document)
        return std::nullopt;
    return d->addressOf(*document);
}

} // namespace Velto::Platform::Accessibility
