// A receipt's "Open" through the desktop's real opener: xdg-open, run for
// real, with a private XDG configuration whose web handler is a script that
// notes each address it is given.

#include "SendingFixture.h"

#include "Features/Notes/Send/SendToPanelState.h"
#include "Platform/UrlOpener.h"
#include "Support/ModelRoles.h"
#include "Support/SystemTest.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Points xdg-open at a private handler through environment variables, which belong to the whole
// process; they are therefore saved first and put back in TearDown.
class ReceiptOpener : public SendingTest {
protected:
    void SetUp() override
    {
        SendingTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("xdg-open is not installed");
        // xdg-open's plain desktop-less road, which asks xdg-mime for the
        // scheme's handler once a display is named (none is opened).
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS", "BROWSER",
                                 "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            // An unset variable is saved as a null byte array and a set but empty one as an empty
            // array; TearDown relies on that difference.
            saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        const QString config = dir.path() + "/config", data = dir.path() + "/data";
        ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(data + "/applications"));
        const QString script = dir.path() + "/handler";
        // Appends one line per call, so the file keeps both the number and the order of the
        // addresses handed over.
        write(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir.path().toUtf8() + "/opened'\n");
        // A newly written file is not executable, and the desktop entry's Exec line starts the
        // script directly.
        QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // %u passes a single address. The entry also claims file addresses and plain text, so a
        // file address that slipped through would be noted in the same file and fail the test.
        write(data + "/applications/velto-test-handler.desktop",
              "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" + script.toUtf8()
                  + " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/file;text/plain;\n");
        write(config + "/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=velto-test-handler.desktop\n"
              "x-scheme-handler/http=velto-test-handler.desktop\nx-scheme-handler/file=velto-test-handler.desktop\n"
              "text/plain=velto-test-handler.desktop\n");
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        // Both data variables name the private folder, so handlers installed on the machine are
        // not found in its place.
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_DATA_DIRS", data.toUtf8());
        qputenv("DISPLAY", ":73");
    }
    void TearDown() override
    {
        // A null value means the variable was not set before, so it is removed again and not set
        // to an empty text.
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    // The file is closed when f goes out of scope, so its text is complete before anything runs or
    // reads it.
    static void write(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // A file that does not exist yet means the handler has not run and reads as empty, which lets
    // tests poll this.
    QByteArray opened() const
    {
        QFile f(dir.path() + "/opened");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The names point to string literals, so they stay valid after the loop in SetUp.
    QList<std::pair<const char *, QByteArray>> saved;
    QTemporaryDir dir;
    Platform::DesktopUrlOpener desktop;
};

} // namespace

TEST_F(ReceiptOpener, OpenReachesTheWebHandlerAndAFileAddressNeverDoes)
{
    sending->seedDemo(kNote, clock.now());
    SendToPanelState panel(kNote, 1, api(), {&clock, &desktop}, {});
    panel.appear();
    ASSERT_TRUE(waitUntil([&] { return panel.loaded(); }));
    EXPECT_FALSE(Testing::role(*panel.receiptsModel(), 2, "openable").toBool()) << "a file: address shows no button";

    // Asked for first and without a result to look at; the exact comparison at the end shows that
    // it never reached the handler.
    panel.open("act_file");
    panel.open("act_sent");
    // The handler runs in another process, so its file is polled, with a generous limit.
    ASSERT_TRUE(waitUntil([&] { return !opened().isEmpty(); }, std::chrono::seconds(20)));
    // The opener itself refuses other schemes too.
    EXPECT_FALSE(runTask(desktop.openWeb(QUrl("file:///etc/passwd"))));
    EXPECT_FALSE(runTask(desktop.openWeb(QUrl("javascript:alert(1)"))));
    EXPECT_TRUE(
        runTask(desktop.openWeb(QUrl("https://engines.atlassian.net/browse/ENG-13")), std::chrono::seconds(20)));
    // ENG-12 comes from the receipt and ENG-13 from the direct call; the refused addresses would
    // show up as extra lines.
    EXPECT_EQ(opened(), "https://engines.atlassian.net/browse/ENG-12\nhttps://engines.atlassian.net/browse/ENG-13\n");
}
