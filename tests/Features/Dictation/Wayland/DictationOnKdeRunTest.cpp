// Dictation on KDE Plasma's Wayland session, headless: kwin_wayland on a
// virtual output with XWayland, the desktop portal with KDE's backend on a
// private session bus, the app signed in through the stand-in. The user's
// key (Alt+Space, bound through the global-shortcuts portal) is held with
// KWin's fake input while a sentence plays into the microphone; the words
// must land in a native GTK entry, typed through the remote-desktop portal
// (allowed in Plasma's own dialog where it asks), or with the session's
// accessibility on written into the entry over the accessibility bus.

#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Support/DesktopProcesses.h"
#include "Support/FileLines.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtGui/QImage>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <iostream>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

const QString kSaid = QStringLiteral("please send the quarterly report to the whole team before friday");
constexpr int keyEnter = 28; // evdev codes, as KWin's fake input takes them
constexpr int keyLeftAlt = 56;
constexpr int keySpace = 57;

/// The KDE portal's program, from its desktop entry (its place differs
/// between architectures).
QString kdePortalProgram()
{
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                 QStringLiteral("org.freedesktop.impl.portal.desktop.kde.desktop"));
    if (entry.isEmpty())
        return {};
    QSettings desktop(entry, QSettings::IniFormat);
    const QString exec = desktop.value(QStringLiteral("Desktop Entry/Exec")).toString().section(u' ', 0, 0);
    return QFileInfo(exec).isExecutable() ? exec : QString();
}

/// Where a KWin script of the test's own answers over the bus.
class CaptionReceiver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velto.test")
public:
    QString text;
    bool answered = false;
public slots:
    void answer(const QString &said)
    {
        text = said;
        answered = true;
    }
};

class DictationOnKde : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool :
             {"kwin_wayland", "Xwayland", "dbus-daemon", "espeak-ng", "pacat", "gnome-keyring-daemon"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                VELTO_SYSTEM_SERVICE_UNAVAILABLE(std::string(tool) + " is not installed");
        portalProgram = QStringLiteral("/usr/libexec/xdg-desktop-portal");
        kdePortal = kdePortalProgram();
        if (!QFileInfo(portalProgram).isExecutable() || kdePortal.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("xdg-desktop-portal and xdg-desktop-portal-kde are not installed");
        if (!QFileInfo(QStringLiteral(VELTO_FAKE_KEYS)).isExecutable())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the fake-input client was not built (libwayland-dev and "
                                             "plasma-wayland-protocols are needed)");
        ASSERT_TRUE(home.isValid());
        for (const char *folder :
             {".config/Velto", ".local/share", ".local/state", ".cache", "runtime", "apps/applications", "bin"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QLatin1String(folder)));
        QFile::setPermissions(home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // XWayland's socket goes where every X server's does.
        QDir().mkpath(QStringLiteral("/tmp/.X11-unix"));

        // Plasma's KRunner takes Alt+Space by default, and kglobalaccel then
        // gives Velto's shortcut no key although the portal names it. This
        // user moved KRunner to Alt+F2 alone, freeing Alt+Space; the other
        // kept KRunner's keys (written down, so kglobalaccel holds them
        // from its start, not whenever it reads KRunner's own file).
        QFile shortcuts(home.filePath(".config/kglobalshortcutsrc"));
        ASSERT_TRUE(shortcuts.open(QIODevice::WriteOnly));
        shortcuts.write(QByteArray("[org.kde.krunner.desktop]\n_k_friendly_name=KRunner\n_launch=")
                        + (freeAltSpace ? "Alt+F2" : "Alt+Space\\tAlt+F2") + ",Alt+Space\\tAlt+F2,KRunner\n");
        shortcuts.close();
        ASSERT_NO_FATAL_FAILURE(startBus());
        // The keyring takes the secret service before anything on the bus
        // can ask for it (D-Bus would start a locked one with no login
        // collection), and holds the token before the app looks.
        if (const QString why = startSessionKeyring(keyring.process, QStringLiteral("gnome-keyring-daemon"), base(),
                                                    busAddress.toUtf8(), "kde", QStringLiteral("kde-keyring-probe"));
            !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
        {
            Platform::SecretServiceKeychain keychain;
            ASSERT_TRUE(runTask(keychain.saveToken(QStringLiteral("standin_selftest")), 20s));
        }
        if (const QString why = pulse.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        ASSERT_NO_FATAL_FAILURE(startKwin());
        ASSERT_NO_FATAL_FAILURE(catchSettings());
        ASSERT_NO_FATAL_FAILURE(watchPortal());
        ASSERT_NO_FATAL_FAILURE(startPortals());
        ASSERT_NO_FATAL_FAILURE(startKeys());

        // Signed in, past the first run.
        ASSERT_NO_FATAL_FAILURE(writeDefaults(true));
        ASSERT_NO_FATAL_FAILURE(startStandin());
        ASSERT_NO_FATAL_FAILURE(speak());
    }

    void TearDown() override
    {
        if (HasFailure()) {
            home.setAutoRemove(false);
            std::cout << "the run's home is kept in " << home.path().toStdString() << std::endl;
        }
    }

    /// The app's settings: the first run done on this computer or not.
    void writeDefaults(bool onboardingDone)
    {
        QFile defaults(home.filePath(".config/Velto/defaults.json"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(QByteArray("{\n    \"onboardingDone\": {\"bool\": ") + (onboardingDone ? "true" : "false")
                       + "},\n    \"dictationOutput\": {\"string\": \"Instant\"}\n}\n");
        defaults.close();
    }

    /// What every process of the desktop runs in.
    QProcessEnvironment base() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *gone : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                                 "AT_SPI_BUS_ADDRESS", "GDK_BACKEND", "SESSION_MANAGER"})
            env.remove(QLatin1String(gone));
        placeHome(env, home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath("runtime"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"),
                   home.filePath("apps") + QStringLiteral(":/usr/local/share:/usr/share"));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
        env.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        // Applications join the accessibility bus only where the case has it on.
        if (!accessibility)
            env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        if (!busAddress.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        if (!pulse.address().isEmpty())
            env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
        if (kwinUp)
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        return env;
    }

    void startBus()
    {
        // Services it starts on demand (the permission store, the
        // documents portal) inherit this environment.
        bus.process.setProcessEnvironment(base());
        bus.process.start(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!bus.process.waitForReadyRead(5000))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon did not start");
        busAddress = QString::fromUtf8(bus.process.readLine()).trimmed();
        connection =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(busAddress, QStringLiteral("kde-run")));
        ASSERT_TRUE(connection->isConnected());
    }

    bool owned(const QString &name) const { return connection->interface()->isServiceRegistered(name).value(); }

    void startKwin()
    {
        // The installed binary carries a file capability this kind of
        // container refuses to grant: a plain copy runs.
        const QString copy = home.filePath("bin/kwin_wayland");
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), copy));
        ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QProcessEnvironment env = base();
        // The test's own compositor lends its screenshots to the test.
        env.insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
        kwin.process.setProcessEnvironment(env);
        kwin.process.setProcessChannelMode(QProcess::MergedChannels);
        kwin.process.setStandardOutputFile(home.filePath("kwin.out"));
        kwin.process.start(copy, {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--socket"),
                                  socket, QStringLiteral("--width"), QStringLiteral("1280"), QStringLiteral("--height"),
                                  QStringLiteral("800")});
        const QString path = home.filePath("runtime/") + socket;
        if (!kwin.process.waitForStarted(5000)
            || !waitUntil([&] { return QFile::exists(path) || kwin.process.state() != QProcess::Running; }, 30s)
            || kwin.process.state() != QProcess::Running)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("kwin_wayland did not start: "
                                             + linesOf(home.filePath("kwin.out")).join(u'\n').toStdString());
        kwinUp = true;
        // Its global shortcuts are what the portal binds.
        ASSERT_TRUE(waitUntil([&] { return owned(QStringLiteral("org.kde.kglobalaccel")); }, 30s))
            << linesOf(home.filePath("kwin.out")).join(u'\n').toStdString();
    }

    /// What opens URLs on a Plasma desktop (kde-open5, which xdg-open calls
    /// there) stands in for itself here: it writes down what it was asked to
    /// open. The KDE portal opens System Settings' Shortcuts module that way
    /// (systemsettings://kcm_keys/) when it is asked to bind what it can't.
    void catchSettings()
    {
        const QString catcher = home.filePath("bin/kde-open5");
        QFile script(catcher);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$@\" >> '" + settingsOpened().toUtf8() + "'\n");
        script.close();
        ASSERT_TRUE(
            QFile::setPermissions(catcher, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QString settingsOpened() const { return home.filePath("settings-opened"); }

    /// Everything the portal answers on the bus, as dbus-monitor prints it:
    /// its answers go to the app alone, so only a monitor sees them.
    void watchPortal()
    {
        monitor.process.setProcessEnvironment(base());
        monitor.process.setStandardOutputFile(home.filePath("portal-answers.txt"));
        monitor.process.start(
            QStringLiteral("dbus-monitor"),
            {QStringLiteral("--address"), busAddress,
             QStringLiteral("type='signal',interface='org.freedesktop.portal.Request',member='Response'"),
             QStringLiteral("type='method_call',interface='org.freedesktop.portal.GlobalShortcuts'"),
             QStringLiteral("type='signal',interface='org.freedesktop.portal.GlobalShortcuts'")});
        if (!monitor.process.waitForStarted(5000))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-monitor did not start");
    }
    QString portalAnswers() const
    {
        QFile f(home.filePath("portal-answers.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    /// The trigger_description of every shortcut the portal answered with.
    QStringList triggersAnswered() const
    {
        static const QRegularExpression trigger(
            QStringLiteral(R"re(string "trigger_description"\s+variant\s+string "([^"]*)")re"));
        QStringList found;
        for (auto it = trigger.globalMatch(portalAnswers()); it.hasNext();)
            found << it.next().captured(1);
        return found;
    }

    /// How many times the portal told the app `signal` (Activated,
    /// Deactivated) of its shortcut `id`.
    qsizetype portalSignals(const QString &signal, const QString &id) const
    {
        const QRegularExpression told(QStringLiteral(R"re(member=%1\s+object path "[^"]*"\s+string "%2")re")
                                          .arg(signal, QRegularExpression::escape(id)));
        qsizetype n = 0;
        for (auto it = told.globalMatch(portalAnswers()); it.hasNext(); it.next())
            ++n;
        return n;
    }

    /// The whole desktop as KWin composes it, written to `path` as PNG.
    QString screenshot(const QString &path)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return QStringLiteral("no pipe");
        QDBusMessage answer;
        {
            // The call holds a copy of the pipe's writing end: it goes
            // before reading, or the pipe never ends.
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                                               QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                                               QStringLiteral("org.kde.KWin.ScreenShot2"),
                                                               QStringLiteral("CaptureWorkspace"));
            call << QVariantMap{{QStringLiteral("native-resolution"), true}}
                 << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
            ::close(fds[1]);
            answer = connection->call(call, QDBus::Block, 30000);
        }
        QByteArray raw;
        char chunk[65536];
        for (ssize_t n; answer.type() == QDBusMessage::ReplyMessage && (n = ::read(fds[0], chunk, sizeof chunk)) != 0;)
            if (n > 0)
                raw.append(chunk, n);
            else if (errno != EINTR)
                break;
        ::close(fds[0]);
        if (answer.type() != QDBusMessage::ReplyMessage)
            return answer.errorMessage();
        const QVariantMap meta = qdbus_cast<QVariantMap>(answer.arguments().value(0));
        const int width = meta.value(QStringLiteral("width")).toInt();
        const int height = meta.value(QStringLiteral("height")).toInt();
        const int stride = meta.value(QStringLiteral("stride")).toInt();
        const auto format = QImage::Format(meta.value(QStringLiteral("format")).toInt());
        if (width <= 0 || height <= 0 || raw.size() < qsizetype(stride) * height)
            return QStringLiteral("KWin sent %1 bytes for %2x%3").arg(raw.size()).arg(width).arg(height);
        const QImage image(reinterpret_cast<const uchar *>(raw.constData()), width, height, stride, format);
        return image.copy().save(path, "PNG") ? QString() : QStringLiteral("could not write ") + path;
    }

    void startPortals()
    {
        QProcessEnvironment env = base();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("PATH"), home.filePath("bin") + u':' + env.value(QStringLiteral("PATH")));
        kdeBackend.process.setProcessEnvironment(env);
        kdeBackend.process.setProcessChannelMode(QProcess::MergedChannels);
        kdeBackend.process.setStandardOutputFile(home.filePath("portal-kde.out"));
        kdeBackend.process.start(kdePortal, {});
        if (!kdeBackend.process.waitForStarted(5000)
            || !waitUntil([&] { return owned(QStringLiteral("org.freedesktop.impl.portal.desktop.kde")); }, 30s))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("xdg-desktop-portal-kde did not start: "
                                             + linesOf(home.filePath("portal-kde.out")).join(u'\n').toStdString());
        portal.process.setProcessEnvironment(base());
        portal.process.setProcessChannelMode(QProcess::MergedChannels);
        portal.process.setStandardOutputFile(home.filePath("portal.out"));
        portal.process.start(portalProgram, {QStringLiteral("--verbose")});
        if (!portal.process.waitForStarted(5000)
            || !waitUntil([&] { return owned(QStringLiteral("org.freedesktop.portal.Desktop")); }, 30s))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("xdg-desktop-portal did not start: "
                                             + linesOf(home.filePath("portal.out")).join(u'\n').toStdString());
    }

    void startKeys()
    {
        // KWin lends its fake input only to a program whose desktop entry asks.
        const QString client = home.filePath("bin/velto-test-keys");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELTO_FAKE_KEYS), client));
        QFile entry(home.filePath("apps/applications/velto-test-keys.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Velto test keys\nNoDisplay=true\nExec=" + client.toUtf8()
                    + "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");
        entry.close();
        keys.process.setProcessEnvironment(base());
        keys.process.start(client, {});
        ASSERT_TRUE(keys.process.waitForStarted(5000));
        ASSERT_TRUE(
            waitUntil([&] { return keys.process.canReadLine() || keys.process.state() != QProcess::Running; }, 10s));
        ASSERT_EQ(keys.process.readLine().trimmed(), "ready") << keys.process.readAllStandardError().toStdString();
    }

    /// Presses (`down`) or releases the key of evdev `code`, as the keyboard would.
    void key(int code, bool down)
    {
        keys.process.write(QByteArray::number(code) + (down ? " 1\n" : " 0\n"));
        ASSERT_TRUE(waitUntil([&] { return keys.process.canReadLine(); }, 5s)) << "KWin did not take the key";
        ASSERT_EQ(keys.process.readLine().trimmed(), "ok");
    }

    void startStandin()
    {
        const StandinAddresses addresses =
            startSeededStandin(standin.process, QStringLiteral(VELTO_STANDIN), QStringLiteral("standin_selftest"));
        apiUrl = addresses.api;
        speechUrl = addresses.speech;
        ASSERT_FALSE(apiUrl.isEmpty()) << addresses.output.toStdString();
        ASSERT_FALSE(speechUrl.isEmpty()) << addresses.output.toStdString();
    }

    void speak()
    {
        const std::optional<RawSpeech> said = speakAt150(kSaid, home.filePath(QStringLiteral("said.wav")));
        ASSERT_TRUE(said) << "espeak-ng said nothing";
        phraseRate = said->rate;
        phrase = said->samples;
    }

    QString logs() const { return home.filePath(".local/state/Velto/logs/"); }
    QStringList dictationLog() const { return linesOf(logs() + "dictation.log"); }
    qsizetype linesWith(const QString &text) const { return dictationLog().filter(text).size(); }
    std::string everything() const
    {
        return (QStringList{QStringLiteral("--- dictation.log")} + dictationLog()
                + QStringList{QStringLiteral("--- app")} + linesOf(home.filePath("app.out"))
                + QStringList{QStringLiteral("--- portal-kde")} + linesOf(home.filePath("portal-kde.out")))
            .join(u'\n')
            .toStdString();
    }

    /// Starts the app and waits until the sensor logs `armed`: by default
    /// the key bound, as the desktop delivers it.
    void startApp(const QString &armed = QStringLiteral("sensor: chord bound to "))
    {
        QProcessEnvironment env = base();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("VELTO_API_URL"), apiUrl);
        env.insert(QStringLiteral("VELTO_WEB_URL"), apiUrl);
        env.insert(QStringLiteral("VELTO_SPEECH_URL"), speechUrl);
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velto.keys.*=true"));
        app.process.setProcessEnvironment(env);
        app.process.setProcessChannelMode(QProcess::MergedChannels);
        app.process.setStandardOutputFile(home.filePath("app.out"));
        app.process.start(QStringLiteral(VELTO_BINARY), QStringList{});
        ASSERT_TRUE(app.process.waitForStarted(10000));
        // The key counts as armed only once the desktop delivers it.
        ASSERT_TRUE(waitUntil([&] { return linesWith(armed) > 0 || app.process.state() != QProcess::Running; }, 60s))
            << everything();
        ASSERT_TRUE(waitUntil([&] { return linesWith(QStringLiteral("sync register ok")) > 0; }, 30s)) << everything();
    }

    /// The windows KWin holds whose caption holds `caption`.
    int windowsCaptioned(const QString &caption)
    {
        return int(windowCaptions().split(u'\n', Qt::SkipEmptyParts).filter(caption, Qt::CaseInsensitive).size());
    }
    /// The captions of KWin's windows, one a line.
    QString windowCaptions()
    {
        return kwinSays(QStringLiteral("workspace.clientList().map(c => c.caption).join('\\n')"));
    }
    /// The caption of the window KWin has active.
    QString activeCaption()
    {
        return kwinSays(QStringLiteral("workspace.activeClient ? workspace.activeClient.caption : ''"));
    }

    bool appSays(const QString &text) const { return !linesOf(home.filePath("app.out")).filter(text).isEmpty(); }

    /// Plasma lends Velto its keyboard. Where it asks first ("Remote control
    /// requested"), the user allows it from the keyboard, with Return;
    /// Plasma 5.27 lends a keyboard-only session without a dialog.
    void lendKeyboard()
    {
        const QString dialog = QStringLiteral("Remote control requested");
        const QString lent = QStringLiteral("typing through the desktop's remote keyboard");
        bool asked = false;
        ASSERT_TRUE(waitUntil([&] { return appSays(lent) || (asked = windowsCaptioned(dialog) > 0); }, 60s))
            << "no keyboard and no dialog; KWin's windows:\n"
            << windowCaptions().toStdString() << "\n"
            << everything();
        std::cout << (asked ? "Plasma asked before it lent its keyboard" : "Plasma lent its keyboard without asking")
                  << std::endl;
        if (!asked)
            return;
        // The dialog takes the keyboard as it comes: a key pressed before
        // KWin activated it would reach Velto's window.
        ASSERT_TRUE(waitUntil([&] { return activeCaption().contains(dialog, Qt::CaseInsensitive); }, 20s))
            << "the dialog never had the keyboard; the active window is " << activeCaption().toStdString();
        ASSERT_NO_FATAL_FAILURE(key(keyEnter, true));
        ASSERT_NO_FATAL_FAILURE(key(keyEnter, false));
        ASSERT_TRUE(waitUntil([&] { return appSays(lent); }, 30s)) << everything();
        EXPECT_TRUE(waitUntil([&] { return windowsCaptioned(dialog) == 0; }, 10s)) << "the dialog stayed";
    }

    /// What the JavaScript `expression` comes to in a KWin script, which
    /// answers over the bus to a receiver of the test's own.
    QString kwinSays(const QString &expression)
    {
        const QString script = home.filePath("kwin-says.js");
        QFile js(script);
        if (!js.open(QIODevice::WriteOnly))
            return {};
        js.write("callDBus('org.velto.test', '/', 'org.velto.test', 'answer', String(" + expression.toUtf8() + "));\n");
        js.close();
        CaptionReceiver receiver;
        const QString name = QStringLiteral("org.velto.test");
        connection->registerService(name);
        connection->registerObject(QStringLiteral("/"), &receiver, QDBusConnection::ExportAllSlots);
        const auto scripting = [&](const QString &path, const QString &interface, const QString &method,
                                   const QVariantList &args) {
            QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), path, interface, method);
            m.setArguments(args);
            return connection->call(m, QDBus::Block, 5000);
        };
        const QString plugin = QStringLiteral("velto-kwin-says");
        const QDBusMessage loaded = scripting(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                                              QStringLiteral("loadScript"), {script, plugin});
        // Runs every script loaded and not yet running: this one.
        const QDBusMessage ran = scripting(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                                           QStringLiteral("start"), {});
        if (!waitUntil([&] { return receiver.answered; }, 5s))
            std::cout << "KWin's script did not answer: " << loaded.errorMessage().toStdString() << " "
                      << ran.errorMessage().toStdString() << std::endl;
        scripting(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                  QStringLiteral("unloadScript"), {plugin});
        connection->unregisterObject(QStringLiteral("/"));
        connection->unregisterService(name);
        return receiver.text;
    }

    /// Switches the session's accessibility on (or off), as Settings'
    /// "Allow" does, and reads it back.
    void switchAccessibilityOn(bool on = true)
    {
        const auto call = [&](const QString &method, const QVariantList &args) {
            QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                                            QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.freedesktop.DBus.Properties"), method);
            m.setArguments(args);
            return connection->call(m, QDBus::Block, 10000);
        };
        const QVariantList isEnabled{QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")};
        const QDBusMessage set =
            call(QStringLiteral("Set"), isEnabled + QVariantList{QVariant::fromValue(QDBusVariant(on))});
        if (set.type() != QDBusMessage::ReplyMessage)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no accessibility bus: " + set.errorMessage().toStdString());
        const QDBusMessage read = call(QStringLiteral("Get"), isEnabled);
        ASSERT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
        ASSERT_EQ(read.arguments().value(0).value<QDBusVariant>().variant().toBool(), on);
    }

    /// A native GTK window on the compositor, with the keyboard focus.
    void startEntry()
    {
        QProcessEnvironment env = base();
        env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        entry.process.setProcessEnvironment(env);
        entry.process.setStandardErrorFile(home.filePath("entry.err"));
        entry.process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELTO_GTK_ENTRY), typedFile()});
        ASSERT_TRUE(entry.process.waitForStarted(5000));
        QByteArray said;
        ASSERT_TRUE(waitUntil([&] { return (said += entry.process.readAllStandardOutput()).contains("focused"); }, 30s))
            << linesOf(home.filePath("entry.err")).join(u'\n').toStdString();
    }

    /// Holds Alt+Space while the sentence plays, then lets go; `held` runs
    /// once listening has begun, `released` right after the key went up.
    void dictate(const std::function<void()> &held = {}, const std::function<void()> &released = {})
    {
        const qsizetype listens = linesWith(QStringLiteral(" listen locked="));
        ASSERT_NO_FATAL_FAILURE(key(keyLeftAlt, true));
        ASSERT_NO_FATAL_FAILURE(key(keySpace, true));
        const bool listening = waitUntil([&] { return linesWith(QStringLiteral(" listen locked=")) > listens; }, 20s);
        if (!listening) {
            key(keySpace, false);
            key(keyLeftAlt, false);
        }
        ASSERT_TRUE(listening) << everything();
        EndedProcess player;
        ASSERT_TRUE(playIntoMicrophone(player.process, pulse.address(), QLatin1String(PulseTestServer::sinkName),
                                       phrase, phraseRate));
        if (held)
            held();
        const bool ended = player.process.waitForFinished(30000);
        ASSERT_NO_FATAL_FAILURE(key(keySpace, false));
        ASSERT_NO_FATAL_FAILURE(key(keyLeftAlt, false));
        if (released)
            released();
        ASSERT_TRUE(ended) << "pacat did not play the sentence";
        EXPECT_EQ(linesWith(QStringLiteral(" listen locked=")), listens + 1) << "one press, one session";
    }

    /// The text the app's history says it typed, last first.
    QString inserted() const
    {
        const QStringList lines = linesOf(home.filePath(".local/share/Velto/Dictation/history.jsonl"));
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const QJsonObject record = QJsonDocument::fromJson(line->toUtf8()).object();
            if (record.value(QStringLiteral("kind")).toString() == QStringLiteral("inserted"))
                return record.value(QStringLiteral("text")).toString();
        }
        return {};
    }

    /// How the last inserted dictation went in ("ax", "keys", "paste").
    QString insertedMethod() const
    {
        const QStringList lines = linesOf(home.filePath(".local/share/Velto/Dictation/history.jsonl"));
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const QJsonObject record = QJsonDocument::fromJson(line->toUtf8()).object();
            if (record.value(QStringLiteral("kind")).toString() == QStringLiteral("inserted"))
                return record.value(QStringLiteral("method")).toString();
        }
        return {};
    }

    QString typedFile() const { return home.filePath("entry.txt"); }
    QString typed() const
    {
        QFile f(typedFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    /// KRunner leaves Alt+Space to others, as a user can set it.
    bool freeAltSpace = true;
    QTemporaryDir home;
    /// The case has the session's accessibility on, and its applications on the bus.
    bool accessibility = false;
    QString portalProgram;
    QString kdePortal;
    const QString socket = QStringLiteral("wayland-velto-test");
    bool kwinUp = false;
    QString busAddress;
    std::unique_ptr<QDBusConnection> connection;
    PulseTestServer pulse;
    EndedProcess bus;
    EndedProcess kwin;
    EndedProcess kdeBackend;
    EndedProcess portal;
    EndedProcess keys;
    EndedProcess keyring;
    EndedProcess standin;
    EndedProcess app;
    EndedProcess entry;
    EndedProcess monitor;
    QString apiUrl;
    QString speechUrl;
    QByteArray phrase;
    int phraseRate = 16000;
};

TEST_F(DictationOnKde, HeldPortalChordWordsLandInANativeGtkEntry)
{
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(lendKeyboard());

    // A native GTK window on the compositor takes the focus.
    ASSERT_NO_FATAL_FAILURE(startEntry());

    // The key the app names is the one the desktop bound, in the desktop's
    // own words (the views read the same record as this log line).
    const QString named = dictationLog()
                              .filter(QStringLiteral("sensor: chord bound to "))
                              .constLast()
                              .section(QStringLiteral("chord bound to "), 1);
    std::cout << "the app names its key " << named.toStdString() << "; the portal answered "
              << triggersAnswered().join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_EQ(named, QStringLiteral("Alt+Space"));
    EXPECT_TRUE(triggersAnswered().contains(named)) << portalAnswers().toStdString();

    QElapsedTimer sinceKeyUp;
    QDateTime keyUp;
    ASSERT_NO_FATAL_FAILURE(dictate(
        [&] {
            EXPECT_GE(portalSignals(QStringLiteral("Activated"), QStringLiteral("dictate")), 1)
                << "the key reached the app some other way than the portal";
            // The floating windows while the key is held, where KWin puts them.
            const QString listeningShot = screenshot(home.filePath("listening.png"));
            EXPECT_TRUE(listeningShot.isEmpty()) << listeningShot.toStdString();
        },
        [&] {
            sinceKeyUp.start();
            keyUp = QDateTime::currentDateTime();
        }));
    // KWin repeats Activated while the keys are held; one Deactivated ends it.
    EXPECT_TRUE(
        waitUntil([&] { return portalSignals(QStringLiteral("Deactivated"), QStringLiteral("dictate")) == 1; }, 10s))
        << portalAnswers().toStdString();
    std::cout << "the portal said Activated " << portalSignals(QStringLiteral("Activated"), QStringLiteral("dictate"))
              << " times while the key was held" << std::endl;

    // The words come in as keys: wait until they stop coming.
    ASSERT_TRUE(waitUntil([&] { return wordsOf(kSaid, typed()) >= 9; }, 60s))
        << "GTK entry: " << typed().toStdString() << "\n"
        << everything();
    const qint64 landed = sinceKeyUp.elapsed();
    std::cout << "GTK entry: " << typed().toStdString() << std::endl;
    std::cout << "key-up to 9 words in the entry: " << landed << " ms" << std::endl;
    EXPECT_GE(wordsOf(kSaid, typed()), 9);
    // Every key the app typed arrived, in order: the entry holds exactly
    // what the app says it inserted.
    ASSERT_TRUE(waitUntil([&] { return !inserted().isEmpty() && typed().trimmed() == inserted().trimmed(); }, 20s))
        << "typed: " << typed().toStdString() << "\ninserted: " << inserted().toStdString();
    std::cout << "key-up to the whole text in the entry: " << sinceKeyUp.elapsed() << " ms" << std::endl;
    // Where the time goes: the app logs its insert once it has typed the
    // text, with how long the typing took.
    const QString insert = dictationLog().filter(QStringLiteral(" insert ")).value(0);
    const QDateTime typing = QDateTime::fromString(insert.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (typing.isValid())
        std::cout << "key-up to the app's insert done: " << keyUp.msecsTo(typing) << " ms (" << insert.toStdString()
                  << ")" << std::endl;

    // Nothing opened System Settings' Shortcuts module over the desktop.
    EXPECT_FALSE(QFile::exists(settingsOpened())) << linesOf(settingsOpened()).join(u'\n').toStdString();
    const QString why = screenshot(home.filePath("typed.png"));
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    // For a look at the desktop after a passing run.
    if (const QByteArray keep = qgetenv("VELTO_KDE_SCREENSHOTS"); !keep.isEmpty())
        for (const char *shot : {"listening.png", "typed.png"}) {
            QFile::remove(QDir(QString::fromLocal8Bit(keep)).filePath(QLatin1String(shot)));
            QFile::copy(home.filePath(QLatin1String(shot)),
                        QDir(QString::fromLocal8Bit(keep)).filePath(QLatin1String(shot)));
        }
}

// With the session's accessibility on, a field the accessibility bus can
// write gets the words written in place, not typed, whatever the keyboard.
TEST_F(DictationOnKde, WithAccessibilityOnAWritableFieldIsWrittenOverTheBus)
{
    accessibility = true;
    ASSERT_NO_FATAL_FAILURE(switchAccessibilityOn());
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(lendKeyboard());
    ASSERT_NO_FATAL_FAILURE(startEntry());
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(waitUntil([&] { return wordsOf(kSaid, typed()) >= 9; }, 60s))
        << "GTK entry: " << typed().toStdString() << "\n"
        << everything();
    std::cout << "GTK entry, with accessibility on: " << typed().toStdString() << std::endl;
    // The history says how the words went in.
    QString method;
    ASSERT_TRUE(waitUntil([&] { return !(method = insertedMethod()).isEmpty(); }, 20s))
        << linesOf(home.filePath(".local/share/Velto/Dictation/history.jsonl")).join(u'\n').toStdString();
    EXPECT_EQ(method, QStringLiteral("ax")) << everything();
}

// Each "Allow" on the first run's permissions step re-arms the key. Plasma
// 5.27 gives a key only to the shortcuts session that first took it, so
// the re-armed key must still come through that one session.
TEST_F(DictationOnKde, AfterAllowPressedTwiceOnTheFirstRunTheKeyStillDictates)
{
    // The account is set up, this computer's first run is not: it opens
    // on the welcome back, whose Return leads to the permissions step.
    ASSERT_NO_FATAL_FAILURE(writeDefaults(false));
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(lendKeyboard());
    ASSERT_TRUE(waitUntil([&] { return activeCaption() == QLatin1String("Velto"); }, 20s))
        << "the active window is " << activeCaption().toStdString();
    ASSERT_NO_FATAL_FAILURE(key(keyEnter, true));
    ASSERT_NO_FATAL_FAILURE(key(keyEnter, false));
    // "Allow" twice: accessibility on, turned off meanwhile, on again.
    // The step reads the switch and re-arms the key at each change.
    const QString armed = QStringLiteral("sensor: no tap");
    for (const bool on : {true, false, true}) {
        const qsizetype before = linesWith(armed);
        ASSERT_NO_FATAL_FAILURE(switchAccessibilityOn(on));
        ASSERT_TRUE(waitUntil([&] { return linesWith(armed) > before; }, 20s))
            << "no re-arm after accessibility went " << (on ? "on" : "off") << "\n"
            << everything();
    }
    EXPECT_EQ(dictationLog().filter(armed).constLast().section(QStringLiteral("), "), 1),
              QStringLiteral("chord bound to Alt+Space"))
        << everything();

    ASSERT_NO_FATAL_FAILURE(startEntry());
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(waitUntil([&] { return wordsOf(kSaid, typed()) >= 9; }, 60s))
        << "GTK entry: " << typed().toStdString() << "\n"
        << everything();
    std::cout << "GTK entry, after the re-arms: " << typed().toStdString() << std::endl;
}

// On a stock Plasma KRunner holds Alt+Space: the portal still names it as
// Velto's trigger, but kglobalaccel gives Velto's shortcut no key, so the
// app must not call the key bound (nor the Dictation page "Ready").
class DictationOnKdeWithKRunnersKey : public DictationOnKde {
protected:
    DictationOnKdeWithKRunnersKey() { freeAltSpace = false; }
};

TEST_F(DictationOnKdeWithKRunnersKey, AKeyTheDesktopGivesKRunnerIsNotCalledBound)
{
    ASSERT_NO_FATAL_FAILURE(startApp(QStringLiteral("sensor: chord not bound by the desktop")));
    EXPECT_TRUE(triggersAnswered().contains(QStringLiteral("Alt+Space"))) << portalAnswers().toStdString();
    EXPECT_EQ(linesWith(QStringLiteral("sensor: chord bound to ")), 0) << everything();
}

} // namespace

#include "DictationOnKdeRunTest.moc"
