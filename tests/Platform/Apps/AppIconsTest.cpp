/*
 * Checks how an application id becomes an icon by way of desktop entry files. Ids are first held
 * against the rule for plain ids; the other tests write small entries into a user and a system
 * folder, then ask one lookup object for the icon's name or its picture. Pictures are
 * single-colour images, so one pixel tells which entry was used.
 */
#include "Platform/Apps/AppIcons.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>

using namespace Velto::Platform::Apps;

namespace {

/// Two XDG data folders (the user's first) with desktop entries written on demand.
class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(user() + "/applications"));
        ASSERT_TRUE(QDir().mkpath(system() + "/applications"));
    }
    QString user() const { return dir.path() + "/user"; }
    QString system() const { return dir.path() + "/system"; }
    static void write(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString picture(QColor color)
    {
        // The colour's name is "#ff0000" for red; without the "#" it gives ff0000.png, so two
        // colours never share a file.
        const QString path = dir.path() + "/" + color.name().mid(1) + ".png";
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QTemporaryDir dir;
    // Built from dir, so dir must stay declared above it. The folders don't exist yet at this
    // point; SetUp() makes them.
    DesktopEntryIcons icons{{dir.path() + "/user", dir.path() + "/system"}};
};

} // namespace

TEST(AppIds, OnlyPlainApplicationIdsReachAFileLookup)
{
    const struct {
        const char *id;
        bool ok;
    } cases[] = {
        {"org.gnome.Nautilus", true},
        {"firefox-esr", true},
        {"../../etc/passwd", false},
        {"a/b", false},
        {"", false},
        {"..", false},
        {".hidden", false},
        {"name with space", false},
        {"x\ny", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSafeAppId(QString::fromLatin1(c.id)), c.ok) << c.id;
}

TEST_F(DesktopEntries, TheIconKeyOfTheDesktopEntryGroupNamesTheIcon)
{
    // Three near misses surround the right line: an Icon key in another group, a localized
    // Icon[de], and spaces around the equals sign. The comma and semicolon belong to the value,
    // which must come back whole.
    write(system() + "/applications/org.example.Mail.desktop",
          "# a comment\n[Desktop Action New]\nIcon=wrong\n[Desktop Entry]\nName=Mail\nIcon[de]=falsch\n"
          "Icon = org.example.Mail,variant;x\nExec=mail\n");
    EXPECT_EQ(icons.iconName("org.example.Mail"), "org.example.Mail,variant;x");
    EXPECT_EQ(icons.iconName("org.example.Missing"), QString());
}

TEST_F(DesktopEntries, TheUsersEntryHidesTheSystemsAndAnAbsoluteIconIsReadFromItsFile)
{
    write(system() + "/applications/editor.desktop", "[Desktop Entry]\nIcon=" + picture(Qt::red).toUtf8() + "\n");
    const auto fromSystem = icons.icon("editor");
    ASSERT_TRUE(fromSystem);
    EXPECT_EQ(fromSystem->pixelColor(0, 0), QColor(Qt::red));

    // The same lookup object has already answered for this id, so the red answer must not be kept
    // once the user's file exists.
    write(user() + "/applications/editor.desktop", "[Desktop Entry]\nIcon=" + picture(Qt::blue).toUtf8() + "\n");
    const auto fromUser = icons.icon("editor");
    ASSERT_TRUE(fromUser);
    EXPECT_EQ(fromUser->pixelColor(0, 0), QColor(Qt::blue));

    write(user() + "/applications/noicon.desktop", "[Desktop Entry]\nName=No icon\n");
    EXPECT_FALSE(icons.icon("noicon"));
}

TEST_F(DesktopEntries, AnIdThatIsNotPlainNeverReachesTheFiles)
{
    // An entry the id would reach if it were joined to the path unchecked.
    write(dir.path() + "/user/evil.desktop", "[Desktop Entry]\nIcon=" + picture(Qt::green).toUtf8() + "\n");
    // From user/applications this id leads to user/evil.desktop, which exists and names a real
    // picture. An empty answer therefore comes from refusing the id, not from a missing file.
    EXPECT_EQ(icons.iconName("../evil"), QString());
    EXPECT_FALSE(icons.icon("../evil"));
}
