// The self-test's log and checks, its wait, and the window dump, on a fake
// clock.

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/FileLines.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using Platform::Sim::FakeClock;
using Velto::Testing::linesOf;

namespace {

// The texts of the lines, without the time of day in front.
QStringList textsOf(const QString &path, const QString &timeOfDay)
{
    QStringList out;
    for (const QString &line : linesOf(path)) {
        // A wrong stamp is reported but doesn't stop the loop. The line is still cut at the
        // stamp's length, so the result keeps one entry for each line of the file.
        EXPECT_TRUE(line.startsWith(timeOfDay + u' ')) << line.toStdString();
        out << line.mid(timeOfDay.size() + 1);
    }
    return out;
}

// The members depend on their order: the paths need the folder made first, and the log takes the
// address of the dictation log declared above it. Moving one of them up would use a member before
// it is built.
class SelfTestLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath("logs/dictation-selftest.log");
    DictationLog dictationLog{dir.filePath("logs/dictation.log")};
    const QTime at{14, 5, 9};
    // The log gets a time that never moves, so one stamp fits all its lines and they can be
    // compared as whole texts.
    SelfTestLog log{file, &dictationLog, QStringLiteral("selftest: "), [this] { return at; }};
    QString stamp = SelfTestLog::timeOfDay(at);
};

TEST_F(SelfTestLogTest, WritesCheckAndResultLinesAndCopiesThemToTheDictationLog)
{
    log.log("start: key=rightOption language=en");
    log.check("microphone allowed", true);
    log.check("text typed", false, "got \"hello\"");
    // The fourth argument marks the check as soft. Being false, it gives a SKIP line and counts as
    // neither passed nor failed, which is why five lines before the result add up to 2 passed and
    // 1 failed.
    log.check("post events allowed", false, {}, true);
    log.check("history: inserted", true, "2 lines");
    log.result();
    const QStringList expected{
        "start: key=rightOption language=en", "PASS microphone allowed",           "FAIL text typed  [got \"hello\"]",
        "SKIP post events allowed",           "PASS history: inserted  [2 lines]", "RESULT FAIL: 2 passed, 1 failed",
    };
    EXPECT_EQ(textsOf(file, stamp), expected);
    EXPECT_EQ(log.passed(), 2);
    EXPECT_EQ(log.failed(), 1);

    // Flushing first brings the copies into the file before it is read back.
    dictationLog.flush();
    const QStringList copies = linesOf(dictationLog.file());
    // The sizes have to match before the loop, which indexes the expected lines by the copies'
    // positions.
    ASSERT_EQ(copies.size(), expected.size());
    for (qsizetype i = 0; i < copies.size(); ++i)
        EXPECT_TRUE(copies[i].endsWith(" selftest: " + expected[i])) << copies[i].toStdString();
}

// With the one check soft and false, both counts stay at 0 and the result is still PASS.
TEST_F(SelfTestLogTest, ASoftFailureLeavesTheResultToTheHardOnes)
{
    log.check("on-device model ready", false, "timed out", true);
    log.result();
    EXPECT_EQ(textsOf(file, stamp).last(), "RESULT PASS: 0 passed, 0 failed");
}

TEST_F(SelfTestLogTest, ClearingStartsAFreshLogAndAPlantedLinkIsNotFollowed)
{
    log.log("old run");
    log.clear();
    log.log("new run");
    EXPECT_EQ(textsOf(file, stamp), QStringList{"new run"});

    // A link at the log's name is not written through.
    const QString victim = dir.filePath("victim");
    // The temporary file object closes at the end of the statement and leaves an empty file
    // behind, so a size above 0 later can only come from a write through the link.
    QFile(victim).open(QIODevice::WriteOnly);
    const QString linked = dir.filePath("logs/linked.log");
    ASSERT_TRUE(QFile::link(victim, linked));
    SelfTestLog(linked, nullptr, {}, [this] { return at; }).log("through the link");
    EXPECT_EQ(QFileInfo(victim).size(), 0);
}

TEST(SelfTestTimeOfDay, FollowsTheLocaleWithSecondsAndNoDate)
{
    const QTime t(14, 5, 9);
    EXPECT_EQ(SelfTestLog::timeOfDay(t, QLocale(QLocale::German, QLocale::Germany)), "14:05:09");
    const QString us = SelfTestLog::timeOfDay(t, QLocale(QLocale::English, QLocale::UnitedStates));
    // The start and the end are checked apart because locale data may put a plain or a narrow
    // no-break space before PM.
    EXPECT_TRUE(us.startsWith("2:05:09")) << us.toStdString();
    EXPECT_TRUE(us.endsWith("PM")) << us.toStdString();
}

class SelfTestHarness : public ::testing::Test {
protected:
    // The self-test gets pointers to the fixture's members, so it must not outlive the fixture.
    // Several made in one test share the log, the clock and the count of quits.
    DictationSelfTest make(QStringList arguments)
    {
        DictationSelfTest::Deps deps;
        deps.log = &log;
        deps.clock = &clock;
        deps.dictationLog = &dictationLog;
        deps.arguments = std::move(arguments);
        deps.quit = [this] { ++quits; };
        deps.windows = [this] { return windows; };
        return DictationSelfTest(std::move(deps));
    }

    QTemporaryDir dir;
    FakeClock clock;
    DictationLog dictationLog{dir.filePath("dictation.log")};
    // No time source is given here, so tests on this log compare the ends of lines and leave the
    // stamp alone.
    SelfTestLog log{dir.filePath("dictation-selftest.log"), nullptr};
    int quits = 0;
    QList<Platform::WindowFacts> windows;
};

TEST_F(SelfTestHarness, FinishQuitsOnlyWhenLaunchedWithQuitAfter)
{
    // Without the flag the run still writes its result line but doesn't quit. The second run adds
    // its own line to the same log, hence two lines and one quit.
    make({"velto", "--dictation-selftest"}).finish();
    EXPECT_EQ(quits, 0);
    make({"velto", "--dictation-selftest", "--quit-after"}).finish();
    EXPECT_EQ(quits, 1);
    const QStringList lines = linesOf(log.file());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(" RESULT PASS: 0 passed, 0 failed"));
}

TEST_F(SelfTestHarness, WaitForAsksAtEachStepUpToTheLimit)
{
    struct Case {
        qint64 limit, step;
        int holdsFromAsk; // the condition holds from this ask on (0-based); -1 never
        std::optional<qint64> answer;
        int asks;
    };
    // With limit 210 and step 50 the asks fall at 0, 50, 100, 150 and 200. The next would be at
    // 250, past the limit, so the wait gives up after five asks although the sixth would have
    // held.
    const Case cases[] = {
        {-1, 50, 0, std::nullopt, 0}, // a negative limit never asks
        {0, 50, 0, 0, 1},             // holds at once
        {0, 50, -1, std::nullopt, 1}, // a zero limit asks once
        {200, 50, 2, 100, 3},
        {200, 50, 4, 200, 5}, // the last ask falls on the limit
        {210, 50, 5, std::nullopt, 5},
    };
    for (const Case &c : cases) {
        auto test = make({});
        int asks = 0;
        // The outer optional tells whether the wait has ended, the inner one is its answer. A wait
        // that gave up is thus told apart from one still running.
        std::optional<std::optional<qint64>> answer;
        // The coroutine uses this lambda's captures by reference, so the lambda and the locals
        // must live until it ends. The loop below guarantees that by staying until the answer is
        // set.
        auto wait = [&]() -> QCoro::Task<> {
            answer = co_await test.waitFor(c.limit, c.step, [&]() -> QCoro::Task<bool> {
                const int ask = asks++;
                co_return c.holdsFromAsk >= 0 && ask >= c.holdsFromAsk;
            });
        };
        const qint64 start = clock.uptimeMs();
        spawn(wait());
        while (!answer)
            clock.advance(std::chrono::milliseconds(c.step));
        EXPECT_EQ(*answer, c.answer) << "limit " << c.limit << " holds from " << c.holdsFromAsk;
        EXPECT_EQ(asks, c.asks) << "limit " << c.limit << " holds from " << c.holdsFromAsk;
        // For the limit of -1 the bound is 49, less than one step of 50, so that wait must end
        // before the clock moves at all.
        EXPECT_LE(clock.uptimeMs() - start, c.limit + c.step);
    }
}

TEST_F(SelfTestHarness, DumpWindowsWritesFourGroupsThreeSecondsApart)
{
    // The second frame has fractions on purpose: 950.4 has to print as 950 and 49.6 as 50.
    windows = {
        {"QQuickWindowQmlImpl", 0, 1.0, true, false, QRectF(100, 200, 960, 640), "Velto"},
        {"IslandWindow", 25, 0.5, false, true, QRectF(0, 950.4, 400, 49.6), ""},
    };
    auto test = make({});
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await test.dumpWindows();
        done = true;
    };
    spawn(run());
    for (int pass = 1; pass <= 4; ++pass) {
        // One millisecond short of the next group, the log may hold just the earlier ones: 0 lines
        // in pass 1, 3 in pass 2, 9 in pass 4. The last millisecond then brings the group, the
        // first at 3000 ms and the last at 12000.
        clock.advance(std::chrono::milliseconds(2999));
        dictationLog.flush();
        EXPECT_EQ(linesOf(dictationLog.file()).size(), 3 * (pass - 1));
        clock.advance(std::chrono::milliseconds(1));
    }
    // The dump ends with its fourth group and doesn't wait another three seconds after it.
    EXPECT_TRUE(done);
    dictationLog.flush();
    const QStringList lines = linesOf(dictationLog.file());
    ASSERT_EQ(lines.size(), 12);
    const QStringList group{
        "window QQuickWindowQmlImpl level=0 alpha=1.00 visible=1 ignoresMouse=0 frame=100,200 960x640 title=Velto",
        "window IslandWindow level=25 alpha=0.50 visible=0 ignoresMouse=1 frame=0,950 400x50 title=",
        "window dump done (2)",
    };
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(" " + group[i % 3])) << lines[i].toStdString();
}

TEST(WindowLevels, ComeFromHowAWindowFloats)
{
    struct Case {
        Qt::WindowFlags flags;
        Qt::WindowModality modality;
        int level;
    };
    // Qt's window types share bits: Qt::Tool contains those of Qt::Popup. The type must be
    // compared as a whole, since a plain bit test would put the tool rows at 101 instead of 3 and
    // 25.
    const Case cases[] = {
        {Qt::Window, Qt::NonModal, 0},
        {Qt::Dialog, Qt::NonModal, 0},
        {Qt::Dialog, Qt::ApplicationModal, 8},
        {Qt::Tool | Qt::WindowStaysOnTopHint, Qt::NonModal, 3},
        {Qt::Tool | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint, Qt::NonModal, 25},
        {Qt::Popup, Qt::NonModal, 101},
        {Qt::ToolTip, Qt::NonModal, 101},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Platform::levelOf(c.flags, c.modality), c.level) << int(c.flags);
}

} // namespace
