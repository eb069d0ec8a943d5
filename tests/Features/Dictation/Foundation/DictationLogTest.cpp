/*
 * Appends to a real log in a temporary folder and reads the file back after flush().
 * DictationFiles supplies the paths and DictationLog writes, stamps and rotates, so the tests
 * cover both the place and the content of the log.
 */
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

using namespace Velto;

class DictationLogTest : public ::testing::Test {
protected:
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The order of these three matters: each is initialised from the one before, and they are
    // destroyed in reverse, so the log is gone before its folder is removed.
    QTemporaryDir dir;
    DictationFiles files{Platform::Paths::under(dir.path())};
    DictationLog log{files.log()};
};

TEST_F(DictationLogTest, StampsEachLineAndCreatesTheFolder)
{
    EXPECT_EQ(files.log(), dir.path() + QStringLiteral("/state/Velto/logs/dictation.log"));
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/state/Velto/logs")).exists() && QFile::exists(files.log()));
    log.append(QStringLiteral("session 1 start"));
    log.append(QStringLiteral("two\nlines")); // one line all the same
    log.flush();
    const QString text = QString::fromUtf8(read(files.log()));
    // The doubled backslash before "nlines" matches a literal backslash and an n. The line break
    // in the message is written as those two characters, which keeps one append on one line.
    static const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} session 1 start\\n"
                       "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} two\\\\nlines\\n$"));
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

TEST_F(DictationLogTest, RotatesPastFiveMillionBytes)
{
    const QString path = files.log();
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Exactly the limit is not yet too much, so the next line still goes into this file and no
        // rotated copy appears.
        f.write(QByteArray(DictationLog::limitBytes, 'x'));
    }
    log.append(QStringLiteral("at the limit"));
    log.flush();
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/state/Velto/logs/dictation.1.log")));
    log.append(QStringLiteral("past it"));
    log.flush();
    // The 14 are the space after the stamp, the twelve characters of "at the limit" and the line
    // break.
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/state/Velto/logs/dictation.1.log")).size(),
              DictationLog::limitBytes + DictationLog::stamp().size() + 14);
    EXPECT_TRUE(read(path).endsWith(" past it\n"));
    EXPECT_EQ(read(path).count('\n'), 1);
}

TEST_F(DictationLogTest, RootFollowsTheOverrideExactly)
{
    EXPECT_EQ(files.root(), dir.path() + QStringLiteral("/data/Velto/Dictation"));
    // Asking for the path creates nothing; the folder appears with ensureRoot().
    EXPECT_FALSE(QDir(files.root()).exists());
    files.ensureRoot();
    EXPECT_TRUE(QDir(files.root()).exists());
    const DictationFiles elsewhere(Platform::Paths::under(dir.path()), dir.path() + QStringLiteral("/elsewhere"));
    EXPECT_EQ(elsewhere.root(), dir.path() + QStringLiteral("/elsewhere"));
    EXPECT_EQ(elsewhere.log(), files.log()) << "the log stays where it was";
}
