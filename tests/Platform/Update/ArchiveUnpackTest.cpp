#include "Platform/Update/ArchiveUnpack.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

using namespace Velto::Platform;

namespace {

struct Entry {
    QByteArray path;
    enum Kind { file, folder, symlink, hardlink, fifo } kind = file;
    QByteArray data;          ///< file contents, or a link's target
    int mode = 0644;
};

/// Writes a gzip-compressed tar holding exactly `entries`, names as given.
void writeTar(const QString &path, const QList<Entry> &entries)
{
    archive *a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Entry &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.constData());
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
        case Entry::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
            break;
        case Entry::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case Entry::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.constData());
            break;
        case Entry::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.data.constData());
            break;
        case Entry::fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        }
        archive_write_header(a, entry);
        if (e.kind == Entry::file && !e.data.isEmpty())
            archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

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
    writeTar(archive, {{"Velto/", Entry::folder, {}, 0755},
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
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString archive = dir.filePath("update.tar.gz");
        writeTar(archive, c.entries);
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
