// The command palette on a real X server with the app's real clipboard and
// autostart entry: Ctrl+C leaves a note's text where a second X client pastes
// it, and "Open at login" writes and removes the autostart entry in a
// private config folder. Its own program, because the xcb platform has to
// be chosen, and Xvfb started, before Qt starts.

#include "DesktopSession.h"
#include "PaletteWindowFixture.h"
#include "XvfbTestMain.h"

#include "Features/Notes/NoteText.h"
#include "Platform/Autostart/Autostart.h"
#include "Support/SystemTest.h"

#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

using namespace Velto;

namespace {

Testing::XvfbDisplay *g_display = nullptr;

/// The fixture's line protocol takes "\n" and "\\" escapes.
QString escaped(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
}

class PaletteX11Test : public Testing::PaletteWindowFixture {
protected:
    void SetUp() override
    {
        if (!g_display)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        ASSERT_TRUE(config.isValid());
        PaletteWindowFixture::SetUp();
    }

    Platform::Autostart &autostartForModel() override { return autostart; }

    /// The folder the desktop reads autostart entries from, private here.
    QTemporaryDir config;
    Platform::XdgAutostart autostart{config.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/velto")};
};

} // namespace

TEST_F(PaletteX11Test, CtrlCLeavesTheNotesTextForAnotherClient)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(g_display->name()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Testing::FixtureApp other(QCoreApplication::applicationDirPath()
                                  + QStringLiteral("/../Platform/Accessibility/velto_focus_fixture"),
                              {}, env);
    if (!other.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the fixture application did not start on the display");
    // What another application copied before is replaced.
    ASSERT_TRUE(other.command(QStringLiteral("copy earlier words")));
    ASSERT_TRUE(Testing::waitUntil([] { return QGuiApplication::clipboard()->text() == u"earlier words"; }));

    openWithNotes();
    openPalette();
    ASSERT_TRUE(searched(QStringLiteral("bernoulli")));
    ASSERT_EQ(selectedTitle(), QStringLiteral("Bernoulli numbers review"));
    QString id;
    for (const NoteSummary &note : model->notes()->notes())
        if (note.title == u"Bernoulli numbers review")
            id = note.id;
    // The preview loads the note; its notes are what is copied.
    ASSERT_TRUE(Testing::waitUntil([&] { return model->notes()->detail(id).has_value(); }));
    const QString text = NoteText::notes(*model->notes()->detail(id), model->notes()->speakers().value(id));
    ASSERT_TRUE(text.startsWith(u"Bernoulli numbers review") && text.contains(u'\n')) << text.toStdString();

    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(model->command()->noticeText(), QStringLiteral("Copied"));
    EXPECT_TRUE(model->command()->isOpen());
    EXPECT_TRUE(other.commandServing(QStringLiteral("clipboard-is ") + escaped(text)));
}

TEST_F(PaletteX11Test, OpenAtLoginWritesAndRemovesTheAutostartEntry)
{
    openSignedInAsOwner();
    openPalette();
    ASSERT_TRUE(searched(QStringLiteral("open at login")));
    ASSERT_EQ(selectedTitle(), QStringLiteral("Open at login"));
    ASSERT_FALSE(QFile::exists(autostart.entryPath()));
    const auto subtitle = [&] {
        for (const QVariant &row : rows())
            if (row.toMap().value("title").toString() == u"Open at login")
                return row.toMap().value("subtitle").toString();
        return QString();
    };
    EXPECT_EQ(subtitle(), QStringLiteral("Off"));

    press(Qt::Key_Return);
    EXPECT_TRUE(model->command()->isOpen()) << "the palette stays to show the new state";
    ASSERT_TRUE(Testing::waitUntil([&] { return QFile::exists(autostart.entryPath()); }));
    QFile entry(autostart.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=/usr/bin/velto\n"));
    EXPECT_TRUE(Testing::waitUntil([&] { return subtitle() == u"On"; }));

    press(Qt::Key_Return);
    EXPECT_TRUE(Testing::waitUntil([&] { return !QFile::exists(autostart.entryPath()); }));
    EXPECT_TRUE(Testing::waitUntil([&] { return subtitle() == u"Off"; }));
}

int main(int argc, char **argv)
{
    return Testing::runTestsOnPrivateDisplay<QApplication>(argc, argv, &g_display, QByteArrayLiteral("1600x1000x24"));
}
