/*
 * Checks how capture folders are picked for deletion and how that choice is carried out on disk.
 * The first test hands records of name, date and size to the chooser and compares the names that
 * come back. The fixture then builds real folders with back-dated times under a temporary
 * directory, runs the pruning there and looks at what survives. Ages are counted back from one
 * fixed moment, which is also passed in as the current time.
 */
#include "Features/Dictation/Circle/CaptureFolders.h"
#include "Features/Dictation/Foundation/DictationFiles.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Velto;
namespace F = Velto::Circle::CaptureFolders;

namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
constexpr double kWeek = 7 * 86400.0;

F::Folder folder(const char *name, qint64 ageSeconds, qint64 bytes)
{
    return F::Folder{QString::fromLatin1(name), ageSeconds < 0 ? QDateTime() : kNow.addSecs(-ageSeconds), bytes};
}

TEST(CaptureFolders, Prunable)
{
    struct Case {
        const char *name;
        QList<F::Folder> folders;
        QStringList doomed;
    };
    // The name lists are compared in order, so a case fixes which folder goes first as well as
    // which ones go. In the unreadable-date case the total of 600,000,001 bytes is too much;
    // dropping `unknown` leaves 600,000,000, still too much, and dropping `a` leaves 300,000,000,
    // so `b` stays. The exact-limit case adds up to 2 × 262,144,000 = 524,288,000 bytes.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"exactly 7 days survives, a second more goes",
         {folder("a", 7 * 86400, 1), folder("b", 7 * 86400 + 1, 1)},
         {"b"}},
        {"over the limit: the older of two goes",
         {folder("new", 10, 250'000'000), folder("old", 20, 300'000'000)},
         {"old"}},
        {"exactly at the limit: nothing for size", {folder("a", 10, 262'144'000), folder("b", 20, 262'144'000)}, {}},
        {"a folder gone for its age does not count for size",
         {folder("aged", 8 * 86400, 600'000'000), folder("a", 10, 500'000'000)},
         {"aged"}},
        {"an unreadable date is the oldest",
         {folder("a", 10, 300'000'000), folder("unknown", -1, 1), folder("b", 5, 300'000'000)},
         {"unknown", "a"}},
        {"equal dates keep their listing order", {folder("x", 10, 400'000'000), folder("y", 10, 400'000'000)}, {"x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F::prunable(c.folders, kNow, kWeek, F::maxBytes), c.doomed) << c.name;
}

class PruneOnDisk : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root() const { return tmp.path() + QStringLiteral("/Captures"); }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(root())); }

    // Missing parents are created too, so `under` need not exist yet. A failed ASSERT returns from
    // this helper but does not stop the test that called it.
    void make(const QString &name, qint64 ageSeconds, qint64 bytes, const QString &under = {})
    {
        const QString dir = (under.isEmpty() ? root() : under) + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(dir));
        if (bytes > 0) {
            QFile f(dir + QStringLiteral("/capture-1.png"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(bytes));
        }
        // The time is set last: creating the file updates the folder's modification time and would
        // undo the back-dating.
        const time_t when = time_t(kNow.addSecs(-ageSeconds).toSecsSinceEpoch());
        struct utimbuf times {
            when, when
        };
        ASSERT_EQ(::utime(QFile::encodeName(dir).constData(), &times), 0);
    }
    bool exists(const QString &name) const { return QFileInfo::exists(root() + u'/' + name); }
};

TEST_F(PruneOnDisk, AgeSizeKeepAndHiddenFolders)
{
    make(QStringLiteral("old"), 8 * 86400, 10);
    make(QStringLiteral("kept-old"), 9 * 86400, 10);
    make(QStringLiteral(".hidden-old"), 30 * 86400, 10);
    make(QStringLiteral("fresh"), 60, 10);
    QFile loose(root() + QStringLiteral("/loose.png"));
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();

    // The kept folder is spelled with `/./` and a trailing slash, so a plain string comparison
    // would miss it and delete it for its age.
    F::prune(root(), 7, F::maxBytes, kNow, root() + QStringLiteral("/./kept-old/"));
    EXPECT_FALSE(exists(QStringLiteral("old")));
    EXPECT_TRUE(exists(QStringLiteral("kept-old")));
    EXPECT_TRUE(exists(QStringLiteral(".hidden-old")));
    EXPECT_TRUE(exists(QStringLiteral("fresh")));
    EXPECT_TRUE(exists(QStringLiteral("loose.png")));
}

TEST_F(PruneOnDisk, OnlyDirectEntriesCountForSize)
{
    // Together 600 + 300 = 900 bytes: within 1000, over 800. Had the 5000 bytes in `deep` counted,
    // the first prune would already have removed something.
    make(QStringLiteral("a"), 100, 600);
    make(QStringLiteral("b"), 50, 300);
    make(QStringLiteral("deep"), 0, 5000, root() + QStringLiteral("/b")); // not counted for b
    F::prune(root(), 7, 1000, kNow);
    EXPECT_TRUE(exists(QStringLiteral("a")));
    EXPECT_TRUE(exists(QStringLiteral("b")));
    F::prune(root(), 7, 800, kNow);
    EXPECT_FALSE(exists(QStringLiteral("a")));
    EXPECT_TRUE(exists(QStringLiteral("b")));
}

TEST_F(PruneOnDisk, MissingOrEmptyRootDoesNothing)
{
    // With a limit of 0 bytes any content would be too much, yet the root itself has to stay.
    F::prune(root(), 7, 0, kNow);
    F::prune(tmp.path() + QStringLiteral("/absent"), 7, 0, kNow);
    EXPECT_TRUE(QDir(root()).exists());
}

TEST_F(PruneOnDisk, RefusesALinkedOrForeignRoot)
{
    // Someone else's folder, reached through a link: nothing in it goes.
    const QString elsewhere = tmp.path() + QStringLiteral("/elsewhere");
    // At 30 days, and with a limit of 0 bytes below, both rules would doom this folder if the link
    // were followed.
    make(QStringLiteral("victim"), 30 * 86400, 10, elsewhere);
    const QString link = tmp.path() + QStringLiteral("/LinkedCaptures");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    F::prune(link, 7, 0, kNow);
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/victim")));

    // A linked capture folder inside a good root goes as a link, not its target.
    ASSERT_TRUE(QFile::link(elsewhere, root() + QStringLiteral("/linked")));
    F::prune(root(), 7, 0, kNow);
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/victim")));

    // Giving a folder to another user needs root's rights, so ordinary runs skip this block. It
    // follows the prunes that need a root() owned by this process, because the owner is not set
    // back.
    if (::geteuid() == 0) {
        make(QStringLiteral("theirs"), 30 * 86400, 10);
        ASSERT_EQ(::chown(QFile::encodeName(root()).constData(), 4242, 4242), 0);
        F::prune(root(), 7, 0, kNow);
        EXPECT_TRUE(exists(QStringLiteral("theirs")));
        EXPECT_FALSE(F::safeRoot(root()));
    }
    EXPECT_FALSE(F::safeRoot(link));
}

TEST(CaptureFolders, RootLivesInTheDictationFolderNeverTheSharedTemp)
{
    const DictationFiles files(Platform::Paths::under(QStringLiteral("/home/someone/.velto-test")));
    const QString root = F::root(files.root());
    EXPECT_TRUE(root.startsWith(files.root() + u'/'));
    EXPECT_FALSE(root.startsWith(QDir::tempPath()));
    EXPECT_TRUE(root.endsWith(QStringLiteral("/Captures")));
}

} // namespace
