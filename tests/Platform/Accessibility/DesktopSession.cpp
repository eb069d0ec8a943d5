/*
 * Starts a private X server and session bus, then runs fixture programs on them and talks to each
 * in lines of text over its stdin and stdout. The DesktopSession constructor brings up the display
 * first and the bus second, and stops at the first step that fails, leaving the reason in
 * m_failure. That has to be empty before enter() or a start method is of use. environment()
 * carries the display name and bus address to each fixture, while enter() puts them into this
 * process. A FixtureApp says "ready" once, then answers commands one at a time.
 */
#include "DesktopSession.h"

#include "XvfbDisplay.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace Velto::Testing {

namespace {

// Fixtures lie beside the test program (or one folder up, for benchmarks).
QString besideUs(const QString &name)
{
    // The program's own folder wins. For a program in /b/bench and a fixture in /b, the second
    // candidate /b/bench/../name comes back as /b/name. An empty result means neither exists, and
    // the callers test for it.
    const QDir dir(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {dir.filePath(name), dir.filePath(QStringLiteral("../") + name)})
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    return {};
}

} // namespace

QProcessEnvironment xcbEnvironment(const XvfbDisplay &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display.name()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// Blocks for up to 5 s until the process runs and 20 s more for its "ready". Only stderr is
// forwarded to this process's own, so stdout stays readable here for the answers.
FixtureApp::FixtureApp(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, args);
    m_ready = m_process.waitForStarted(5000) && waitForLine("ready", 20000);
}

FixtureApp::~FixtureApp()
{
    if (m_process.state() != QProcess::NotRunning) {
        // End of input is the fixture's cue to leave by itself; one still running after 2 s is
        // killed, and the second wait collects it.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

// Takes whole lines off m_out until one equals `expected`, and drops the others. With
// "note\nok\nre" buffered and "ok" expected, "note" is dropped, "ok" matches and "re" stays for
// the next call, which may read the rest of that line.
bool FixtureApp::waitForLine(const QByteArray &expected, int ms, bool serve)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        const qsizetype newline = m_out.indexOf('\n');
        if (newline >= 0) {
            const QByteArray line = m_out.left(newline).trimmed();
            m_out.remove(0, newline + 1);
            if (line == expected)
                return true;
            continue;
        }
        // Reached only when no whole line is buffered, so an answer already read counts even if
        // the process has ended since. A process that died ends the wait here, well before the
        // deadline.
        if (m_process.state() != QProcess::Running)
            return false;
        if (serve)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Serving needs short waits, so that events get their turn between reads. Otherwise one
        // wait may use all the time left; it returns early on output. The floor of 1 ms covers a
        // deadline that runs out after the loop's test.
        m_process.waitForReadyRead(serve ? 5 : int(std::max<qint64>(1, deadline.remainingTime())));
        m_out += m_process.readAllStandardOutput();
    }
    return false;
}

// A fixture answers a command at once on an idle machine; on two loaded
// cores its first answers took over 10 s. The wait guards against a hang,
// like the suite's other waits (30 s).
constexpr int commandPatienceMs = 30000;

bool FixtureApp::command(const QString &line)
{
    // write() may only queue the bytes; the waits in waitForLine send them without an event loop.
    // An "ok" doesn't say which command it answers, so commands must not overlap.
    m_process.write(line.toUtf8() + '\n');
    return waitForLine("ok", commandPatienceMs);
}

bool FixtureApp::commandServing(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    return waitForLine("ok", commandPatienceMs, true);
}

DesktopSession::DesktopSession() : DesktopSession(Options{}) {}

DesktopSession::DesktopSession(Options options) : m_display(std::make_unique<XvfbDisplay>())
{
    if (!m_display->ok()) {
        m_failure = QStringLiteral("Xvfb did not start");
        return;
    }
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_failure = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    if (options.accessibilityBus && !QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher"))) {
        m_failure = QStringLiteral("at-spi2-core's bus launcher is not installed");
        return;
    }
    // The session configuration activates org.a11y.Bus from at-spi2-core's
    // service file, which starts the accessibility bus and its registry.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display->name()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // The services the bus starts (the accessibility bus launcher keeps the
    // toolkit's accessibility setting in step with its switch) keep desktop
    // settings in memory, never in the user's own.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_bus.setProcessEnvironment(env);
    // Without forking, m_bus stays the daemon itself, so its state and terminate() apply to the
    // bus. The address goes to descriptor 1, the stdout read below.
    QStringList args{QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")};
    if (options.accessibilityBus) {
        args.prepend(QStringLiteral("--session"));
    } else {
        // A session bus that activates nothing: no service file, so no
        // accessibility bus, as on a desktop without at-spi2-core.
        const QString config = m_runtime.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_failure = QStringLiteral("the private session bus's configuration could not be written");
            return;
        }
        // The policy has to allow sending, receiving and owning names, because the bus refuses
        // what no rule allows. The socket gets a name of its own inside the runtime folder.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n"
                   "  <listen>unix:dir="
                   + m_runtime.path().toUtf8()
                   + "</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
                     "</busconfig>\n");
        // Closing flushes the text to disk before the daemon starts and reads it.
        file.close();
        args.prepend(QStringLiteral("--config-file=") + config);
    }
    m_bus.start(daemon, args);
    QDeadlineTimer deadline(10000);
    if (m_bus.waitForStarted(5000)) {
        // The address can arrive in pieces, and only the newline shows that it is complete. The 10
        // s also cover the wait for the start.
        while (!m_busAddress.contains('\n') && !deadline.hasExpired() && m_bus.state() == QProcess::Running) {
            m_bus.waitForReadyRead(200);
            m_busAddress += m_bus.readAllStandardOutput();
        }
    }
    m_busAddress = m_busAddress.trimmed();
    if (m_busAddress.isEmpty())
        m_failure = QStringLiteral("the private session bus did not start");
}

DesktopSession::~DesktopSession()
{
    // The bus is stopped while its runtime folder and display still exist, since the members go
    // only after this body. The last wait returns at once if the daemon has already ended.
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(3000))
            m_bus.kill();
        m_bus.waitForFinished(3000);
    }
}

QByteArray DesktopSession::display() const
{
    return m_display->name();
}

QProcessEnvironment DesktopSession::environment() const
{
    // Built anew from the process's current environment on each call, so variables a test sets
    // beforehand reach the fixture too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display()));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(m_busAddress));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // This variable would keep GTK from loading its accessibility bridge.
    env.remove(QStringLiteral("NO_AT_BRIDGE"));
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt's bridge otherwise waits for a screen reader before it exposes a tree.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // Desktop settings a test changes (the toolkit's accessibility) stay in
    // memory, never in the user's own settings.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return env;
}

void DesktopSession::enter() const
{
    // Qt opens its shared session bus connection once and keeps it, so a later change of address
    // would not move it. Nothing restores the old values, and the Qt platform is left to the
    // caller.
    qputenv("DISPLAY", display());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    qputenv("GSETTINGS_BACKEND", "memory");
}

std::unique_ptr<FixtureApp> DesktopSession::startQtFixture(const QStringList &args) const
{
    const QString program = besideUs(QStringLiteral("velto_focus_fixture"));
    if (program.isEmpty())
        return nullptr;
    // Null means only that the program was not found. One that failed to start still comes back,
    // so callers check ok() as well, unlike with the GTK fixture.
    return std::make_unique<FixtureApp>(program, args, environment());
}

std::unique_ptr<FixtureApp> DesktopSession::startGtkFixture(QString *why) const
{
    // The system's interpreter: GTK's bindings are Debian packages.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString script = besideUs(QStringLiteral("gtk_entry_fixture.py"));
    // `why` is written on each failure and must not be null; on success it stays untouched.
    if (python.isEmpty() || script.isEmpty()) {
        *why = QStringLiteral("python3 or the GTK fixture is missing");
        return nullptr;
    }
    auto app = std::make_unique<FixtureApp>(python, QStringList{script}, environment());
    // A script that ends before "ready", as on a failed import, is noticed when its process exits,
    // without the full 20 s.
    if (!app->ok()) {
        *why = QStringLiteral("the GTK 3 fixture did not start (python3-gi, gir1.2-gtk-3.0)");
        return nullptr;
    }
    return app;
}

} // namespace Velto::Testing
