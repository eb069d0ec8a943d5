// The sign-in over the desktop's own opener: xdg-open, run for real, with a
// browser that fails or one that opens the page. Only the browser is made
// up (BROWSER), and no display is named, so xdg-open takes its plain road.

#include "Auth/SessionStore.h"
#include "Backend/Backend.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UrlOpener.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

using namespace Velto;

namespace {

class SignInOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("xdg-open is not installed");
        // Each value is kept before it is cleared. For a variable that was not set qgetenv gives a
        // null array, which is not the same as an empty one, so TearDown can unset the first and
        // put back the second.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS"}) {
            saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        saved.append({"BROWSER", qgetenv("BROWSER")});
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    /// A browser that notes the page it was given and exits with `code`.
    void useBrowser(int code)
    {
        const QString path = dir.path() + QStringLiteral("/browser");
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // printf '%s' adds no newline, so the note can be compared byte for byte with the encoded
        // page address. The note is written before the exit line, so a browser that ends with code
        // 1 leaves it too.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + dir.path().toUtf8() + "/opened'\nexit "
                     + QByteArray::number(code) + "\n");
        script.close();
        // Without the owner's execute permission the script could not be started as a program.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("BROWSER", path.toUtf8());
    }
    QByteArray opened() const
    {
        QFile f(dir.path() + QStringLiteral("/opened"));
        // A missing note reads as empty bytes, so a browser that was not started fails the
        // comparison with the page's address.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QList<std::pair<const char *, QByteArray>> saved;
    QTemporaryDir dir;
    Platform::QtHttpTransport transport;
    Platform::Sim::MemoryKeychain keychain;
    Platform::DesktopUrlOpener opener;
    Platform::Sim::SeededRandom random{3};
    Platform::Sim::FakeClock clock;
    // Declared last and so destroyed first, while the transport, keychain, opener, random source
    // and clock handed to it still exist.
    SessionStore store{APIClient(Backend::BaseUrls::at(QUrl(QStringLiteral("http://127.0.0.1:9"))), &transport,
                                 &keychain),
                       keychain, opener, random, clock};
};

} // namespace

TEST_F(SignInOpenerTest, NoBrowserThatOpensThePageIsReported)
{
    // The script must be in BROWSER before the sign-in begins, because a child process gets the
    // environment as it stands when it is started.
    useBrowser(1);
    Testing::runTask(store.beginBrowserSignIn(SessionStore::Intent::SignIn), std::chrono::seconds(20));
    // A browser that fails does not end the sign-in: the store goes on waiting, and the failure
    // shows in a flag of its own.
    EXPECT_EQ(store.state(), SessionStore::State::WaitingForBrowser);
    EXPECT_TRUE(store.browserFailed());
    EXPECT_EQ(opened(), store.signInPage().toEncoded()) << "the browser was asked";
}

TEST_F(SignInOpenerTest, ABrowserThatOpensThePageIsTrusted)
{
    useBrowser(0);
    Testing::runTask(store.beginBrowserSignIn(SessionStore::Intent::SignIn), std::chrono::seconds(20));
    EXPECT_FALSE(store.browserFailed());
    EXPECT_EQ(opened(), store.signInPage().toEncoded());
}
