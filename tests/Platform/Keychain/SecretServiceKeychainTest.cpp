// The real Secret Service: a private D-Bus session with its own GNOME
// Keyring, started by the test. Skipped where those tools are missing.

#include "Platform/Keychain/SecretServiceKeychain.h"

#include "Support/RunTask.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

using namespace std::chrono_literals;
using Velto::Platform::SecretServiceKeychain;
using Velto::Testing::runTask;

namespace {

class PrivateKeyring {
public:
    // Returns an empty text when ready, else why it could not start.
    QString start()
    {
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
        // Before libsecret first connects: it keeps the session bus it finds.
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
        // Nothing may ask for the secret service before this keyring owns
        // its name: the bus would start another keyring through D-Bus
        // activation (locked, no password), and this one would then give up
        // with "another secret service is running".
        QDBusConnection probe = QDBusConnection::connectToBus(m_address, QStringLiteral("velto-keyring-probe"));
        const bool owned = Velto::Testing::waitUntil(
            [&] {
                return m_keyring.state() != QProcess::Running
                    || probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
            },
            10s);
        QDBusConnection::disconnectFromBus(QStringLiteral("velto-keyring-probe"));
        if (m_keyring.state() != QProcess::Running || !owned)
            return QStringLiteral("gnome-keyring-daemon did not take the secret service: ") + output();
        return {};
    }

    /// What the keyring printed, for a failure's reason.
    QString output()
    {
        return QString::fromLocal8Bit(m_keyring.readAllStandardOutput() + m_keyring.readAllStandardError()).trimmed()
            + QStringLiteral(" (keyring ")
            + (m_keyring.state() == QProcess::Running ? QStringLiteral("running)")
                                                      : QStringLiteral("exited with %1)").arg(m_keyring.exitCode()));
    }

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

// The keyring takes a moment to claim its bus name.
bool waitForKeyring(SecretServiceKeychain &keychain)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 8000) {
        runTask(keychain.saveToken(QStringLiteral("probe")));
        if (runTask(keychain.readToken()) == QStringLiteral("probe"))
            return true;
        Velto::Testing::waitUntil([] { return false; }, 200ms);
    }
    return false;
}

} // namespace

TEST(SecretServiceKeychain, SavesReplacesReadsAndRemovesTheOneToken)
{
    PrivateKeyring keyring;
    if (const QString why = keyring.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    SecretServiceKeychain keychain;
    if (!waitForKeyring(keychain))
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the private keyring did not come up: " + keyring.output().toStdString());

    runTask(keychain.saveToken(QStringLiteral("first")));
    runTask(keychain.saveToken(QStringLiteral("second \u00e9")));
    EXPECT_EQ(runTask(keychain.readToken()), QStringLiteral("second \u00e9"));
    runTask(keychain.saveToken(QString()));
    EXPECT_EQ(runTask(keychain.readToken()), std::optional<QString>(QString()));
    runTask(keychain.deleteToken());
    EXPECT_EQ(runTask(keychain.readToken()), std::nullopt);
    runTask(keychain.deleteToken()); // nothing there: silent
}

TEST(SecretServiceKeychain, ALockedKeyringReadsAsNoTokenWithoutAPrompt)
{
    PrivateKeyring keyring;
    if (const QString why = keyring.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    SecretServiceKeychain keychain;
    if (!waitForKeyring(keychain))
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the private keyring did not come up: " + keyring.output().toStdString());
    runTask(keychain.saveToken(QStringLiteral("tok")));
    ASSERT_TRUE(keyring.lockAll());
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runTask(keychain.readToken()), std::nullopt);
    EXPECT_LT(timer.elapsed(), 3000);
}
