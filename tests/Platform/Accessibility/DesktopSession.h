#pragma once

// A private desktop for tests of the real accessibility backend: an Xvfb
// display, a session bus whose accessibility bus comes from at-spi2-core's
// launcher, and fixture applications driven over their stdin.

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace Velto::Testing {

class XvfbDisplay;

/// This process's environment for a second X client on `display`: the xcb
/// platform, no Wayland.
QProcessEnvironment xcbEnvironment(const XvfbDisplay &display);

/// One fixture application.
class FixtureApp {
public:
    /// Starts `program` with `args` on the session; ok() once it said "ready".
    FixtureApp(const QString &program, const QStringList &args, const QProcessEnvironment &env);
    ~FixtureApp();
    bool ok() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }
    /// Sends one command line and waits for its "ok".
    bool command(const QString &line);
    /// The same, serving this process's events while it waits (the command
    /// may ask this process for something, such as the clipboard's data).
    bool commandServing(const QString &line);

private:
    bool waitForLine(const QByteArray &expected, int ms, bool serve = false);
    QProcess m_process;
    QByteArray m_out;
    bool m_ready = false;
};

class DesktopSession {
public:
    struct Options {
        /// The session bus can start at-spi2-core's accessibility bus; false:
        /// a desktop without it (nothing answers org.a11y.Bus).
        bool accessibilityBus = true;
    };
    DesktopSession();
    explicit DesktopSession(Options options);
    ~DesktopSession();
    /// Empty when everything started; else what did not.
    QString failure() const { return m_failure; }
    QByteArray display() const;
    QByteArray busAddress() const { return m_busAddress; }
    /// The environment a fixture runs in.
    QProcessEnvironment environment() const;
    /// Points this process at the session (DISPLAY, DBUS_SESSION_BUS_ADDRESS);
    /// call before anything here talks to the session bus.
    void enter() const;

    /// The Qt Widgets fixture (one-line, multi-line and password fields;
    /// with "--columns" a window of labels in two columns instead).
    std::unique_ptr<FixtureApp> startQtFixture(const QStringList &args = {}) const;
    /// The GTK 3 entry; null with a reason in `why` when GTK can't run.
    std::unique_ptr<FixtureApp> startGtkFixture(QString *why) const;

private:
    std::unique_ptr<XvfbDisplay> m_display;
    QTemporaryDir m_runtime; // XDG_RUNTIME_DIR of the session, private (0700)
    QProcess m_bus;
    QByteArray m_busAddress;
    QString m_failure;
};

/// The private desktop of an executable linking `velto_desktop_test_main`
/// (null when it could not start).
extern DesktopSession *privateDesktop;

} // namespace Velto::Testing
