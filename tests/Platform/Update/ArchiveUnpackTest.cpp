#include "Platform/Update/ArchiveUnpack.h"

#include "Support/TarWriter.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>


using namespace Velto::Platform;

namespace {

using Entry = Velto::Testing::TarEntry;

void makeTar(const QString &path, const QList<Entry> &entries) { ASSERT_TRUE(Velto::Testing::writeTar(path, entries)); }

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
    makeTar(archive, {{"Velto/", Entry::folder, {}, 0755},
                       {"Velto/app.json", Entry::file, R"({"version":"2.5"})"},
                       {"Velto/bin/velto", Entry::file, "#!/bin/sh\n", 0755},
                       {"Velto/bin/current", Entry::symlink, "velto", 0777},
                       {"Velto/lib/libx.so.1", Entry::file, "x"},
                       {"Velto/lib/libx.so", Entry::hardlink, "Velto/lib/libx.so.1"}});
    const QString into = dir.filePath("new");
    ASSERT_TRUE(QDir().mkpath(into));
    unpackArchive(archive, into);
    EXPECT_EQ(filesUnder(into), (QStringList{"Velto", "Velto/app.json", "Velto/bin", "Velto/bin/current",
                                             "Velto/bin/velto", "Velto/lib", "Velto/lib/libx.so",
                                             "Velto/lib/libx.so.1"}));
    EXPECT_TRUE(QFileInfo(into + "/Velto/bin/velto").isExecutable());
    EXPECT_FALSE(QFileInfo(into + "/Velto/app.json").isExecutable());
    EXPECT_EQ(QFileInfo(into + "/Velto/bin/current").symLinkTarget(), QFileInfo(into + "/Velto/bin/velto").canonicalFilePath());
}

TEST(ArchiveUnpack, RefusesEntriesThatReachOutsideAndWritesNothingThere)
{
    const struct {
        const char *name;
        QList<Entry> entries;
    } cases[] = {
        {"dot-dot", {{"Velto/../../escaped", Entry::file, "x"}}},
        {"absolute", {{"/tmp/velto-escaped-absolute", Entry::file, "x"}}},
        {"outward symlink", {{"Velto/out", Entry::symlink, "../../escaped"}}},
        {"absolute symlink", {{"Velto/out", Entry::symlink, "/etc"}}},
        {"outward hard link", {{"Velto/out", Entry::hardlink, "../escaped"}}},
        {"through a link", {{"Velto/", Entry::folder}, {"Velto/in", Entry::symlink, "."}, {"Velto/in/f", Entry::file, "x"}}},
        {"a pipe", {{"Velto/fifo", Entry::fifo}}},
        // Each target reads as inside; followed, the second leads out.
        {"chain of links", {{"Velto/", Entry::folder}, {"Velto/up", Entry::symlink, ".."},
                            {"Velto/out", Entry::symlink, "up/.."}}},
        {"longer chain", {{"Velto/a/b/", Entry::folder}, {"Velto/a/b/top", Entry::symlink, "../.."},
                          {"Velto/a/hop", Entry::symlink, "b/top/.."}, {"Velto/a/out", Entry::symlink, "hop/.."}}},
        {"link going nowhere", {{"Velto/", Entry::folder}, {"Velto/loop", Entry::symlink, "loop"}}},
        {"top-level link", {{"Velto", Entry::symlink, "."}}},
        {"top-level link to another folder", {{"other/", Entry::folder}, {"Velto", Entry::symlink, "other"}}},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString archive = dir.filePath("update.tar.gz");
        makeTar(archive, c.entries);
        const QString into = dir.filePath("work/new");
        ASSERT_TRUE(QDir().mkpath(into));
        EXPECT_THROW(unpackArchive(archive, into), UnpackError) << c.name;
        EXPECT_EQ(filesUnder(dir.path()).filter(QStringLiteral("escaped")), QStringList()) << c.name;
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
    junk.close();
    try {
        unpackArchive(junk.fileName(), into);
        FAIL() << "a file that is no archive unpacked";
    } catch (const UnpackError &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_THROW(unpackArchive(dir.filePath("missing.tar.gz"), into), UnpackError);
}
