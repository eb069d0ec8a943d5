// Dictation on GNOME's Wayland session, as a user meets it: gnome-shell 43
// headless (a virtual monitor, XWayland) with GNOME's settings daemon for
// keyboard shortcuts and the desktop portal, on a private system and session
// bus, in a private mount and network namespace (XWayland's display sockets
// and the stand-in's loopback are this test's own). The app, signed in
// through the stand-in, finds no global-shortcuts portal; its own "Set up a
// keyboard shortcut" button (pressed over the accessibility bus, as a screen
// reader would) adds a GNOME shortcut; the key, pressed through mutter's
// remote-desktop input, starts a dictation, the sentence plays into the
// microphone, and the key again finishes it: the words must land in a native
// GTK entry, typed through the desktop portal's remote keyboard once the
// user allowed it in GNOME's "Remote desktop" dialog. Velto quit, the key
// starts it again and that press dictates.

#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Support/DesktopProcesses.h"
#include "Support/FileLines.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

// What Velto's window says while the desktop's dialog asks.
constexpr const char *kAsking =
    "Your desktop is asking whether Velto may use its keyboard: that's how your words reach other apps.";
const QString kSaid = QStringLiteral("please send the quarterly report to the whole team before friday");

// Why the private namespaces could not be made; empty once they are.
QString namespaceFailure = QStringLiteral("not entered");

/// Enters a mount and network namespace of this process's own, before any
/// thread starts: XWayland's display sockets (in /tmp/.X11-unix, and the
/// abstract ones of the network namespace) can't meet another test's X
/// server, and loopback is this test's alone.
QString enterPrivateNamespaces()
{
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
        return QStringLiteral("no private namespaces here (unshare: %1); the test needs root or CAP_SYS_ADMIN")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("the mounts could not be made private");
    ::mkdir("/tmp/.X11-unix", 01777);
    if (::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777") != 0)
        return QStringLiteral("no private /tmp/.X11-unix");
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &lo) == 0
                    && (lo.ifr_flags |= IFF_UP | IFF_RUNNING, ::ioctl(fd, SIOCSIFFLAGS, &lo) == 0);
    if (fd >= 0)
        ::close(fd);
    return up ? QString() : QStringLiteral("loopback could not be brought up in the private network namespace");
}

/// GNOME's form of a key ("<Super><Alt>d") as keysyms to press, modifiers first.
QList<quint32> keysymsOf(const QString &accelerator)
{
    QList<quint32> keys;
    QString rest = accelerator;
    while (rest.startsWith(u'<')) {
        const qsizetype end = rest.indexOf(u'>');
        if (end < 0)
            return {};
        const QString m = rest.mid(1, end - 1).toLower();
        if (m == u"super")
            keys << 0xffeb;
        else if (m == u"alt")
            keys << 0xffe9;
        else if (m == u"control" || m == u"primary" || m == u"ctrl")
            keys << 0xffe3;
        else if (m == u"shift")
            keys << 0xffe1;
        else
            return {};
        rest = rest.mid(end + 1);
    }
    const QString key = rest.toLower();
    if (key.size() == 1 && key.at(0).unicode() < 128)
        keys << key.at(0).unicode();
    else if (key == u"space")
        keys << 0x20;
    else if (key.startsWith(u'f') && key.mid(1).toInt() >= 1)
        keys << 0xffbe + key.mid(1).toInt() - 1;
    else
        return {};
    return keys;
}

class DictationOnGnome : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!namespaceFailure.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(namespaceFailure.toStdString());
        for (const char *tool :
             {"gnome-shell", "dbus-daemon", "espeak-ng", "pacat", "gnome-keyring-daemon", "gsettings"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                VELTO_SYSTEM_SERVICE_UNAVAILABLE(std::string(tool) + " is not installed");
        for (const char *file : {"/usr/libexec/gsd-media-keys", "/usr/bin/python3", "/usr/libexec/xdg-desktop-portal",
                                 "/usr/libexec/xdg-desktop-portal-gnome"})
            if (!QFileInfo::exists(QLatin1String(file)))
                VELTO_SYSTEM_SERVICE_UNAVAILABLE(std::string(file) + " is not installed");
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char *folder : {".config/Velto", ".local/share", ".local/state", ".cache"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QLatin1String(folder)));
        if (const QString why = pulse.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        if (IsSkipped())
            return;
        // The stand-in first: GNOME's shortcut daemon, which may start
        // Velto itself, points it there.
        ASSERT_NO_FATAL_FAILURE(startStandin());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(startBuses());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(startGnome());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(startKeyring());
        if (IsSkipped())
            return;

        // Signed in, past the first run, words made on this computer.
        QFile defaults(home.filePath(".config/Velto/defaults.json"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(
            "{\n    \"onboardingDone\": {\"bool\": true},\n    \"dictationOutput\": {\"string\": \"Instant\"}\n}\n");
        defaults.close();
        Velto::Platform::SecretServiceKeychain keychain;
        ASSERT_TRUE(runTask(keychain.saveToken(QStringLiteral("standin_selftest")), 20s));
        ASSERT_NO_FATAL_FAILURE(speak());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(accessibilityOn());
        if (IsSkipped())
            return;
    }

    void TearDown() override
    {
        // VELTO_KEEP_RUN keeps a passing run's home too, for its screenshots.
        if (HasFailure() || qEnvironmentVariableIsSet("VELTO_KEEP_RUN")) {
            home.setAutoRemove(false);
            runtime.setAutoRemove(false);
            std::cout << "the run's home is kept in " << home.path().toStdString() << " and its runtime folder in "
                      << runtime.path().toStdString() << std::endl;
        }
        if (bus)
            bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("gnome-test"));
    }

    /// What every process of the session runs with.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NO_AT_BRIDGE", "XAUTHORITY",
                                 "GSETTINGS_BACKEND", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "GDK_BACKEND"})
            env.remove(QLatin1String(name));
        placeHome(env, home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        env.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("gnome"));
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
        if (!systemBusAddress.isEmpty())
            env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBusAddress);
        if (!sessionBusAddress.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBusAddress);
        // A Velto started by GNOME's shortcut talks to the stand-in too.
        env.insert(QStringLiteral("VELTO_API_URL"), apiUrl);
        env.insert(QStringLiteral("VELTO_WEB_URL"), apiUrl);
        env.insert(QStringLiteral("VELTO_SPEECH_URL"), speechUrl);
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
        if (!xDisplay.isEmpty()) {
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
            env.insert(QStringLiteral("DISPLAY"), xDisplay);
            if (!xAuthority.isEmpty())
                env.insert(QStringLiteral("XAUTHORITY"), xAuthority);
        }
        return env;
    }

    static QString busAddress(QProcess &daemon)
    {
        if (!daemon.waitForStarted(5000))
            return {};
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains('\n') && waited.elapsed() < 10000 && daemon.state() == QProcess::Running) {
            daemon.waitForReadyRead(200);
            out += daemon.readAllStandardOutput();
        }
        return QString::fromUtf8(out).trimmed();
    }

    // gnome-shell 43 stops without a system bus: one of the test's own,
    // where nothing (no logind, no accounts service) answers.
    void startBuses()
    {
        const QString config = runtime.filePath(QStringLiteral("system-bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n  <type>system</type>\n"
                   "  <listen>unix:dir="
                   + runtime.path().toUtf8()
                   + "</listen>\n  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        file.close();
        systemBus.process.setProcessEnvironment(environment());
        systemBus.process.start(QStringLiteral("dbus-daemon"),
                                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                 QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        systemBusAddress = busAddress(systemBus.process);
        if (systemBusAddress.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the private system bus did not start");
        // The session bus starts GNOME's services (dconf, the accessibility
        // bus, the desktop portal) from their service files, in this environment.
        sessionBus.process.setProcessEnvironment(environment());
        sessionBus.process.start(QStringLiteral("dbus-daemon"),
                                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        sessionBusAddress = busAddress(sessionBus.process);
        if (sessionBusAddress.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the private session bus did not start");
        qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBusAddress.toUtf8());
        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(sessionBusAddress, QStringLiteral("gnome-test")));
        ASSERT_TRUE(bus->isConnected());
    }

    // XWayland's sockets, in this namespace's own folder.
    static QStringList xSockets()
    {
        return QDir(QStringLiteral("/tmp/.X11-unix"))
            .entryList({QStringLiteral("X*")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }

    bool owned(const char *name) const { return bus->interface()->isServiceRegistered(QLatin1String(name)).value(); }

    /// Starts gnome-shell until its services and XWayland are up; `again`
    /// after a shell that hung, whose sockets and X authority it clears.
    void launchShell(bool again)
    {
        const QString log = runtime.filePath(QStringLiteral("gnome-shell.log"));
        if (again) {
            for (const QString &socket : xSockets())
                QFile::remove(QStringLiteral("/tmp/.X11-unix/") + socket);
            for (const QString &auth :
                 QDir(runtime.path()).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden))
                QFile::remove(runtime.filePath(auth));
        }
        shell.ownGroup();
        shell.process.setProcessEnvironment(environment());
        shell.process.setProcessChannelMode(QProcess::MergedChannels);
        shell.process.setStandardOutputFile(log, again ? QIODevice::Append : QIODevice::Truncate);
        shell.process.start(QStringLiteral("gnome-shell"),
                            {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                             QStringLiteral("--virtual-monitor"), QStringLiteral("1280x800")});
        if (!shell.process.waitForStarted(10000))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("gnome-shell could not be started: "
                                             + shell.process.errorString().toStdString());
        const bool up = waitUntil(
            [&] {
                return shell.process.state() != QProcess::Running
                       || (owned("org.gnome.Shell") && owned("org.gnome.Mutter.RemoteDesktop")
                           && owned("org.gnome.Shell.Screenshot") && !xSockets().isEmpty());
            },
            60s);
        if (!up || shell.process.state() != QProcess::Running)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("gnome-shell did not start headless: "
                                             + linesOf(log).join(u'\n').right(2000).toStdString());
        // XWayland's display: the lowest in this namespace's own socket folder.
        QStringList sockets = xSockets();
        std::sort(sockets.begin(), sockets.end(),
                  [](const QString &a, const QString &b) { return a.mid(1).toInt() < b.mid(1).toInt(); });
        ASSERT_FALSE(sockets.isEmpty());
        xDisplay = u':' + sockets.first().mid(1);
        const QStringList auth =
            QDir(runtime.path()).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
        if (!auth.isEmpty())
            xAuthority = runtime.filePath(auth.first());
    }

    void startGnome()
    {
        // Input as a remote-desktop client gives it, on this connection: the
        // session ends when its client goes. gnome-shell 43 can hang for good
        // as it starts: it spawns ibus-daemon with a script run between fork
        // and exec, and the forked copy can block on a lock another thread
        // held at the fork while the shell waits for it. A shell that answers
        // no call is started again, up to three times in all.
        for (int attempt = 1;; ++attempt) {
            ASSERT_NO_FATAL_FAILURE(launchShell(attempt > 1));
            if (IsSkipped())
                return;
            const QDBusMessage created = bus->call(QDBusMessage::createMethodCall(
                QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession")));
            if (created.type() == QDBusMessage::ReplyMessage) {
                remoteSession = created.arguments().value(0).value<QDBusObjectPath>().path();
                break;
            }
            if (attempt < 3 && created.errorName() == u"org.freedesktop.DBus.Error.NoReply") {
                std::cout << "gnome-shell answered no call: it starts again" << std::endl;
                shell.end();
                ASSERT_TRUE(waitUntil([&] { return !owned("org.gnome.Shell"); })) << "the hung shell's names stay";
                continue;
            }
            FAIL()
                << created.errorMessage().toStdString() << "\n"
                << linesOf(runtime.filePath(QStringLiteral("gnome-shell.log"))).join(u'\n').right(3000).toStdString();
        }
        const QDBusMessage started =
            bus->call(QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), remoteSession,
                                                     QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                                                     QStringLiteral("Start")));
        ASSERT_EQ(started.type(), QDBusMessage::ReplyMessage) << started.errorMessage().toStdString();
        // The headless seat has a keyboard (and windows a keyboard focus)
        // once the remote keyboard types its first key.
        constexpr quint32 xkShiftL = 0xffe1;
        key(xkShiftL, true);
        key(xkShiftL, false);

        // GNOME's keyboard shortcuts are its settings daemon's.
        mediaKeys.process.setProcessEnvironment(environment());
        mediaKeys.process.setProcessChannelMode(QProcess::MergedChannels);
        mediaKeys.process.setStandardOutputFile(runtime.filePath(QStringLiteral("gsd-media-keys.log")));
        mediaKeys.process.start(QStringLiteral("/usr/libexec/gsd-media-keys"), QStringList{});
        if (!waitUntil([&] { return owned("org.gnome.SettingsDaemon.MediaKeys"); }, 30s))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("GNOME's settings daemon for keyboard shortcuts did not start");
        // Screenshots are GNOME's to allow: its own screenshot tool's name may take them.
        ASSERT_TRUE(bus->registerService(QStringLiteral("org.gnome.Screenshot")));
    }

    /// GNOME Shell opens on its overview: leaves it for the desktop's windows.
    bool leaveOverview()
    {
        const auto overview = [&](const QString &method, const QVariantList &args) {
            QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"),
                                                            QStringLiteral("/org/gnome/Shell"),
                                                            QStringLiteral("org.freedesktop.DBus.Properties"), method);
            m.setArguments(QVariantList{QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive")} + args);
            return bus->call(m);
        };
        return waitUntil(
            [&] {
                overview(QStringLiteral("Set"), {QVariant::fromValue(QDBusVariant(false))});
                const QDBusMessage read = overview(QStringLiteral("Get"), {});
                return read.type() == QDBusMessage::ReplyMessage
                       && !read.arguments().value(0).value<QDBusVariant>().variant().toBool();
            },
            20s);
    }

    /// GNOME's portal asks before it lends an app a keyboard: a "Remote
    /// desktop" dialog whose Share button unlocks once its "Allow remote
    /// interaction" switch is on. It opens behind the app's window (GNOME
    /// gives no focus to a window nobody asked for): the user brings it up
    /// with Alt+Tab, turns the switch on and presses Share, all with keys.
    /// What went wrong; empty once Velto types through the portal.
    QString allowRemoteTyping() { return answerRemoteTyping(true); }

    /// The same dialog answered: Share (`allow`) or Escape, its Cancel.
    QString answerRemoteTyping(bool allow)
    {
        constexpr quint32 xkTab = 0xff09, xkSpace = 0x20, xkReturn = 0xff0d, xkEscape = 0xff1b;
        const QString portalApp = QStringLiteral("xdg-desktop-portal-gnome");
        QString buttons;
        if (!waitUntil(
                [&] {
                    return (buttons = toolOutput({QStringLiteral("buttons"), portalApp})).contains(u"Share");
                },
                30s))
            return QStringLiteral("no consent dialog from the portal (its buttons: %1; applications: %2)")
                .arg(buttons, toolOutput({QStringLiteral("apps")}));
        // Velto's own line says what the dialog asks and why, while it asks.
        if (!waitUntil([&] { return shows(QLatin1String(kAsking)); }, 20s)) {
            screenshot(QStringLiteral("no-consent-line.png"));
            return QStringLiteral("Velto's window said nothing of the desktop's dialog");
        }
        QString focus;
        QStringList seen; // what had the focus, to say where it went astray
        // A tool run takes a while: a few looks give the focus time to move.
        const auto focusIs = [&](const auto &wanted) {
            for (int look = 0; look < 4; ++look) {
                focus = toolOutput({QStringLiteral("focused"), portalApp}).trimmed();
                seen << focus;
                if (wanted(focus))
                    return true;
            }
            return false;
        };
        const auto any = [](const QString &f) { return !f.isEmpty(); };
        // Again while the dialog's window is still on its way.
        const auto switched = [&] {
            switchWindows();
            return focusIs(any);
        };
        if (!waitUntil(switched, 30s)) {
            screenshot(QStringLiteral("no-consent-focus.png"));
            return QStringLiteral("Alt+Tab never gave the portal's dialog the keyboard");
        }
        screenshot(QStringLiteral("consent.png"));
        if (!allow) {
            press({xkEscape});
            if (!waitUntil([&] { return !toolOutput({QStringLiteral("buttons"), portalApp}).contains(u"Share"); }, 20s))
                return QStringLiteral("the dialog stayed after Escape");
            return {};
        }
        // Tab to a control, at most once round the dialog.
        const auto tabTo = [&](const auto &wanted) {
            for (int i = 0; i < 10; ++i) {
                if (focusIs(wanted))
                    return true;
                press({xkTab});
            }
            return false;
        };
        if (!tabTo([](const QString &f) { return f.contains(u"switch") || f.contains(u"Allow remote interaction"); }))
            return QStringLiteral("no \"Allow remote interaction\" switch in the dialog (focus: %1)")
                .arg(seen.join(u'|'));
        press({xkSpace});
        if (!tabTo([](const QString &f) { return f.startsWith(u"push button") && f.endsWith(u"Share"); }))
            return QStringLiteral("no Share button in the dialog (focus: %1)").arg(seen.join(u'|'));
        screenshot(QStringLiteral("consent-allowed.png"));
        press({xkReturn});
        if (!waitUntil([&] { return !toolOutput({QStringLiteral("buttons"), portalApp}).contains(u"Share"); }, 20s))
            return QStringLiteral("the dialog stayed after Share");
        if (!waitUntil(
                [&] { return !linesOf(home.filePath("app.out")).filter(QStringLiteral("typing through")).isEmpty(); },
                20s))
            return QStringLiteral("Velto got no keyboard from the portal");
        return {};
    }

    /// Ends the Velto GNOME's shortcut started for this run: the one whose
    /// runtime folder is this run's.
    void endStartedByGnome()
    {
        const QByteArray ours = "XDG_RUNTIME_DIR=" + runtime.path().toUtf8();
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (pid.toInt() <= 0
                || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != QLatin1String(VELTO_BINARY))
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(ours))
                ::kill(pid.toInt(), SIGTERM);
        }
    }

    /// Whether Velto's window shows something called `name` now.
    bool shows(const QString &name, const QString &application = QStringLiteral("Velto"))
    {
        return toolOutput({QStringLiteral("where"), application, name}).trimmed().split(u'\n').last().contains(u' ');
    }

    /// Alt+Tab, Alt held while GNOME shows its switcher, as a hand does: a
    /// tap of both at once switches nothing.
    void switchWindows()
    {
        constexpr quint32 xkTab = 0xff09, xkAltL = 0xffe9;
        key(xkAltL, true);
        press({xkTab});
        waitUntil([] { return false; }, 800ms);
        key(xkAltL, false);
    }

    void key(quint32 keysym, bool pressed)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), remoteSession,
                                                        QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                                                        QStringLiteral("NotifyKeyboardKeysym"));
        m << keysym << pressed;
        const QDBusMessage reply = bus->call(m);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    /// A click of the left button at (x, y) on the screen, as a pointer
    /// gives it: the pointer goes to the bottom right corner first (the top
    /// left one opens GNOME's overview).
    void click(int x, int y)
    {
        const auto call = [&](const QString &method, const QVariantList &args) {
            QDBusMessage m =
                QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), remoteSession,
                                               QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method);
            m.setArguments(args);
            const QDBusMessage reply = bus->call(m);
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << method.toStdString() << ": " << reply.errorMessage().toStdString();
        };
        call(QStringLiteral("NotifyPointerMotionRelative"), {10000.0, 10000.0});
        call(QStringLiteral("NotifyPointerMotionRelative"),
             {double(x - (screen.width() - 1)), double(y - (screen.height() - 1))});
        constexpr int btnLeft = 0x110;
        call(QStringLiteral("NotifyPointerButton"), {btnLeft, true});
        call(QStringLiteral("NotifyPointerButton"), {btnLeft, false});
    }

    /// Clicks what Velto's window calls `name`, where the accessibility bus
    /// places it; false when it shows nothing of that name.
    bool clickOn(const QString &name, const QString &application = QStringLiteral("Velto"))
    {
        lastTool = toolOutput({QStringLiteral("where"), application, name});
        const QStringList lines = lastTool.trimmed().split(u'\n');
        const QStringList point = lines.last().split(u' ');
        bool xOk = false, yOk = false;
        const int x = point.value(0).toInt(&xOk);
        const int y = point.value(1).trimmed().toInt(&yOk);
        if (!xOk || !yOk)
            return false;
        click(x, y);
        return true;
    }

    /// Presses `keys` down in order and lets go in reverse, as fingers do.
    void press(const QList<quint32> &keys)
    {
        for (quint32 k : keys)
            key(k, true);
        for (auto k = keys.crbegin(); k != keys.crend(); ++k)
            key(*k, false);
    }

    /// The whole screen as GNOME Shell draws it.
    QImage screenshot(const QString &name)
    {
        const QString path = home.filePath(name);
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell.Screenshot"),
                                                        QStringLiteral("/org/gnome/Shell/Screenshot"),
                                                        QStringLiteral("org.gnome.Shell.Screenshot"),
                                                        QStringLiteral("Screenshot"));
        m << false << false << path;
        const QDBusMessage reply = bus->call(m, QDBus::Block, 20000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    void startKeyring()
    {
        const QString why = startSessionKeyring(keyring.process, QStringLiteral("gnome-keyring-daemon"), environment(),
                                                sessionBusAddress.toUtf8(), "gnome", QStringLiteral("gnome-probe"));
        if (!why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    }

    void startStandin()
    {
        const StandinAddresses addresses =
            startSeededStandin(standin.process, QStringLiteral(VELTO_STANDIN), QStringLiteral("standin_selftest"));
        apiUrl = addresses.api;
        speechUrl = addresses.speech;
        ASSERT_FALSE(apiUrl.isEmpty() || speechUrl.isEmpty()) << addresses.output.toStdString();
    }

    void speak()
    {
        const std::optional<RawSpeech> said = speakAt150(kSaid, home.filePath(QStringLiteral("said.wav")));
        ASSERT_TRUE(said) << "espeak-ng said nothing";
        phraseRate = said->rate;
        phrase = said->samples;
    }

    // The session's accessibility switch on, read back: fields are read and
    // written over the accessibility bus here, the one road to a native
    // Wayland window.
    void accessibilityOn()
    {
        const auto call = [&](const QString &method, const QVariantList &args) {
            QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                                            QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.freedesktop.DBus.Properties"), method);
            m.setArguments(args);
            return bus->call(m, QDBus::Block, 10000);
        };
        const QVariantList isEnabled{QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")};
        call(QStringLiteral("Set"), isEnabled + QVariantList{QVariant::fromValue(QDBusVariant(true))});
        const QDBusMessage read = call(QStringLiteral("Get"), isEnabled);
        ASSERT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
        ASSERT_TRUE(read.arguments().value(0).value<QDBusVariant>().variant().toBool());
    }

    QString logs() const { return home.filePath(".local/state/Velto/logs/"); }
    /// Whether Velto's window has the keyboard, as its log last said.
    bool veltoActive() const
    {
        const QStringList lines = dictationLog();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->endsWith(QLatin1String(" app became active"))
                || line->endsWith(QLatin1String(" app resigned active")))
                return line->endsWith(QLatin1String(" app became active"));
        return false;
    }
    QStringList dictationLog() const { return linesOf(logs() + "dictation.log"); }
    qsizetype linesWith(const QString &text) const { return dictationLog().filter(text).size(); }
    qsizetype insertLines() const { return insertLineCount(dictationLog()); }
    QString history() const { return home.filePath(".local/share/Velto/Dictation/history.jsonl"); }
    /// The application of the last dictation in the history that names one.
    QString historyApp() const
    {
        const QStringList lines = linesOf(history());
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (const QString app =
                    QJsonDocument::fromJson(line->toUtf8()).object().value(QStringLiteral("app")).toString();
                !app.isEmpty())
                return app;
        return {};
    }
    std::string trail() const
    {
        return (dictationLog().join(u'\n') + QStringLiteral("\n--- app ---\n")
                + linesOf(home.filePath("app.out")).join(u'\n').right(4000))
            .toStdString();
    }

    void startApp()
    {
        app.process.setProcessEnvironment(environment());
        app.process.setProcessChannelMode(QProcess::MergedChannels);
        app.process.setStandardOutputFile(home.filePath("app.out"));
        app.process.start(QStringLiteral(VELTO_BINARY), QStringList{});
        ASSERT_TRUE(app.process.waitForStarted(10000));
        ASSERT_TRUE(waitUntil(
            [&] {
                return linesWith(QStringLiteral("sync register ok")) > 0 || app.process.state() != QProcess::Running;
            },
            60s))
            << trail();
        ASSERT_EQ(app.process.state(), QProcess::Running) << trail();
    }

    /// Runs the session's tool script (gnome_session_tools.py) with `args`.
    int tool(const QStringList &args, QProcessEnvironment env = {})
    {
        QProcess p;
        p.setProcessEnvironment(env.isEmpty() ? environment() : env);
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(VELTO_GNOME_TOOLS)} + args);
        if (!p.waitForFinished(30000))
            return -1;
        return p.exitCode();
    }

    /// What the tool script printed for `args`.
    QString toolOutput(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(VELTO_GNOME_TOOLS)} + args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QString gsettings(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("gsettings"), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QString lastTool;              ///< what the tool script said last
    const QSize screen{1280, 800}; ///< the virtual monitor
    PulseTestServer pulse;
    EndedProcess systemBus;
    EndedProcess sessionBus;
    EndedProcess shell;
    EndedProcess mediaKeys;
    EndedProcess keyring;
    EndedProcess standin;
    EndedProcess app;
    std::unique_ptr<QDBusConnection> bus;
    QString systemBusAddress;
    QString sessionBusAddress;
    QString xDisplay;
    QString xAuthority;
    QString remoteSession;
    QString apiUrl;
    QString speechUrl;
    QByteArray phrase;
    int phraseRate = 16000;
};

/// The GTK entry of the session's tool script, driven on its stdin.
class WaylandEntry {
public:
    explicit WaylandEntry(QProcessEnvironment env)
    {
        env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        m_process.process.setProcessEnvironment(env);
        m_process.process.start(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral(VELTO_GNOME_TOOLS), QStringLiteral("entry")});
        m_ready = m_process.process.waitForStarted(5000) && ask({}) == QLatin1String("ready");
    }
    bool ok() const { return m_ready; }
    /// Sends `command` (none: only reads) and returns the next line.
    QString ask(const QString &command)
    {
        if (!command.isEmpty())
            m_process.process.write(command.toUtf8() + '\n');
        QElapsedTimer waited;
        waited.start();
        while (!m_process.process.canReadLine() && waited.elapsed() < 20000
               && m_process.process.state() == QProcess::Running)
            m_process.process.waitForReadyRead(100);
        return QString::fromUtf8(m_process.process.readLine()).trimmed();
    }

private:
    EndedProcess m_process;
    bool m_ready = false;
};

TEST_F(DictationOnGnome, TheShortcutSetUpFromTheAppDictatesIntoANativeGtkEntry)
{
    ASSERT_NO_FATAL_FAILURE(startApp());
    // GNOME offers no global shortcuts to apps: nothing is claimed.
    ASSERT_TRUE(waitUntil([&] { return linesWith(QStringLiteral("sensor: no tap")) > 0; }, 30s)) << trail();
    EXPECT_EQ(linesWith(QStringLiteral("chord registered")), 0) << trail();
    // The question is asked, not awaited: the portal the bus starts for it
    // answers a moment later that it binds no keys (or, where it lends
    // another desktop's backend, that the session failed).
    EXPECT_TRUE(waitUntil(
        [&] {
            return linesWith(QStringLiteral("no desktop service binds keys"))
                       + linesWith(QStringLiteral("chord not bound by the desktop"))
                   > 0;
        },
        30s))
        << trail();
    // The bus starts the portal at the app's question; on busy cores the
    // question may time out (the same answer: nothing binds keys) before
    // the portal is up.
    EXPECT_TRUE(waitUntil([&] { return owned("org.freedesktop.portal.Desktop"); }, 30s))
        << "the app asked the desktop portal, which runs without global shortcuts";

    ASSERT_TRUE(leaveOverview()) << "GNOME Shell stayed on its overview";
    screenshot(QStringLiteral("desktop.png"));
    // GNOME asks the user before it lends Velto a keyboard to type with.
    const QString refused = allowRemoteTyping();
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString() << "\n" << trail();
    // GNOME starts its portal on demand: not yet running is no missing portal.
    EXPECT_TRUE(linesOf(home.filePath("app.out")).filter(QStringLiteral("no remote-typing portal")).isEmpty())
        << trail();
    // The user opens the Dictation page and clicks "Set up a keyboard shortcut".
    // A click while GNOME still settles the window may go astray: again
    // until the page shows its key card.
    ASSERT_TRUE(waitUntil(
        [&] {
            return clickOn(QStringLiteral("Dictation"))
                   && waitUntil(
                       [&] {
                           return shows(QStringLiteral("Change key"))
                                  || shows(QStringLiteral("Set up a keyboard shortcut"));
                       },
                       3s);
        },
        40s))
        << "no Dictation button in Velto's window over the accessibility bus: " << lastTool.toStdString() << trail();
    const bool offered = waitUntil([&] { return clickOn(QStringLiteral("Set up a keyboard shortcut")); }, 30s);
    if (!offered)
        screenshot(QStringLiteral("no-set-up.png"));
    ASSERT_TRUE(offered) << "Velto's buttons:\n"
                         << toolOutput({QStringLiteral("buttons"), QStringLiteral("Velto")}).toStdString() << trail();
    ASSERT_TRUE(waitUntil([&] { return linesWith(QStringLiteral("shortcut: set up on ")) > 0; }, 20s)) << trail();
    const QString accelerator = dictationLog()
                                    .filter(QStringLiteral("shortcut: set up on "))
                                    .last()
                                    .section(QStringLiteral("set up on "), 1)
                                    .trimmed();
    const QList<quint32> keys = keysymsOf(accelerator);
    ASSERT_FALSE(keys.isEmpty()) << accelerator.toStdString();
    // GNOME holds it, beside its own shortcuts.
    EXPECT_TRUE(gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
                           QStringLiteral("custom-keybindings")})
                    .contains(QStringLiteral("velto-dictation")));
    std::cout << "shortcut set up on " << accelerator.toStdString() << std::endl;

    // A native Wayland window with the keyboard focus.
    WaylandEntry entry(environment());
    ASSERT_TRUE(entry.ok()) << "the GTK entry did not start on Wayland";
    // GNOME gives a new window the keyboard, or opens it behind Velto's,
    // where the user brings it forward with Alt+Tab. GTK on Wayland places
    // what it shows in its own window, not on the screen: a click at that
    // point meets the entry only when its window opened at the top left, so
    // it is the last resort, when neither window has the keyboard. The
    // entry's word alone is not enough: it may not have heard yet that a
    // click on Velto took the keyboard away.
    QString focus;
    const auto entryHasKeyboard = [&] {
        return (focus = entry.ask(QStringLiteral("focused"))) == u"yes" && !veltoActive();
    };
    const bool focused = waitUntil(entryHasKeyboard, 5s)
                         || waitUntil(
                             [&] {
                                 if (veltoActive())
                                     switchWindows();
                                 else if (!clickOn(QStringLiteral("Words"), QStringLiteral("gtk-entry-fixture")))
                                     return false;
                                 return waitUntil(entryHasKeyboard, 3s);
                             },
                             30s);
    if (!focused)
        screenshot(QStringLiteral("no-focus.png"));
    ASSERT_TRUE(focused) << "the GTK entry never had the keyboard focus: " << focus.toStdString() << " at "
                         << lastTool.toStdString();
    screenshot(QStringLiteral("before.png"));

    // The key once: listening; the sentence; the key again: the words.
    const qsizetype listens = linesWith(QStringLiteral(" listen locked="));
    press(keys);
    ASSERT_TRUE(waitUntil([&] { return linesWith(QStringLiteral(" listen locked=")) > listens; }, 20s)) << trail();

    // What the user sees while listening: the key card names GNOME's key.
    screenshot(QStringLiteral("listening.png"));

    EndedProcess player;
    ASSERT_TRUE(playIntoMicrophone(player.process, pulse.address(), QLatin1String(PulseTestServer::sinkName), phrase,
                                   phraseRate));
    ASSERT_TRUE(player.process.waitForFinished(30000)) << "pacat did not play the sentence";

    const qsizetype inserts = insertLines();
    press(keys);
    QElapsedTimer sinceKeyUp;
    sinceKeyUp.start();
    QString typed;
    const bool landed = waitUntil(
        [&] {
            typed = entry.ask(QStringLiteral("text"));
            return wordsOf(kSaid, typed) >= 9;
        },
        60s);
    const qint64 keyUpToText = sinceKeyUp.elapsed();
    ASSERT_TRUE(landed) << "the words did not land\nGTK entry: " << typed.toStdString() << "\n" << trail();
    std::cout << "key-up to text (9 of 11 words in the GTK entry): " << keyUpToText << " ms" << std::endl;
    // The rest of the sentence follows, key by key.
    ASSERT_TRUE(waitUntil([&] { return insertLines() > inserts; }, 20s)) << trail();
    waitUntil([&] { return wordsOf(kSaid, typed = entry.ask(QStringLiteral("text"))) == 11 && typed.endsWith(u'.'); },
              10s);
    std::cout << "GTK entry on GNOME: " << typed.toStdString() << " (after " << sinceKeyUp.elapsed() << " ms)"
              << std::endl;
    screenshot(QStringLiteral("typed.png"));
    // The dictation is counted under the entry's name as the accessibility
    // bus gives it: the X server Velto runs on sees no window of a native
    // Wayland application.
    QString counted;
    ASSERT_TRUE(waitUntil([&] { return !(counted = historyApp()).isEmpty(); }, 10s))
        << "no application in the history:\n"
        << linesOf(history()).join(u'\n').toStdString();
    EXPECT_EQ(counted, QStringLiteral("gtk-entry-fixture"));
    // GNOME 43's portal hands back no restore token, so each start of the
    // app asks again; within a run the session stays.
    const bool token = linesOf(home.filePath(".config/Velto/defaults.json"))
                           .join(u' ')
                           .contains(QStringLiteral("remoteKeyboardRestoreToken"));
    std::cout << "restore token kept: " << (token ? "yes" : "no") << std::endl;

    // The way back: with no tray Velto quits, and GNOME's shortcut starts
    // it again; that press dictates once Velto is ready.
    app.process.terminate();
    ASSERT_TRUE(app.process.waitForFinished(20000)) << "Velto did not quit";
    const qsizetype before = linesWith(QStringLiteral(" listen locked="));
    press(keys);
    const bool relaunched = waitUntil([&] { return linesWith(QStringLiteral(" listen locked=")) > before; }, 60s);
    endStartedByGnome();
    ASSERT_TRUE(relaunched)
        << "the press that started Velto did not dictate\n"
        << trail() << "\n--- gsd-media-keys ---\n"
        << linesOf(runtime.filePath(QStringLiteral("gsd-media-keys.log"))).join(u'\n').toStdString();
}

// GNOME's "Remote desktop" dialog names no app and takes the keyboard: it
// comes only with Velto's own line in its window, and after Cancel the
// Dictation page asks again without a restart.
TEST_F(DictationOnGnome, TheDesktopAsksAfterVeltosLineAndAgainAfterCancel)
{
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(leaveOverview()) << "GNOME Shell stayed on its overview";
    const QString cancelled = answerRemoteTyping(false);
    ASSERT_TRUE(cancelled.isEmpty()) << cancelled.toStdString() << "\n" << trail();
    ASSERT_TRUE(waitUntil(
        [&] { return !linesOf(home.filePath("app.out")).filter(QStringLiteral("You declined")).isEmpty(); }, 20s))
        << trail();
    // No dialog comes back unasked; the Dictation page offers to ask again.
    ASSERT_TRUE(waitUntil(
        [&] {
            return clickOn(QStringLiteral("Dictation"))
                   && waitUntil([&] { return shows(QStringLiteral("Ask again")); }, 3s);
        },
        40s))
        << "no \"Ask again\" on the Dictation page: "
        << toolOutput({QStringLiteral("buttons"), QStringLiteral("Velto")}).toStdString() << trail();
    EXPECT_FALSE(
        toolOutput({QStringLiteral("buttons"), QStringLiteral("xdg-desktop-portal-gnome")}).contains(u"Share"));
    ASSERT_TRUE(clickOn(QStringLiteral("Ask again"))) << lastTool.toStdString();
    const QString refused = allowRemoteTyping();
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString() << "\n" << trail();
    EXPECT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Ask again")); }, 10s));
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread starts: a threaded process can't take a mount
    // namespace of its own. Listing the tests needs none.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    if (!listing)
        namespaceFailure = enterPrivateNamespaces();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELTO_UNDER_TEST", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int failed = RUN_ALL_TESTS();
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    if (failed == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0)
        return 77;
    return failed;
}
