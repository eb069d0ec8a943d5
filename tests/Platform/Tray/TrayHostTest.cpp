// The tray host as the desktop shows it: a StatusNotifierWatcher on a
// private session bus whose host comes and goes, and an XEmbed tray (a
// second client of a private X server owning _NET_SYSTEM_TRAY_S0) started
// and stopped. Its own main starts the display before the application.

#include "Platform/Tray/SystemTrayHost.h"
#include "Support/PrivateBus.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"
#include "XvfbTestMain.h"

#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Velto;
using namespace Velto::Testing;

namespace {

XvfbDisplay *display = nullptr;

/// The watcher side of a StatusNotifierItem desktop: the property the tray
/// host reads and the signals it follows.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    explicit FakeWatcher(QDBusConnection bus) : m_bus(std::move(bus)) {}
    bool hostRegistered() const { return m_host; }
    void setHost(bool host)
    {
        m_host = host;
        m_bus.send(QDBusMessage::createSignal(
            QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
            host ? QStringLiteral("StatusNotifierHostRegistered") : QStringLiteral("StatusNotifierHostUnregistered")));
    }

private:
    QDBusConnection m_bus;
    bool m_host = false;
};

/// A tray of the XEmbed kind: another client owning the tray selection.
class XEmbedTray {
public:
    explicit XEmbedTray(const QByteArray &name) : m_c(xcb_connect(name.constData(), nullptr)) {}
    ~XEmbedTray() { xcb_disconnect(m_c); }
    bool start()
    {
        if (xcb_connection_has_error(m_c))
            return false;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        auto *atom = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return false;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_c, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(m_c);
        return true;
    }
    /// The tray's window goes, as when the panel quits.
    void stop()
    {
        xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_window = 0;
};

} // namespace

TEST(SystemTrayHost, FollowsAnXEmbedTrayStartedAndStopped)
{
    if (!display || !display->ok() || QGuiApplication::platformName() != QLatin1String("xcb"))
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    PrivateBus bus; // no watcher on it: only the X server can answer
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
    Platform::SystemTrayHost host(bus.address);
    EXPECT_FALSE(host.present()) << "plain X server: no tray";
    QSignalSpy changes(&host, &Platform::TrayHost::presentChanged);

    XEmbedTray tray(display->name());
    ASSERT_TRUE(tray.start());
    EXPECT_TRUE(waitUntil([&] { return host.present(); }));
    tray.stop();
    EXPECT_TRUE(waitUntil([&] { return !host.present(); }));
    EXPECT_EQ(changes.count(), 2);

    // A tray already running when the app starts counts from the start.
    XEmbedTray running(display->name());
    ASSERT_TRUE(running.start());
    ASSERT_TRUE(waitUntil([&] { return host.present(); }));
    Platform::SystemTrayHost later(bus.address);
    EXPECT_TRUE(later.present());
}

TEST(SystemTrayHost, FollowsAStatusNotifierWatcherAndItsHost)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
    Platform::SystemTrayHost host(bus.address);
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.present()) << "no watcher (GNOME without its extension): no tray";

    QDBusConnection desktop = QDBusConnection::connectToBus(bus.address, QStringLiteral("desktop"));
    FakeWatcher watcher(desktop);
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                       QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    // A watcher without a host (a panel not up yet) is no tray.
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.present());
    watcher.setHost(true);
    EXPECT_TRUE(waitUntil([&] { return host.present(); }));
    watcher.setHost(false);
    EXPECT_TRUE(waitUntil([&] { return !host.present(); }));
    watcher.setHost(true);
    EXPECT_TRUE(waitUntil([&] { return host.present(); }));
    // The watcher goes with its desktop.
    desktop.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(waitUntil([&] { return !host.present(); }));

    // One already up when the app starts counts from the start.
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    Platform::SystemTrayHost later(bus.address);
    EXPECT_TRUE(waitUntil([&] { return later.present(); }));
}

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QGuiApplication>(argc, argv, &display);
}

#include "TrayHostTest.moc"
