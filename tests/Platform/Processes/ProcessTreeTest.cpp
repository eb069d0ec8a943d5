#include "Platform/Processes/ProcessTree.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using Velto::Platform::Processes::ProcessTree;
using Velto::Platform::Processes::RunningApp;

namespace {

// A folder laid out like /proc: <pid>/stat, <pid>/comm, <pid>/exe, <pid>/fd/*.
class FakeProc {
public:
    QString root() const { return m_dir.path(); }

    void process(qint32 pid, qint32 parent, const QByteArray &comm, const QString &exe = {})
    {
        const QString dir = m_dir.path() + u'/' + QString::number(pid);
        QDir().mkpath(dir + QStringLiteral("/fd"));
        write(dir + QStringLiteral("/stat"),
              QByteArray::number(pid) + " (" + comm + ") S " + QByteArray::number(parent) + " 1 1 0 -1 4194560 0\n");
        write(dir + QStringLiteral("/comm"), comm + '\n');
        if (!exe.isEmpty())
            QFile::link(exe, dir + QStringLiteral("/exe"));
    }
    void openFile(qint32 pid, int fd, const QString &target)
    {
        QFile::link(target, m_dir.path() + u'/' + QString::number(pid) + QStringLiteral("/fd/") + QString::number(fd));
    }
    void rawStat(qint32 pid, const QByteArray &stat)
    {
        const QString dir = m_dir.path() + u'/' + QString::number(pid);
        QDir().mkpath(dir);
        write(dir + QStringLiteral("/stat"), stat);
    }

private:
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST(ProcessTree, TheParentIsReadAfterTheLastParenthesis)
{
    struct Case {
        const char *stat;
        std::optional<qint32> parent;
    };
    const Case cases[] = {
        {"42 (bash) S 7 42 42 0", 7},
        {"42 (Web Content) S 8 42 42 0", 8},
        {"42 (a) b (c) S 9 1 1", 9},      // parentheses inside the name
        {"42 ()) R 10 1 1", 10},          // a name that is one ")"
        {"42 (x) S", std::nullopt},       // cut short
        {"42 no name S 3", std::nullopt}, // no closing parenthesis
        {"", std::nullopt},
        {"42 (x) S -3 1 1", std::nullopt}, // nonsense
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProcessTree::parentFromStat(c.stat), c.parent) << c.stat;
}

TEST(ProcessTree, ReadsParentsNamesAndExecutablesFromAFolderLikeProc)
{
    FakeProc proc;
    proc.process(1, 0, "init", QStringLiteral("/sbin/init"));
    proc.process(100, 1, "Web (Content) 2", QStringLiteral("/usr/lib/firefox-esr/firefox-esr"));
    proc.process(101, 100, "zoom", QStringLiteral("/opt/zoom/zoom (deleted)"));
    proc.rawStat(102, "garbage");
    QDir().mkpath(proc.root() + QStringLiteral("/self")); // not a process

    const ProcessTree tree(proc.root(), 100);
    EXPECT_EQ(tree.pids(), (QList<qint32>{1, 100, 101, 102}));
    EXPECT_EQ(tree.parentMap(), (QHash<qint32, qint32>{{1, 0}, {100, 1}, {101, 100}}));
    EXPECT_EQ(tree.name(100), QStringLiteral("Web (Content) 2"));
    EXPECT_EQ(tree.name(102), std::nullopt);
    EXPECT_EQ(tree.executableName(101), QStringLiteral("zoom"));
    EXPECT_EQ(tree.executableName(102), std::nullopt);
    EXPECT_EQ(tree.selfPid(), 100);
    EXPECT_EQ(ProcessTree(QStringLiteral("/nowhere")).parentMap(), (QHash<qint32, qint32>{}));
}

TEST(ProcessTree, DescendantsFollowTheChainWithinItsLimitAndSurviveLoops)
{
    QHash<qint32, qint32> parents{{1, 0}, {10, 1}, {11, 10}, {12, 11}, {20, 1}, {30, 31}, {31, 30}, {40, 40}};
    // A chain of 70 generations below 10: the first 63 are reached within
    // 64 steps, the deeper ones are not.
    for (qint32 i = 0; i < 70; ++i)
        parents.insert(1000 + i, i == 0 ? 10 : 1000 + i - 1);
    const QSet<qint32> mine = ProcessTree::descendants(parents, 10);
    EXPECT_TRUE(mine.contains(10) && mine.contains(11) && mine.contains(12));
    EXPECT_FALSE(mine.contains(1) || mine.contains(20) || mine.contains(30) || mine.contains(40));
    EXPECT_TRUE(mine.contains(1000) && mine.contains(1062));
    EXPECT_FALSE(mine.contains(1063));
    EXPECT_EQ(ProcessTree::descendants({}, 5), QSet<qint32>{5});
    EXPECT_EQ(ProcessTree::descendants(parents, 30), (QSet<qint32>{30, 31})) << "a loop through the pid";
}

TEST(ProcessTree, ACameraIsInUseWhileSomeProcessHoldsAVideoDeviceOpen)
{
    FakeProc proc;
    QTemporaryDir dev;
    QFile(dev.filePath(QStringLiteral("video0"))).open(QIODevice::WriteOnly);
    proc.process(5, 1, "player");
    proc.openFile(5, 3, QStringLiteral("/dev/snd/pcmC0D0p"));
    EXPECT_FALSE(ProcessTree(proc.root(), 0, dev.path()).cameraInUse());
    proc.process(6, 1, "zoom");
    proc.openFile(6, 9, QStringLiteral("/dev/video0"));
    EXPECT_TRUE(ProcessTree(proc.root(), 0, dev.path()).cameraInUse());
    EXPECT_FALSE(ProcessTree(proc.root(), 0, proc.root()).cameraInUse()) << "no video device, no scan";
}

TEST(ProcessTree, RunningAppsAreKnownIdentitiesOnePerApplication)
{
    FakeProc proc;
    proc.process(50, 1, "firefox-esr", QStringLiteral("/usr/lib/firefox-esr/firefox-esr"));
    proc.process(51, 50, "Isolated Web Co", QStringLiteral("/usr/lib/firefox-esr/firefox-esr"));
    proc.process(60, 1, "zoom", QStringLiteral("/opt/zoom/zoom"));
    proc.process(70, 1, "bash", QStringLiteral("/usr/bin/bash"));
    proc.process(80, 1, "slack"); // no readable executable: the command name
    EXPECT_EQ(ProcessTree(proc.root()).runningApps(),
              (QList<RunningApp>{{QStringLiteral("org.mozilla.firefox"), QStringLiteral("firefox-esr"), 50},
                                 {QStringLiteral("us.zoom.xos"), QStringLiteral("zoom"), 60},
                                 {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("slack"), 80}}));
}

// A tick opens no file of a process seen before; names are read again only
// for a pid that now belongs to a process started at another time (whose
// folder is a new one).
TEST(ProcessTree, NamesAreReadOncePerProcessStart)
{
    FakeProc proc;
    const auto stat = [](int start) {
        return "60 (zoom) S 1 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " + QByteArray::number(start) + " 0 0\n";
    };
    EXPECT_EQ(ProcessTree::startFromStat(stat(500)), 500u);
    EXPECT_EQ(ProcessTree::startFromStat("60 (zoom) S 1 1 1"), std::nullopt);
    proc.process(60, 1, "zoom", QStringLiteral("/opt/zoom/zoom"));
    proc.rawStat(60, stat(500));
    const ProcessTree tree(proc.root());
    const QList<RunningApp> zoom{{QStringLiteral("us.zoom.xos"), QStringLiteral("zoom"), 60}};
    EXPECT_EQ(tree.runningApps(), zoom);

    // Its names change on disk while the start stays: not read again.
    const QString dir = proc.root() + QStringLiteral("/60");
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/exe")));
    QFile comm(dir + QStringLiteral("/comm"));
    ASSERT_TRUE(comm.open(QIODevice::WriteOnly | QIODevice::Truncate));
    comm.write("slack\n");
    comm.close();
    EXPECT_EQ(tree.runningApps(), zoom);

    // A stat rewritten in the same folder is not read: the kernel makes a
    // new folder for a new process.
    proc.rawStat(60, stat(900));
    EXPECT_EQ(tree.runningApps(), zoom);

    // Another process under the same pid is read afresh. Its folder is made
    // while the old one is there, so the two are surely different files.
    proc.process(61, 1, "slack");
    proc.rawStat(61, stat(900));
    ASSERT_TRUE(QDir(dir).removeRecursively());
    ASSERT_TRUE(QDir().rename(proc.root() + QStringLiteral("/61"), dir));
    EXPECT_EQ(tree.runningApps(),
              (QList<RunningApp>{{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("slack"), 60}}));
}

TEST(ProcessTree, TheRealTableHoldsThisProcessUnderItsParent)
{
    const ProcessTree tree;
    const auto parents = tree.parentMap();
    EXPECT_EQ(parents.value(qint32(::getpid())), qint32(::getppid()));
    EXPECT_TRUE(tree.name(qint32(::getpid())).has_value());
}

TEST(ProcessTree, AProcessThatJustBeganIsReadAgainSoALauncherThatExecsIsSeenAsItsProgram)
{
    FakeProc proc;
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const double tick = double(::sysconf(_SC_CLK_TCK));
    // Began at 100 s of uptime; the machine is at 101 s: one second old.
    proc.process(60, 1, "sh", QStringLiteral("/usr/bin/dash"));
    proc.rawStat(60, "60 (sh) S 1 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " + QByteArray::number(qint64(100 * tick))
                         + " 0 0\n");
    writeFile(proc.root() + QStringLiteral("/uptime"), "101.00 400.00\n");
    const ProcessTree tree(proc.root());
    EXPECT_EQ(tree.runningApps(), QList<RunningApp>{});

    // The launcher replaces itself with the meeting app: same folder, same start.
    writeFile(proc.root() + QStringLiteral("/60/comm"), "zoom\n");
    const QList<RunningApp> zoom{{QStringLiteral("us.zoom.xos"), QStringLiteral("zoom"), 60}};
    EXPECT_EQ(tree.runningApps(), zoom);

    // Once it has settled its names are kept.
    writeFile(proc.root() + QStringLiteral("/uptime"), "200.00 400.00\n");
    writeFile(proc.root() + QStringLiteral("/60/comm"), "sh\n");
    EXPECT_EQ(tree.runningApps(), zoom);
}
