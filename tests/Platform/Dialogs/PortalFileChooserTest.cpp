// The file dialogs through the desktop's file-chooser portal, a fake one on
// a private bus: what they ask it (title, name, filters, the Documents
// folder to start in), what its answers become, and the platform dialog in
// its place when no portal answers.

#include "Platform/Dialogs/FileSaveDialog.h"
#include "Platform/Dialogs/OpenDialog.h"
#include "Platform/Dialogs/PortalFileChooser.h"

#include "Support/DBusShapes.h"
#include "Support/PrivateBus.h"
#include "Support/SystemTest.h"

#include "AnswerFileDialog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <functional>
#include <optional>

using namespace Velto::Platform;
using Velto::Testing::whenFileDialogOpens;

namespace {

// The names a real portal uses. On the private bus the fake can claim them without meeting the
// desktop's own portal.
const QString kFakePortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kFakePortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

/// A filter as the portal reads it: name, then "kind:pattern" rules.
QStringList readFilters(const QVariant &value)
{
    QStringList out;
    // Qt hands over nested D-Bus types it has no registered type for as a QDBusArgument. Anything
    // else gives an empty list, which then fails the comparison.
    if (!value.canConvert<QDBusArgument>())
        return out;
    // Has to be const: on a const argument beginStructure() and the end calls read, on a non-const
    // one they write. Reading only moves forward, so the calls must follow the nesting, an array
    // of names each with an array of rules.
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name;
        arg.beginStructure();
        arg >> name;
        QStringList rules;
        arg.beginArray();
        while (!arg.atEnd()) {
            // Kind 0 is a glob pattern in the portal's filter format.
            uint kind = 0;
            QString pattern;
            arg.beginStructure();
            arg >> kind >> pattern;
            arg.endStructure();
            rules << QStringLiteral("%1:%2").arg(kind).arg(pattern);
        }
        arg.endArray();
        arg.endStructure();
        // Two patterns under one name become "PDF or text=0:*.pdf,0:*.txt".
        out << name + u'=' + rules.join(u',');
    }
    arg.endArray();
    return out;
}

/// The file-chooser side of a desktop portal: records each request and
/// answers it on its request object a turn later, as a portal does.
class FakeFileChooser : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakeFileChooser(QDBusConnection bus) : m_bus(std::move(bus)) {}

    /// The interface's version: 4 carries an open dialog's folder, 3 (xdg-desktop-portal 1.16) doesn't.
    uint interfaceVersion = 4;
    // Exported as a D-Bus property that reads the field at each request, so a test can change the
    // version after the portal is registered.
    uint version() const { return interfaceVersion; }
    // The portal's result code: 0 for a choice, 1 for a cancel, 2 for any other end.
    uint response = 0;
    QStringList uris;
    /// Sent as the Response's results instead of the "uris" map, when set.
    std::optional<QVariant> results;

    // This and the two fields below hold the latest request only. An empty method means that none
    // has arrived.
    QString method;
    QString title;
    QVariantMap options;

public slots:
    // The unnamed first argument is the parent window, which the fake ignores.
    QDBusObjectPath OpenFile(const QString &, const QString &titleText, const QVariantMap &opts)
    {
        return answer(QStringLiteral("OpenFile"), titleText, opts);
    }
    QDBusObjectPath SaveFile(const QString &, const QString &titleText, const QVariantMap &opts)
    {
        return answer(QStringLiteral("SaveFile"), titleText, opts);
    }

private:
    QDBusObjectPath answer(const QString &name, const QString &titleText, const QVariantMap &opts)
    {
        method = name;
        title = titleText;
        options = opts;
        // The D-Bus context is valid only during the call, so the sender is read here and not in
        // the timer.
        QString sender = message().service();
        // Builds the path element the portal prescribes: a sender of ":1.42" becomes "1_42". With
        // the caller's own token added, a client can work out the request path before it calls.
        sender.remove(0, 1).replace(u'.', u'_');
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                   .arg(sender, opts.value(QStringLiteral("handle_token")).toString());
        // Waits a turn so that the method's reply goes out before the signal. The handle is
        // copied, while response, uris and results are read when the timer fires. With this as
        // context, the timer does nothing once the fake is destroyed.
        QTimer::singleShot(0, this, [this, handle] {
            QDBusMessage signal = QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << response;
            // Lets a test send results of a wrong type, which the typed uris field can't express.
            if (results)
                signal << *results;
            else
                signal << QVariantMap{{QStringLiteral("uris"), uris}};
            m_bus.send(signal);
        });
        return QDBusObjectPath(handle);
    }

    QDBusConnection m_bus;
};

// Gives each test its own bus and start folder. The portal is put on the bus only by
// startPortal(), so a test can also run with nobody answering.
class PortalChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (bus.address.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
        ASSERT_TRUE(folder.isValid());
    }

    /// Puts the fake portal on the bus.
    void startPortal()
    {
        // A named connection of the fake's own, which TearDown() closes again by that name.
        portalBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-portal"));
        portal = std::make_unique<FakeFileChooser>(portalBus);
        // The object is registered before the service name, so a client that finds the name also
        // finds the object.
        ASSERT_TRUE(portalBus.registerObject(kFakePortalPath, portal.get(),
                                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(portalBus.registerService(kFakePortalService));
    }
    void TearDown() override
    {
        // A waiting answer refers to local variables of the test that has just ended, so it must
        // not fire during a later one.
        Velto::Testing::stopAnsweringFileDialogs();
        // Null in tests that never started the portal.
        if (portal) {
            portalBus.unregisterObject(kFakePortalPath);
            portalBus.unregisterService(kFakePortalService);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    // Points the dialogs at the private bus and the temporary folder instead of the user's session
    // and documents.
    ChooserOptions options() const { return ChooserOptions{true, bus.address, folder.path()}; }

    Velto::Testing::PrivateBus bus;
    QTemporaryDir folder;
    // Connected to nothing until startPortal() replaces it.
    QDBusConnection portalBus{QString()};
    std::unique_ptr<FakeFileChooser> portal;
};

} // namespace

TEST_F(PortalChooser, SavingAsksThePortalInTheStartFolderAndAddsTheExtension)
{
    // A failed assertion in a helper leaves only the helper. This wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(startPortal());
    struct Case {
        const char *answer; ///< the file the user picked
        const char *path;   ///< what the export writes to
    };
    // Only a name without an extension gets one: "chosen" becomes "chosen.md", while "notes.txt"
    // stays as the user typed it.
    const Case cases[] = {{"chosen", "chosen.md"}, {"kept.md", "kept.md"}, {"notes.txt", "notes.txt"}};
    for (const Case &c : cases) {
        portal->response = 0;
        portal->uris = {QUrl::fromLocalFile(folder.filePath(QString::fromLatin1(c.answer))).toString()};
        FileSaveDialog dialog(options());
        const std::optional<QString> path = dialog.askSavePath(QStringLiteral("Weekly sync.md"), QStringLiteral("md"));
        ASSERT_TRUE(path) << c.answer;
        EXPECT_EQ(*path, folder.filePath(QString::fromLatin1(c.path)));
    }
    // The fake keeps the latest request, so these checks look at the one from the last case.
    EXPECT_EQ(portal->method, u"SaveFile");
    EXPECT_EQ(portal->options.value(QStringLiteral("current_name")).toString(), u"Weekly sync.md");
    // The portal takes the folder as a byte array in the file system's encoding with a closing
    // zero byte, not as a string.
    EXPECT_EQ(portal->options.value(QStringLiteral("current_folder")).toByteArray(),
              QFile::encodeName(folder.path()) + QByteArray(1, '\0'));
    EXPECT_EQ(readFilters(portal->options.value(QStringLiteral("filters"))),
              QStringList{QStringLiteral("Markdown=0:*.md")});
    EXPECT_TRUE(portal->options.value(QStringLiteral("modal")).toBool());
}

TEST_F(PortalChooser, AttachingPicksSeveralFilesThroughThePortal)
{
    ASSERT_NO_FATAL_FAILURE(startPortal());
    // The name with a space has to survive the way from URI back to local path.
    const QStringList picked = {QUrl::fromLocalFile(folder.filePath(QStringLiteral("a.pdf"))).toString(),
                                QUrl::fromLocalFile(folder.filePath(QStringLiteral("b c.md"))).toString()};
    portal->uris = picked;
    FileOpenDialog dialog(options());
    const auto chosen = dialog.pickFiles(QStringLiteral("PDF or text"),
                                         {QStringLiteral("PDF or text (*.pdf *.txt)"), QStringLiteral("*.md")});
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 2);
    EXPECT_EQ(chosen->at(1).toLocalFile(), folder.filePath(QStringLiteral("b c.md")));
    EXPECT_EQ(portal->method, u"OpenFile");
    EXPECT_EQ(portal->title, u"PDF or text");
    EXPECT_TRUE(portal->options.value(QStringLiteral("multiple")).toBool());
    // Patterns in parentheses are split into separate rules and leave the name in front. A filter
    // without parentheses serves as its own name.
    EXPECT_EQ(readFilters(portal->options.value(QStringLiteral("filters"))),
              (QStringList{QStringLiteral("PDF or text=0:*.pdf,0:*.txt"), QStringLiteral("*.md=0:*.md")}));
    EXPECT_EQ(portal->options.value(QStringLiteral("current_folder")).toByteArray(),
              QFile::encodeName(folder.path()) + QByteArray(1, '\0'));
}

TEST_F(PortalChooser, ACancelOrAFailureInThePortalChoosesNothingAndOpensNoOtherDialog)
{
    ASSERT_NO_FATAL_FAILURE(startPortal());
    bool otherDialog = false;
    // Watches for a platform dialog during the whole test. Rejecting it matters as well, since a
    // modal dialog nobody closes would block the test.
    whenFileDialogOpens([&](QFileDialog *d) {
        otherDialog = true;
        d->reject();
    });
    for (uint response : {1u, 2u}) {
        portal->response = response;
        // Files are sent along even with a failing code, so the refusal has to come from the code
        // and not from an empty list.
        portal->uris = {QUrl::fromLocalFile(folder.filePath(QStringLiteral("x"))).toString()};
        EXPECT_FALSE(FileSaveDialog(options()).askSavePath(QStringLiteral("x.md"), QStringLiteral("md"))) << response;
        EXPECT_FALSE(FileOpenDialog(options()).pickFiles(QStringLiteral("Files"), {})) << response;
    }
    EXPECT_FALSE(otherDialog);
}

TEST_F(PortalChooser, AnAnswerOfAnotherTypeChoosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startPortal());
    bool otherDialog = false;
    whenFileDialogOpens([&](QFileDialog *d) {
        otherDialog = true;
        d->reject();
    });
    const QString uri = QUrl::fromLocalFile(folder.filePath(QStringLiteral("x.md"))).toString();
    // Runs through sample values of different D-Bus types, each with its signature.
    for (const auto &shape : Velto::Testing::dbusShapes()) {
        // The results themselves, then the chosen files within them.
        if (qstrcmp(shape.signature, "a{sv}") != 0) {
            // A map of variants is the proper type for the results, so that shape is left out
            // here.
            portal->results = shape.value;
            EXPECT_FALSE(FileOpenDialog(options()).pickFiles(QStringLiteral("Files"), {})) << shape.signature;
        }
        if (qstrcmp(shape.signature, "as") != 0) {
            // Now the results are a proper map and only the entry inside has the wrong type. A
            // string list is skipped because it would be a valid one.
            portal->results = QVariantMap{{QStringLiteral("uris"), shape.value}};
            EXPECT_FALSE(FileOpenDialog(options()).pickFiles(QStringLiteral("Files"), {}))
                << "uris " << shape.signature;
        }
    }
    // A string is not a list of one.
    portal->results = QVariantMap{{QStringLiteral("uris"), uri}};
    EXPECT_FALSE(FileSaveDialog(options()).askSavePath(QStringLiteral("x.md"), QStringLiteral("md")));
    // Needed because results takes precedence over uris. The same URI, now in a list, is accepted,
    // so the refusal just before was due to its type alone.
    portal->results.reset();
    portal->uris = {uri};
    EXPECT_TRUE(FileSaveDialog(options()).askSavePath(QStringLiteral("x.md"), QStringLiteral("md")));
    EXPECT_FALSE(otherDialog);
}

TEST_F(PortalChooser, APortalThatCantOpenInAFolderLeavesOpeningToThePlatformDialogInIt)
{
    ASSERT_NO_FATAL_FAILURE(startPortal());
    portal->interfaceVersion = 3;
    QString openedIn;
    // The answer runs inside the platform dialog's own event loop. Its reject() ends that loop,
    // which is why pickFiles() returns nothing below.
    whenFileDialogOpens([&](QFileDialog *d) {
        openedIn = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_FALSE(FileOpenDialog(options()).pickFiles(QStringLiteral("Files"), {}));
    EXPECT_EQ(openedIn, QDir(folder.path()).absolutePath());
    // Only OpenFile and SaveFile set the method, so the portal may have been asked for its
    // version, but not for a file.
    EXPECT_TRUE(portal->method.isEmpty()) << "the portal was asked";

    // Saving carries its folder in every version.
    portal->uris = {QUrl::fromLocalFile(folder.filePath(QStringLiteral("kept.md"))).toString()};
    EXPECT_TRUE(FileSaveDialog(options()).askSavePath(QStringLiteral("kept.md"), QStringLiteral("md")));
    EXPECT_EQ(portal->method, u"SaveFile");
}

// The bus is running, but startPortal() isn't called, so no one owns the portal's name on it.
TEST_F(PortalChooser, WithoutAPortalThePlatformDialogOpensInTheStartFolder)
{
    QString openedIn;
    whenFileDialogOpens([&](QFileDialog *d) {
        openedIn = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_FALSE(FileSaveDialog(options()).askSavePath(QStringLiteral("x.md"), QStringLiteral("md")));
    EXPECT_EQ(openedIn, QDir(folder.path()).absolutePath());

    // Cleared so that the second check can't pass on the folder seen by the first dialog.
    openedIn.clear();
    // An answer serves one dialog and then removes its timer, so the second dialog needs a new
    // one.
    whenFileDialogOpens([&](QFileDialog *d) {
        openedIn = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_FALSE(FileOpenDialog(options()).pickFiles(QStringLiteral("Files"), {}));
    EXPECT_EQ(openedIn, QDir(folder.path()).absolutePath());
}

// Runs without the fixture, as no bus is involved. The environment belongs to the whole process,
// so the old values are saved first and put back before the result is checked.
TEST(DocumentsFolder, IsTheDesktopsDocumentsFolderMadeWhenMissing)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // The desktop's own name for it, as xdg-user-dirs writes it.
    QDir().mkpath(home.filePath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The folder has a name other than Documents and isn't created here. The result must therefore
    // come from this line, with $HOME expanded to the temporary home, and documentsFolder() must
    // make the folder itself.
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // Flushes the line to disk before documentsFolder() looks for it.
    dirs.close();
    const QString folder = documentsFolder();
    qputenv("HOME", oldHome);
    // A null value means the variable was not set at all. It is then removed, since setting it to
    // an empty value would not be the same state.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(folder, home.filePath(QStringLiteral("Dokumente")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

#include "PortalFileChooserTest.moc"
