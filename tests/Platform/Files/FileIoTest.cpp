#include "Platform/Files/FileIo.h"
#include "Platform/Files/SerialExecutor.h"
#include "Platform/Sim/FaultyFileIo.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <sys/stat.h>

using namespace Velto::Platform;

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(FileIo, AppendsPrivatelyAndReadsTheTail)
{
    QTemporaryDir dir;
    PosixFileIo io;
    const QString path = dir.path() + QStringLiteral("/deep/er/lines.jsonl");
    EXPECT_TRUE(io.append(path, "one\n").complete());
    EXPECT_TRUE(io.append(path, "two\n").complete());
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(io.readAll(path), QByteArray("one\ntwo\n"));
    const TailRead tail = io.readTail(path, 5);
    EXPECT_EQ(tail.size, 8);
    EXPECT_EQ(tail.bytes, QByteArray("\ntwo\n"));
    EXPECT_EQ(io.readTail(dir.path() + QStringLiteral("/missing"), 5).bytes, QByteArray());
    EXPECT_FALSE(io.readAll(dir.path() + QStringLiteral("/missing")));
}

TEST(FileIo, ReplacesAtomicallyWithModeSixHundred)
{
    QTemporaryDir dir;
    PosixFileIo io;
    const QString path = dir.path() + QStringLiteral("/file.json");
    io.append(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    EXPECT_FALSE(io.replaceAtomically(path, "new"));
    EXPECT_EQ(contents(path), QByteArray("new"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("file.json")}) << "no temporary left";

    const QString folder = dir.path() + QStringLiteral("/taken");
    QDir().mkpath(folder);
    const std::optional<QString> error = io.replaceAtomically(folder, "x");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    io.remove(path);
    io.remove(path);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(FileIo, TheDoubleFailsTheNextOpenOrCutsTheNextWrite)
{
    QTemporaryDir dir;
    Sim::FaultyFileIo io;
    const QString path = dir.path() + QStringLiteral("/f");
    io.failNextOpen(EROFS);
    EXPECT_EQ(io.append(path, "a\n").openErrno, EROFS);
    EXPECT_TRUE(io.append(path, "a\n").complete());
    io.shortWriteNext(2);
    const AppendResult cut = io.append(path, "bcdef\n");
    EXPECT_EQ(cut.written, 2);
    EXPECT_EQ(cut.total, 6);
    EXPECT_EQ(contents(path), QByteArray("a\n")) << "the partial line is cut back";
    EXPECT_TRUE(io.append(path, "g\n").complete());
    EXPECT_EQ(contents(path), QByteArray("a\ng\n"));
}

TEST(SerialExecutor, RunsJobsInOrderOffTheCallingThread)
{
    SerialExecutor executor;
    QList<int> order;
    QList<QFuture<void>> futures;
    for (int i = 0; i < 50; ++i)
        futures << executor.submit([&order, i] { order << i; });
    const Qt::HANDLE caller = QThread::currentThreadId();
    const Qt::HANDLE worker =
        Velto::Testing::runTask(awaited(executor.submit([] { return QThread::currentThreadId(); })));
    EXPECT_NE(worker, caller);
    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected << i;
    EXPECT_EQ(order, expected);
}
