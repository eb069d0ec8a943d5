/*
 * Runs the log and folder code on real files in a temporary folder: a log under another name
 * rotates to a numbered copy of its own, and creating the folders can be repeated.
 */
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;

TEST(DictationFiles, SelfTestLogsRotateBesideTheDictationLog)
{
    QTemporaryDir dir;
    const DictationFiles files(Platform::Paths::under(dir.path()));
    const QString folder = QFileInfo(files.log()).path();
    const QString selftest = folder + QStringLiteral("/dictation-selftest.log");
    QDir().mkpath(folder);
    {
        QFile f(selftest);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit, so the next append has to rotate first. The end of the block
        // closes the file, which puts its bytes on disk before the log looks at the size.
        f.write(QByteArray(DictationLog::limitBytes + 1, 'x'));
    }
    DictationLog log(selftest);
    log.append(QStringLiteral("selftest pass"));
    log.flush();
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/dictation-selftest.1.log")).size(), DictationLog::limitBytes + 1);
    QFile fresh(selftest);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fresh.readAll().endsWith(" selftest pass\n"));
    // The rotated name is built from the path given, so the main log is not touched.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/dictation.log")));
}

TEST(DictationFiles, EnsureRootIsQuietOnExistingFolders)
{
    QTemporaryDir dir;
    const DictationFiles files(Platform::Paths::under(dir.path()), dir.path() + QStringLiteral("/a/b/c"));
    files.ensureRoot();
    // The second call finds the folders already there.
    files.ensureRoot();
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/a/b/c")).exists());
    EXPECT_TRUE(QDir(QFileInfo(files.log()).path()).exists());
}
