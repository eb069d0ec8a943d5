#include "Platform/LogWriter.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto::Platform;

namespace {
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(LogWriter, WritesOneLinePerCallInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/test.log"));
    LogWriter log(path, 1000);
    for (int i = 0; i < 100; ++i)
        log.write(QStringLiteral("line %1").arg(i));
    log.flush();
    const QList<QByteArray> lines = read(path).split('\n');
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines[0], "line 0");
    EXPECT_EQ(lines[99], "line 99");
    EXPECT_EQ(LogWriter::rotatedPath(path), dir.filePath(QStringLiteral("logs/test.1.log")));
}

TEST(LogWriter, RotatesOnlyOnceTheFileIsPastItsLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("up.log"));
    const QString older = LogWriter::rotatedPath(path);
    {
        QFile old(older);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("stale\n");
    }
    LogWriter log(path, 10);
    log.write(QStringLiteral("123456789")); // exactly 10 bytes with its line break
    log.write(QStringLiteral("a"));         // at the limit: appended
    log.flush();
    EXPECT_EQ(read(path), QByteArray("123456789\na\n"));
    EXPECT_EQ(read(older), QByteArray("stale\n"));

    log.write(QStringLiteral("b")); // one byte past it: the file moves aside first
    log.flush();
    EXPECT_EQ(read(path), QByteArray("b\n"));
    EXPECT_EQ(read(older), QByteArray("123456789\na\n"));
}

TEST(LogWriter, NeverFailsItsCallerAndWritesWhatIsQueuedWhenDestroyed)
{
    QTemporaryDir dir;
    {
        // A path that cannot be created: the write is dropped, quietly.
        LogWriter log(QStringLiteral("/proc/velto-no/such.log"), 10);
        log.write(QStringLiteral("lost"));
        log.flush();
    }
    const QString path = dir.filePath(QStringLiteral("bye.log"));
    {
        LogWriter log(path, 1 << 20);
        for (int i = 0; i < 500; ++i)
            log.write(QStringLiteral("x"));
    }
    EXPECT_EQ(read(path).count('\n'), 500);
}
