/*
 * Connects this process to the accessibility bus and answers which application is in front, which
 * windows are open and what their elements hold. X11 is asked first for the front application,
 * with AT-SPI filling in on Wayland, where the frame marked active stands for the window.
 * Private::connect sets up the bus, the reader and the focus events; busAnswers repeats it when
 * the connection is gone. The accessibility status flags are read and set separately, over the
 * session bus.
 */
#include "Platform/Accessibility/AtspiDesktop.h"

#include "Platform/Accessibility/AtspiInternal.h"
#include "Platform/Apps/AppAliases.h"
#include "Platform/DBusAnswer.h"
#include "Platform/Environment.h"
#include "Platform/SessionType.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtDBus/QDBusVariant>

#include <unistd.h>

namespace Velto::Platform::Accessibility {

using namespace Internal;

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");

// The bus launcher may need a moment to start the accessibility bus at the
// first try; later tries sit on the key-down path, so they get the usual
// limit and come at most every 30 seconds.
constexpr int firstAddressLimitMs = 1000;
constexpr qint64 retryAfterMs = 30000;

// Nullopt when the property can't be read in time or isn't a boolean, which keeps "unknown" apart
// from "off".
std::optional<bool> statusFlag(const char *name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    message << QStringLiteral("org.a11y.Status") << QString::fromLatin1(name);
    return DBus::variantReply<bool>(QDBusConnection::sessionBus().call(message, QDBus::Block, callLimitMs));
}

// The reply isn't looked at, so a caller that must know whether the change took effect has to read
// the flag again.
void setStatusFlag(const char *name, bool on)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
    // Properties.Set expects a variant; a bare bool would go out with a different signature.
    message << QStringLiteral("org.a11y.Status") << QString::fromLatin1(name) << QVariant::fromValue(QDBusVariant(on));
    QDBusConnection::sessionBus().call(message, QDBus::Block, callLimitMs);
}

// A Wayland session, whether this process draws on it or on the X server
// beside it (XWayland), which sees only the windows of its own clients.
bool waylandSession()
{
    return QGuiApplication::platformName() == QLatin1String("wayland") || isWaylandSession(ProcessEnvironment());
}

} // namespace

std::optional<bool> StatusSwitches::isEnabled()
{
    return statusFlag("IsEnabled");
}
void StatusSwitches::setEnabled(bool on)
{
    setStatusFlag("IsEnabled", on);
}
std::optional<bool> StatusSwitches::screenReaderEnabled()
{
    return statusFlag("ScreenReaderEnabled");
}
void StatusSwitches::setScreenReaderEnabled(bool on)
{
    setStatusFlag("ScreenReaderEnabled", on);
}

struct AtspiDesktop::Private {
    // Declared before the reader that is built with it, so it is destroyed after that reader.
    FocusTracker tracker;
    QDBusConnection bus{QString()};
    std::unique_ptr<AtspiReader> reader;
    OwnReader own;
    X11Front x11;
    QElapsedTimer sinceAttempt;
    qint32 ownPid = qint32(::getpid());

    // limitMs bounds only the request for the address. On failure it returns quietly and leaves
    // `bus` as it was; busAnswers() shows the outcome.
    void connect(int limitMs)
    {
        // Restarted before anything can fail, so failed tries count towards the 30 second pause as
        // well.
        sinceAttempt.restart();
        QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath, QStringLiteral("org.a11y.Bus"),
                                                              QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, limitMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        const QString address = reply.arguments().constFirst().toString();
        if (address.isEmpty())
            return;
        const QString name = QStringLiteral("velto-a11y-") + QString::number(quintptr(this), 16);
        // Kept in a local first, so a failed try doesn't replace `bus`.
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        if (!connection.isConnected()) {
            // Frees the name: Qt would otherwise return this dead connection at the next try.
            QDBusConnection::disconnectFromBus(name);
            return;
        }
        bus = connection;
        // The reader stays the same object: the probe's worker may hold it.
        if (reader)
            reader->setBus(bus);
        else
            reader = std::make_unique<AtspiReader>(bus, tracker);
        const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
        // Empty service and path subscribe to the signal from every application on the bus.
        bus.connect(QString(), QString(), objectEvents, QStringLiteral("StateChanged"), &tracker,
                    SLOT(onStateChanged(QDBusMessage)));
        bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"),
                    &tracker, SLOT(onFocus(QDBusMessage)));
        // Toolkits send focus events only while someone listens for them.
        // GTK's bridge reads the event name in the lower-case form, Qt's in
        // the D-Bus form, so both are registered.
        for (const QString &event :
             {QStringLiteral("object:state-changed:focused"), QStringLiteral("Object:StateChanged:Focused")}) {
            QDBusMessage listen = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                                 QStringLiteral("/org/a11y/atspi/registry"),
                                                                 QStringLiteral("org.a11y.atspi.Registry"),
                                                                 QStringLiteral("RegisterEvent"));
            listen << event << QStringList() << bus.baseService();
            if (bus.call(listen, QDBus::Block, callLimitMs).type() != QDBusMessage::ReplyMessage) {
                // Where the registry doesn't accept the form with properties and a bus name, the
                // event name is sent alone. The outcome of this second call is ignored: the
                // connection stays usable for reading.
                listen.setArguments({event});
                bus.call(listen, QDBus::Block, callLimitMs);
            }
        }
    }
};

// Tries to connect once with the longer limit, blocking meanwhile.
AtspiDesktop::AtspiDesktop(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->connect(firstAddressLimitMs);
    // Without a bus the reader is still created, on the unconnected placeholder, so reader() has
    // an object to return. A later connect() gives it the real bus.
    if (!d->reader)
        d->reader = std::make_unique<AtspiReader>(d->bus, d->tracker);
}

AtspiDesktop::~AtspiDesktop()
{
    if (d->bus.isConnected())
        QDBusConnection::disconnectFromBus(d->bus.name());
}

// An X11 answer wins. Outside a Wayland session, its absence is final and AT-SPI isn't asked. This
// process itself may be the result, unlike in windows().
std::optional<Frontmost> AtspiDesktop::frontmost()
{
    if (auto front = d->x11.read())
        return front;
    if (!waylandSession() || !busAnswers())
        return std::nullopt;
    // Wayland names no active window (and XWayland none of a native Wayland
    // application): the accessibility frame marked active.
    AtspiReader &atspi = *d->reader;
    const auto apps = atspi.children(
        ElementRef{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")});
    if (!apps)
        return std::nullopt;
    for (const ElementRef &app : *apps) {
        // An application without an active window isn't in front, so the first one that has such a
        // window and a known process id is taken.
        if (!atspi.focusedWindow(app))
            continue;
        const auto pid = atspi.pidOf(app.busName);
        if (!pid)
            continue;
        const QString name = atspi.text(app, Attribute::title).value_or(QString());
        // The link names the running program, such as /proc/4242/exe for process 4242. The target
        // is empty when the link can't be read.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(*pid)).symLinkTarget();
        Frontmost front{*pid, Apps::identityFor(QString(), QString(), name, exe), name, std::nullopt};
        front.entry = Apps::entryFor(QString(), QString(), name, exe);
        return front;
    }
    return std::nullopt;
}

// Tells whether the bus is connected and, if not, may first try to reconnect. Ten seconds after a
// failed try it answers false at once; after 31 seconds it tries again, blocking while it does.
bool AtspiDesktop::busAnswers()
{
    if (!d->bus.isConnected() && d->sinceAttempt.elapsed() > retryAfterMs) {
        d->connect(callLimitMs);
        if (!d->reader)
            d->reader = std::make_unique<AtspiReader>(d->bus, d->tracker);
    }
    return d->bus.isConnected();
}

qint32 AtspiDesktop::ownPid() const
{
    return d->ownPid;
}

// The connection alone isn't enough: the session's IsEnabled flag must be on too, and an
// unreadable flag counts as off.
bool AtspiDesktop::allowed()
{
    return busAnswers() && statusFlag("IsEnabled").value_or(false);
}

// Chooses by the platform this process draws on, not by the session: under XWayland it lists X11
// windows, where frontmost() could still turn to AT-SPI. On Wayland the list has one window at
// most.
QList<DesktopWindow> AtspiDesktop::windows()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return d->x11.windows();
    if (!allowed())
        return {};
    // Wayland names no windows: the active frame of another process.
    AtspiReader &atspi = *d->reader;
    const auto apps = atspi.children(
        ElementRef{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")});
    for (const ElementRef &app : apps.value_or(QList<ElementRef>{})) {
        const auto pid = atspi.pidOf(app.busName);
        if (!pid || *pid == d->ownPid)
            continue;
        const auto frame = atspi.focusedWindow(app);
        if (!frame)
            continue;
        DesktopWindow window;
        window.pid = *pid;
        window.ordinary = true;
        if (auto name = atspi.text(app, Attribute::title); name && !name->isEmpty())
            window.app = *name;
        // Without readable extents the frame is a null rectangle, but the window is still
        // returned.
        window.frame = atspi.extents(*frame).value_or(QRect());
        return {window};
    }
    return {};
}

std::optional<QList<TextPiece>> AtspiDesktop::texts(const DesktopWindow &window)
{
    return d->reader->windowTexts(window);
}

// The reader is created once and only has its bus replaced on reconnecting, so this reference
// stays valid as long as the desktop object lives.
Reader &AtspiDesktop::reader()
{
    return *d->reader;
}

Reader &AtspiDesktop::ownReader()
{
    return d->own;
}

} // namespace Velto::Platform::Accessibility

#include "moc_AtspiDesktop.cpp"
