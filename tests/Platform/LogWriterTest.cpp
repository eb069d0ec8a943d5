/*
 * Checks the log file that a `LogWriter` leaves on disk: line order, the move to a second file at
 * the size limit, failure without noise, and the escaping of outside text. Writes are queued, so a
 * test calls `flush` or destroys the writer before it reads the file back. Each test works in its
 * own temporary folder.
 */
#include "Platform/LogWriter.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto::Platform;

namespace {
// A file that cannot be opened reads as empty, so a missing log shows up as a failed comparison.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(LogWriter, WritesOneLinePerCallInOrder)
{
    QTemporaryDir dir;
    // The `logs` folder does not exist yet, so the writer has to create it.
    const QString path = dir.filePath(QStringLiteral("logs/test.log"));
    LogWriter log(path, 1000);
    for (int i = 0; i < 100; ++i)
        log.write(QStringLiteral("line %1").arg(i));
    log.flush();
    const QList<QByteArray> lines = read(path).split('\n');
    // 100 lines that each end in a line break split into 101 pieces, the last one empty.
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
        // An older rotated file is already there, to show that it stays until a rotation and is
        // then replaced, not appended to.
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

    // The file now holds 10 + 2 = 12 bytes against a limit of 10. The size is checked before the
    // write, so `b` starts the new file.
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
        // No `flush` here: the end of this block destroys the writer, and its destructor must
        // write all 500 queued lines before the file is read.
        LogWriter log(path, 1 << 20);
        for (int i = 0; i < 500; ++i)
            log.write(QStringLiteral("x"));
    }
    EXPECT_EQ(read(path).count('\n'), 500);
}

// Outside text in a line (a window title, an application's name) never
// starts a line of its own nor turns the line around in a viewer.
TEST(LogWriter, OutsideTextStaysOnItsLineAndReadsAsWritten)
{
    const struct {
        QString given;
        QByteArray written;
    } cases[] = {
        {QStringLiteral("check front=Notes title=plain\ttab"), "check front=Notes title=plain\ttab"},
        {QStringLiteral("title=a\n2026-01-15 09:00:00.000 insert verified=true"),
         "title=a\\n2026-01-15 09:00:00.000 insert verified=true"},
        {QStringLiteral("title=a\r\nb"), "title=a\\r\\nb"},
        {QStringLiteral("bell\a esc\x1b[2J del\x7f"), "bell\\x07 esc\\x1b[2J del\\x7f"},
        {QStringLiteral("next\u0085line\u2028sep\u2029para"), "next\\x85line\\u2028sep\\u2029para"},
        {QStringLiteral("app=\u202Eevil\u202C \u2066x\u2069 \u200F"), "app=\\u202eevil\\u202c \\u2066x\\u2069 \\u200f"},
        {QStringLiteral("caf\u00e9 \u05e9\u05dc\u05d5\u05dd \U0001F600"),
         QStringLiteral("caf\u00e9 \u05e9\u05dc\u05d5\u05dd \U0001F600").toUtf8()},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.log"));
    LogWriter log(path, 1 << 20);
    QByteArray expected;
    for (const auto &c : cases) {
        // `oneLine` is checked by itself first, then through the file below, so a failure tells
        // whether the escaping or the writing is wrong.
        EXPECT_EQ(LogWriter::oneLine(c.given).toUtf8(), c.written) << c.given.toStdString();
        log.write(c.given);
        expected += c.written + '\n';
    }
    log.flush();
    EXPECT_EQ(read(path), expected);
}
