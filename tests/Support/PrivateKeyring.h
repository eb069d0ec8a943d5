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
    QString start()
    {
        using namespace std::chrono_literals;
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (dbus.isEmpty() || keyring.isEmpty() || !m_dir.isValid())
            return QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");
        m_bus.start(dbus, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(3000) || !m_bus.waitForReadyRead(3000))
            return QStringLiteral("dbus-daemon did not start");
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        if (m_address.isEmpty())
            return QStringLiteral("dbus-daemon gave no address");
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                                  QStringLiteral("--unlock")});
        if (!m_keyring.waitForStarted(3000))
            return QStringLiteral("gnome-keyring-daemon did not start");
        m_keyring.write("test-password");
        m_keyring.closeWriteChannel();
        // Nothing may ask for the secret service before this keyring owns its
        // name, or the bus would start a locked one of its own.
        const QString probeName = QStringLiteral("velto-private-keyring-probe");
        QDBusConnection probe = QDBusConnection::connectToBus(m_address, probeName);
        const bool owned = waitUntil(
            [&] {
                return m_keyring.state() != QProcess::Running
                    || probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
            },
            10s);
        QDBusConnection::disconnectFromBus(probeName);
        if (m_keyring.state() != QProcess::Running || !owned)
            return QStringLiteral("gnome-keyring-daemon did not take the secret service");
        return {};
    }

    QString address() const { return m_address; }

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
