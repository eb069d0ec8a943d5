#pragma once

// A private session bus with a GNOME Keyring of its own, unlocked, for tests
// that run the app signed in: the token is saved where the app's keychain
// reads it, and nothing on the developer's desktop answers.

#include "Support/RunTask.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <chrono>

namespace Velto::Testing {

class PrivateKeyring {
public:
    /// Starts the bus and the keyring and points this process's libsecret at
    /// them (before it first connects). Empty when ready, else why not.
    /// Without `unlocked` the keyring starts as D-Bus activation starts it on
    /// a desktop that never opened one: no login collection.
    QString start(bool unlocked = true)
    {
        using namespace std::chrono_literals;
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (dbus.isEmpty() || keyring.isEmpty() || !m_dir.isValid())
            return QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");
        m_bus.start(dbus,
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(3000) || !m_bus.waitForReadyRead(3000))
            return QStringLiteral("dbus-daemon did not start");
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        if (m_address.isEmpty())
            return QStringLiteral("dbus-daemon gave no address");
        // Before libsecret first connects: it keeps the session bus it finds.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_keyring.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
        if (unlocked)
            args << QStringLiteral("--unlock");
        m_keyring.start(keyring, args);
        if (!m_keyring.waitForStarted(3000))
            return QStringLiteral("gnome-keyring-daemon did not start");
        if (unlocked)
            m_keyring.write("test-password");
        m_keyring.closeWriteChannel();
        // Nothing may ask for the secret service before this keyring owns
        // its name: the bus would start another keyring through D-Bus
        // activation (locked, no password), and this one would then give up
        // with "another secret service is running".
        QDBusConnection probe = QDBusConnection::connectToBus(m_address, QStringLiteral("velto-keyring-probe"));
        const bool owned = waitUntil([&] {
            return m_keyring.state() != QProcess::Running
                   || probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
        });
        QDBusConnection::disconnectFromBus(QStringLiteral("velto-keyring-probe"));
        if (m_keyring.state() != QProcess::Running || !owned)
            return QStringLiteral("gnome-keyring-daemon did not take the secret service: ") + output();
        return {};
    }

    QString address() const { return m_address; }

    /// What the keyring printed, for a failure's reason.
    QString output()
    {
        return QString::fromLocal8Bit(m_keyring.readAllStandardOutput() + m_keyring.readAllStandardError()).trimmed()
               + QStringLiteral(" (keyring ")
               + (m_keyring.state() == QProcess::Running ? QStringLiteral("running)")
                                                         : QStringLiteral("exited with %1)").arg(m_keyring.exitCode()));
    }

    /// Locks every collection, as the desktop does at a screen lock.
    bool lockAll()
    {
        QProcess send;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        send.setProcessEnvironment(env);
        send.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.secrets"),
                    QStringLiteral("--type=method_call"), QStringLiteral("--print-reply"),
                    QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                    QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
        return send.waitForFinished(5000) && send.exitCode() == 0;
    }

    ~PrivateKeyring()
    {
        for (QProcess *p : {&m_keyring, &m_bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(2000))
                    p->kill();
                p->waitForFinished(1000);
            }
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};

} // namespace Velto::Testing
