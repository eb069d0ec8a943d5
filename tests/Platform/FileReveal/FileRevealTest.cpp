// The file-manager reveal over a private session bus: FileManager1's
// ShowItems with the item's URI, the parent folder opened when no file
// manager answers, and a failure told when nothing opens that either.

#include "Platform/FileReveal/FileReveal.h"
#include "Platform/Sim/SimServices.h"

#include "Support/PrivateBus.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>

using namespace Velto::Platform;

namespace {

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

} // namespace

TEST(DbusFileReveal, AsksTheFileManagerElseOpensTheParentFolder)
{
    Velto::Testing::PrivateBus bus;
    if (bus.address.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
    const QString client = QStringLiteral("reveal-client");
    ASSERT_TRUE(QDBusConnection::connectToBus(bus.address, client).isConnected());
    Sim::RecordingUrlOpener opener;
    DbusFileReveal reveal(opener, client);

    // Nobody serves FileManager1 yet: the parent folder opens.
    bool failed = false;
    reveal.reveal(QStringLiteral("/tmp/Velto/Recordings/rec 1"), [&] { failed = true; });
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return !opener.opened.isEmpty(); }));
    EXPECT_EQ(opener.opened.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/Velto/Recordings")));
    EXPECT_FALSE(failed);

    // Nor does anything open folders: the caller hears of it.
    opener.succeeds = false;
    reveal.reveal(QStringLiteral("/tmp/Velto/Recordings/rec 2"), [&] { failed = true; });
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return failed; }));
    EXPECT_EQ(opener.opened.size(), 2);
    opener.opened.removeLast();

    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("reveal-server"));
    FakeFileManager manager;
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    reveal.reveal(QStringLiteral("/tmp/Velto/Recordings/rec 1/"));
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown.first(), QStringList{QStringLiteral("file:///tmp/Velto/Recordings/rec%201")});
    EXPECT_EQ(opener.opened.size(), 1);
}

#include "FileRevealTest.moc"
