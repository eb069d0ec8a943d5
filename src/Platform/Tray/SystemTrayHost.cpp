/*
 * Keeps two flags, one for a notifier host on the bus and one for an X11 tray selection owner, and
 * answers present when either holds. The constructor settles the X11 flag at once with blocking
 * requests, while the bus flag follows later from an asynchronous read. After that, bus signals
 * start new reads and XFixes events come in through the native event filter. Both paths end in
 * update(), which takes both flags, so each caller passes the other one back unchanged.
 */
#include "Platform/Tray/SystemTrayHost.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace Velto::Platform {

namespace {

const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// Null on any platform plugin but xcb, which makes watchX11() leave the X11 flag false and install
// no filter.
xcb_connection_t *appConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

int defaultScreen()
{
    // DISPLAY is ":n" or ":n.s"; the screen number follows the last dot.
    const QByteArray display = qgetenv("DISPLAY");
    // The dot counts only after the colon, since a host name may hold dots too: ":0.1" gives 1,
    // while "a.b:0" has its dot at 1 and its colon at 3 and gives 0.
    const int colon = display.lastIndexOf(':');
    const int dot = display.lastIndexOf('.');
    return dot > colon && colon >= 0 ? display.mid(dot + 1).toInt() : 0;
}

// Null when the display has no screen `n`; watchX11() then gives up.
xcb_screen_t *screenNumbered(xcb_connection_t *c, int n)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
        if (i == n)
            return it.data;
    return nullptr;
}

} // namespace

SystemTrayHost::SystemTrayHost(const QString &busAddress, QObject *parent)
    : TrayHost(parent),
      // A bus of its own gets a connection of its own: a name used before
      // would hand back that earlier connection, whatever bus it was on.
      m_bus(busAddress.isEmpty()
                ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(busAddress,
                                                QStringLiteral("velto-tray-host-%1").arg(quintptr(this), 0, 16))),
      m_ownBus(!busAddress.isEmpty())
{
    watchX11();
    watchBus();
}

SystemTrayHost::~SystemTrayHost()
{
    // The application may be gone before this object, and its filters with it.
    if (m_watchingX11 && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    if (m_ownBus)
        QDBusConnection::disconnectFromBus(m_bus.name());
}

void SystemTrayHost::watchBus()
{
    // Without a connection the bus flag stays false and the X11 part alone decides.
    if (!m_bus.isConnected())
        return;
    const QString service = QString::fromLatin1(watcherService);
    const QString path = QString::fromLatin1(watcherPath);
    auto *services = new QDBusServiceWatcher(
        service, m_bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(services, &QDBusServiceWatcher::serviceRegistered, this, &SystemTrayHost::readWatcher);
    connect(services, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // Outdates a read still on its way, which could otherwise bring back a host after its
        // watcher has left.
        ++m_reads;
        update(false, m_xembed);
    });
    // The slot takes no arguments, so whatever a signal carries is dropped and the property is
    // read afresh.
    for (const char *name : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(service, path, watcherInterface, QString::fromLatin1(name), this, SLOT(readWatcher()));
    m_bus.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                  this, SLOT(readWatcher()));
    // Asked after the watches are on, so no change falls between the two.
    readWatcher();
}

void SystemTrayHost::readWatcher()
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Each read takes the next number. If read 1 is waiting when a signal starts read 2, the
    // answer to 1 finds m_reads at 2 and is ignored, whichever comes first.
    const quint64 read = ++m_reads;
    // Gives up after 5 seconds, which arrives as an error and so counts as no host. As a child of
    // this object, the call's watcher can't outlive it.
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, read](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        if (read != m_reads)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *done;
        // No watcher, or one that doesn't know: no host.
        update(!reply.isError() && reply.value().variant().toBool(), m_xembed);
    });
}

void SystemTrayHost::watchX11()
{
    xcb_connection_t *c = appConnection();
    if (!c)
        return;
    const int screenNumber = defaultScreen();
    xcb_screen_t *screen = screenNumbered(c, screenNumber);
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
    // The 0 asks for the atom to be made if it doesn't exist yet, so a tray that starts later can
    // still be recognised by it.
    if (xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr)) {
        m_selection = atom->atom;
        std::free(atom);
    }
    if (!screen || !m_selection)
        return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // Without XFixes no filter is installed, and the owner found below stays the answer for good.
    if (xfixes && xfixes->present) {
        // XFixes answers nothing before it is told the version spoken.
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        m_firstEvent = xfixes->first_event;
        xcb_xfixes_select_selection_input(c, screen->root, m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        qGuiApp->installNativeEventFilter(this);
        m_watchingX11 = true;
    }
    // Asked after the watch is on, so no change falls between the two.
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
    // Set without update(): this runs inside the constructor, before anyone can be connected to
    // presentChanged.
    m_xembed = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    xcb_flush(c);
}

bool SystemTrayHost::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    // Extension event numbers are given out by the server, hence the base read in watchX11().
    if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection != m_selection)
        return false;
    // A tray took the selection, or its window or client went.
    update(m_notifierHost,
           notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE);
    // Never claims the event, so Qt and other filters still get it.
    return false;
}

void SystemTrayHost::update(bool notifierHost, bool xembed)
{
    // Compares the combined answer and not the flags: when an XEmbed tray is already there and a
    // notifier host joins it, present() stays true and nothing is emitted.
    const bool before = present();
    m_notifierHost = notifierHost;
    m_xembed = xembed;
    if (present() != before)
        emit presentChanged(present());
}

} // namespace Velto::Platform

#include "moc_SystemTrayHost.cpp"
