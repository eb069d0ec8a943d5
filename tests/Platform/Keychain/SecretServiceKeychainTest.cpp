// The real Secret Service: a private D-Bus session with its own GNOME
// Keyring, started by the test. Skipped where those tools are missing.

#include "Platform/Keychain/SecretServiceKeychain.h"

#include "Support/PrivateKeyring.h"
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
using Velto::Testing::PrivateKeyring;
using Velto::Testing::runTask;

namespace {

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

TEST(SecretServiceKeychain, AKeyringWithoutAnOpenCollectionKeepsNothingAndNeverPrompts)
{
    // A desktop whose keyring D-Bus activation started: no login collection
    // to store into. Storing there would make the keyring show its
    // "Choose password for new keyring" prompt on the display and hold the
    // sign-in until someone answers it; nothing may be kept, at once, so the
    // app can say the sign-in holds for this run only.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not installed");
    QProcess display;
    display.start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!display.waitForStarted(3000) || !Velto::Testing::waitUntil([&] { return display.canReadLine(); }))
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb did not start");
    const QByteArray number = display.readLine().trimmed();
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":" + number); // the bus hands it to the prompter it starts

    // Made before the keyring, so it goes after it: a call still waiting on a
    // prompt ends when the keyring does.
    SecretServiceKeychain keychain;
    PrivateKeyring keyring;
    const QString why = keyring.start(false);
    qputenv("DISPLAY", oldDisplay);
    if (!why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());

    QElapsedTimer timer;
    timer.start();
    bool kept = true;
    EXPECT_NO_THROW(kept = runTask(keychain.saveToken(QStringLiteral("tok")), 8s)) << "waited on a prompt";
    EXPECT_FALSE(kept);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(runTask(keychain.readToken()), std::nullopt);
    display.terminate();
    display.waitForFinished(2000);
}
