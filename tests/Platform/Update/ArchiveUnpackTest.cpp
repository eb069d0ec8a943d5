/*
 * Packs small tar.gz archives into a temporary folder, unpacks them with unpackArchive and checks
 * what lands on disk or which UnpackError comes back. makeTar writes the archive from a list of
 * entries, and filesUnder lists the outcome, so that whole trees are compared and a stray file
 * shows up. The target folder is made before unpackArchive is called. Where an archive is refused
 * for its entries or its size, that folder must be empty again afterwards, including entries that
 * had been accepted before the bad one.
 */
#include "Platform/Update/ArchiveUnpack.h"

#include "Support/TarWriter.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

using namespace Velto::Platform;

namespace {

using Entry = Velto::Testing::TarEntry;

// Kept as a void helper because ASSERT_TRUE returns from the function it stands in, which only
// compiles where nothing is returned.
void makeTar(const QString &path, const QList<Entry> &entries)
{
    ASSERT_TRUE(Velto::Testing::writeTar(path, entries));
}

// Paths are relative to root and sorted, since QDirIterator promises no order. Folders are listed
// as well as files. Hidden and System bring in dot files, pipes and links whose target is missing,
// so nothing left behind escapes the comparison; linked folders are listed but not entered.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

TEST(ArchiveUnpack, UnpacksFilesFoldersAndInwardLinksKeepingModes)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("update.tar.gz");
    // A symlink's target is read from the link's own folder, so "velto" means Velto/bin/velto,
    // while a hard link names its target by the full path within the archive.
    makeTar(archive, {{"Velto/", Entry::folder, {}, 0755},
                      {"Velto/app.json", Entry::file, R"({"version":"2.5"})"},
                      {"Velto/bin/velto", Entry::file, "#!/bin/sh\n", 0755},
                      {"Velto/bin/current", Entry::symlink, "velto", 0777},
                      {"Velto/lib/libx.so.1", Entry::file, "x"},
                      {"Velto/lib/libx.so", Entry::hardlink, "Velto/lib/libx.so.1"}});
    const QString into = dir.filePath("new");
    ASSERT_TRUE(QDir().mkpath(into));
    unpackArchive(archive, into);
    // Six entries give eight paths: Velto/bin and Velto/lib have no entry of their own and must be
    // made for the files inside them.
    EXPECT_EQ(filesUnder(into),
              (QStringList{"Velto", "Velto/app.json", "Velto/bin", "Velto/bin/current", "Velto/bin/velto", "Velto/lib",
                           "Velto/lib/libx.so", "Velto/lib/libx.so.1"}));
    EXPECT_TRUE(QFileInfo(into + "/Velto/bin/velto").isExecutable());
    EXPECT_FALSE(QFileInfo(into + "/Velto/app.json").isExecutable());
    // symLinkTarget gives an absolute path even though the link holds just "velto", so it is
    // compared with the full path of the real file.
    EXPECT_EQ(QFileInfo(into + "/Velto/bin/current").symLinkTarget(),
              QFileInfo(into + "/Velto/bin/velto").canonicalFilePath());
}

TEST(ArchiveUnpack, RefusesEntriesThatReachOutsideAndWritesNothingThere)
{
    // In "chain of links", Velto/up points at the target folder itself. As text, up/.. is Velto,
    // but followed it is the parent of the target folder. In "longer chain", top leads to Velto,
    // hop through top to the target folder, and out through hop to its parent. The two top-level
    // cases stay inside and must still be refused, because Velto itself may not be a link.
    const struct {
        const char *name;
        QList<Entry> entries;
    } cases[] = {
        {"dot-dot", {{"Velto/../../escaped", Entry::file, "x"}}},
        {"absolute", {{"/tmp/velto-escaped-absolute", Entry::file, "x"}}},
        {"outward symlink", {{"Velto/out", Entry::symlink, "../../escaped"}}},
        {"absolute symlink", {{"Velto/out", Entry::symlink, "/etc"}}},
        {"outward hard link", {{"Velto/out", Entry::hardlink, "../escaped"}}},
        {"through a link",
         {{"Velto/", Entry::folder}, {"Velto/in", Entry::symlink, "."}, {"Velto/in/f", Entry::file, "x"}}},
        {"a pipe", {{"Velto/fifo", Entry::fifo}}},
        // Each target reads as inside; followed, the second leads out.
        {"chain of links",
         {{"Velto/", Entry::folder}, {"Velto/up", Entry::symlink, ".."}, {"Velto/out", Entry::symlink, "up/.."}}},
        {"longer chain",
         {{"Velto/a/b/", Entry::folder},
          {"Velto/a/b/top", Entry::symlink, "../.."},
          {"Velto/a/hop", Entry::symlink, "b/top/.."},
          {"Velto/a/out", Entry::symlink, "hop/.."}}},
        {"link going nowhere", {{"Velto/", Entry::folder}, {"Velto/loop", Entry::symlink, "loop"}}},
        {"top-level link", {{"Velto", Entry::symlink, "."}}},
        {"top-level link to another folder", {{"other/", Entry::folder}, {"Velto", Entry::symlink, "other"}}},
    };
    for (const auto &c : cases) {
        // Each case gets a folder of its own, so a leftover from one cannot fail or hide another.
        QTemporaryDir dir;
        const QString archive = dir.filePath("update.tar.gz");
        makeTar(archive, c.entries);
        // The target lies two levels down, so an entry that climbs one step out of it lands in
        // work, still within the temporary folder, where the search for "escaped" finds it.
        const QString into = dir.filePath("work/new");
        ASSERT_TRUE(QDir().mkpath(into));
        EXPECT_THROW(unpackArchive(archive, into), UnpackError) << c.name;
        EXPECT_EQ(filesUnder(dir.path()).filter(QStringLiteral("escaped")), QStringList()) << c.name;
        EXPECT_EQ(filesUnder(into), QStringList()) << c.name << ": nothing refused stays, least of all a link";
        // This path is outside the temporary folder, so the listing above cannot see it.
        EXPECT_FALSE(QFile::exists("/tmp/velto-escaped-absolute")) << c.name;
    }
}

TEST(ArchiveUnpack, ADamagedOrForeignFileSaysWhy)
{
    QTemporaryDir dir;
    const QString into = dir.filePath("new");
    ASSERT_TRUE(QDir().mkpath(into));
    QFile junk(dir.filePath("junk.tar.gz"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not an archive at all");
    // Closing flushes QFile's buffer; the bytes must be on disk before the archive is opened by
    // name.
    junk.close();
    try {
        unpackArchive(junk.fileName(), into);
        FAIL() << "a file that is no archive unpacked";
    } catch (const UnpackError &e) {
        // Only the presence of a message is fixed here, not its wording. An exception of another
        // type would pass this handler and fail the test.
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_THROW(unpackArchive(dir.filePath("missing.tar.gz"), into), UnpackError);
}

// Modes are kept as far as they are safe: no group or other write, no set-id
// or sticky bit, whatever the archive says.
TEST(ArchiveUnpack, ModesLoseGroupAndOtherWriteAndSetIdBits)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("update.tar.gz");
    // kept is the mode expected on disk. 0666 without the write bits 022 gives 0644; 02775 loses
    // the set-group bit and group write and gives 0755. The one case that gains a bit is the 0500
    // folder, which becomes 0700.
    const struct {
        const char *path;
        Entry::Kind kind;
        int mode;
        int kept;
    } cases[] = {
        {"Velto/", Entry::folder, 0777, 0755},
        {"Velto/open", Entry::file, 0666, 0644},
        {"Velto/run-by-all", Entry::file, 0777, 0755},
        {"Velto/setuid", Entry::file, 04755, 0755},
        {"Velto/setgid", Entry::file, 02775, 0755},
        {"Velto/sticky/", Entry::folder, 01777, 0755},
        {"Velto/private", Entry::file, 0600, 0600},
        {"Velto/bin/", Entry::folder, 0500, 0700}, // its owner may always write in a folder
    };
    QList<Entry> entries;
    // Only files carry a body; folders are written with no content.
    for (const auto &c : cases)
        entries << Entry{c.path, c.kind, c.kind == Entry::file ? QByteArray("x") : QByteArray(), c.mode};
    makeTar(archive, entries);
    const QString into = dir.filePath("new");
    ASSERT_TRUE(QDir().mkpath(into));
    unpackArchive(archive, into);
    for (const auto &c : cases) {
        struct stat st {};
        // lstat looks at the entry itself and would not follow a link standing in its place.
        ASSERT_EQ(::lstat(QFile::encodeName(into + u'/' + QString::fromLatin1(c.path)).constData(), &st), 0) << c.path;
        // The mask 07777 drops the file type from st_mode but keeps the set-id and sticky bits, so
        // a surviving one fails the comparison.
        EXPECT_EQ(st.st_mode & 07777, mode_t(c.kept)) << c.path << " " << std::oct << (st.st_mode & 07777);
    }
}

// An archive that unpacks to far more than it weighs, or holds too many
// entries, is refused as soon as it passes the bound, and leaves nothing.
TEST(ArchiveUnpack, BoundsWhatOneArchiveUnpacksTo)
{
    QTemporaryDir dir;
    const QString into = dir.filePath("new");
    ASSERT_TRUE(QDir().mkpath(into));
    const QString zeros = dir.filePath("zeros.tar.gz");
    // Eight megabytes of zeros shrink to a few kilobytes, so the size of the archive says nothing
    // about the size of its contents. The folder and the small file come first and fit the bound.
    makeTar(zeros, {{"Velto/", Entry::folder},
                    {"Velto/small", Entry::file, "x"},
                    {"Velto/zeros", Entry::file, QByteArray(8 << 20, '\0')}});
    EXPECT_LT(QFileInfo(zeros).size(), 64 * 1024) << "the fixture is a small download";
    UnpackLimits limits;
    limits.maxBytes = 1 << 20;
    try {
        unpackArchive(zeros, into, limits);
        FAIL() << "unpacked past its bound";
    } catch (const UnpackError &e) {
        // Only the start of the message is compared, so more text may follow it. 1 << 20 bytes is
        // reported as 1 MB.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The archive would unpack to more than 1 MB.")))
            << e.message().toStdString();
    }
    // Velto and Velto/small came before the entry that broke the bound, and they must be gone too.
    EXPECT_EQ(filesUnder(into), QStringList());
    limits.maxBytes = 9 << 20;
    unpackArchive(zeros, into, limits);
    EXPECT_EQ(QFileInfo(into + "/Velto/zeros").size(), 8 << 20) << "within the bound it unpacks";
    // Clears the successful unpacking, or its files would be counted in the listings below.
    QDir(into).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(into));

    const QString many = dir.filePath("many.tar.gz");
    QList<Entry> entries{{"Velto/", Entry::folder}};
    for (int i = 0; i < 300; ++i)
        entries << Entry{"Velto/f" + QByteArray::number(i), Entry::file, {}};
    makeTar(many, entries);
    // Fresh limits put maxBytes back to its default, so only the entry count can cause the
    // refusal.
    limits = UnpackLimits();
    limits.maxEntries = 200;
    try {
        unpackArchive(many, into, limits);
        FAIL() << "unpacked past its bound";
    } catch (const UnpackError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The archive holds more than 200 entries."));
    }
    EXPECT_EQ(filesUnder(into), QStringList());
    // 300 files and their folder make 301 entries, exactly the bound: reaching it is allowed,
    // passing it is not.
    limits.maxEntries = 301;
    unpackArchive(many, into, limits);
    EXPECT_EQ(filesUnder(into).size(), 301);
}

// The same path twice: the later file replaces the earlier one, a file never
// replaces a folder, and a link in the way is replaced, never written through.
TEST(ArchiveUnpack, ALaterEntryReplacesAnEarlierFileButNeverWritesThroughIt)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString archive = dir.filePath("update.tar.gz");
    // Had the second Velto/b been written through the link, its text would have ended up in
    // Velto/a.
    makeTar(archive, {{"Velto/", Entry::folder},
                      {"Velto/a", Entry::file, "first"},
                      {"Velto/a", Entry::file, "second"},
                      {"Velto/b", Entry::symlink, "a"},
                      {"Velto/b", Entry::file, "replaced the link"}});
    const QString into = dir.filePath("new");
    ASSERT_TRUE(QDir().mkpath(into));
    unpackArchive(archive, into);
    QFile a(into + "/Velto/a");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "second");
    EXPECT_FALSE(QFileInfo(into + "/Velto/b").isSymLink());
    QFile b(into + "/Velto/b");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "replaced the link");
    // "second" is 6 bytes long; the text meant for b would have made it 17.
    EXPECT_EQ(a.size(), 6);

    // The reverse of replacing a file: the folder is already there when a file claims its path,
    // and the whole archive is refused.
    makeTar(archive, {{"Velto/sub/", Entry::folder}, {"Velto/sub", Entry::file, "x"}});
    QDir(into).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(into));
    EXPECT_THROW(unpackArchive(archive, into), UnpackError);
    EXPECT_EQ(filesUnder(into), QStringList());
}
