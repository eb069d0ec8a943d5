/*
 * Drives the app delegate through a simulated host, tray and recording, and checks when the app
 * stays open, asks or quits, and what reaches the log. A test first sets the host's windows, its
 * alert answer or the recording's phase, then emits a host signal or runs the quit task, and reads
 * the outcome from counters. A quit may arrive on a later turn of the event loop, so expected ones
 * are awaited. The fixture launches the delegate in its setup, so the launch line is logged before
 * a test body starts. The last two tests use the click diagnostics without a delegate.
 */
#include "App/AppDelegate.h"
#include "App/ClickDiagnostics.h"

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/Sim/SimApplicationHost.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimTrayHost.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace std::chrono_literals;
using namespace Velto;
using Platform::WindowInfo;

namespace {

/// A recording whose phase the test moves.
class FakeRecording : public RecordingGuard {
public:
    Phase current = Phase::idle;
    int stops = 0;
    Phase phase() const override { return current; }
    void stopForQuit() override
    {
        // Raised before the move, so a listener of phaseChanged sees the count up to date. The
        // stop is complete on return: the phase is already idle.
        ++stops;
        move(Phase::idle);
    }
    void move(Phase p)
    {
        // Stored before the signal, because a slot that calls phase() must read the new value.
        // Tests that assign `current` directly set the phase without telling anyone.
        current = p;
        emit phaseChanged();
    }
};

// Both windows share one class name and differ just in title and last flag, so the class name
// can't tell the main window from a panel.
const WindowInfo mainWindow{QStringLiteral("QQuickWindowQmlImpl"), QStringLiteral("Velto"), true, true};
const WindowInfo panel{QStringLiteral("QQuickWindowQmlImpl"), QStringLiteral("Island"), true, false};

} // namespace

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        delegate.setRecording(&recording);
        delegate.didFinishLaunching({QStringLiteral("velto")});
    }
    QString log()
    {
        // Flushed first, because the file is read through a second handle, which would miss lines
        // still held by the log. An unreadable file gives an empty string.
        dictationLog.flush();
        QFile f(dictationLog.file());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Declaration order matters: the log takes its path from the directory, and the delegate gets
    // pointers to members above it, so it is built last and destroyed first.
    QTemporaryDir dir;
    DictationLog dictationLog{DictationFiles(Platform::Paths::under(dir.path())).log()};
    Platform::Sim::SimApplicationHost host;
    Platform::UserDefaults defaults;
    Platform::Sim::FakeClock clock;
    FakeRecording recording;
    AppDelegate delegate{&host, &defaults, &clock, dictationLog};
};

TEST_F(AppDelegateTest, ClosingTheLastMainWindowKeepsRunningUnlessTold)
{
    host.openWindows = {mainWindow, panel};
    emit host.windowClosed(); // a panel closed: the main window still shows
    EXPECT_EQ(host.terminations, 0);

    host.openWindows = {panel};
    defaults.set(QStringLiteral("keepRunning"), QStringLiteral("false")); // not a Bool: not false
    emit host.windowClosed();
    // Gives a queued quit its chance to run; without this turn a count of 0 could just mean "not
    // yet".
    QCoreApplication::processEvents();
    EXPECT_EQ(host.terminations, 0);

    EXPECT_TRUE(delegate.shouldHandleReopen());
    EXPECT_EQ(host.activations, 1);

    // A real Bool this time: the same signal with the same windows now ends the app.
    defaults.set(QStringLiteral("keepRunning"), false);
    emit host.windowClosed();
    EXPECT_TRUE(Testing::waitUntil([&] { return host.terminations == 1; }));
}

// A desktop without a tray has nowhere to keep the app: closing the window
// quits, asking first while recording, and "Keep recording" brings the window
// back rather than leaving an app nobody can see.
TEST_F(AppDelegateTest, WithoutATrayClosingTheWindowQuitsAskingFirstWhileRecording)
{
    Platform::Sim::SimTrayHost tray(false);
    delegate.setTray(&tray);
    QSignalSpy reopened(&delegate, &AppDelegate::reopenWindow);
    host.openWindows = {panel};

    // Assigned without a signal, so the delegate has to ask for the phase when the window closes.
    recording.current = RecordingGuard::Phase::running;
    // Answers are button positions: 0 is "Stop and save", 1 is "Keep recording".
    host.alertAnswer = 1; // "Keep recording"
    emit host.windowClosed();
    ASSERT_TRUE(Testing::waitUntil([&] { return reopened.count() == 1; }));
    EXPECT_EQ(host.alerts.size(), 1);
    EXPECT_EQ(host.terminations, 0);
    EXPECT_EQ(recording.stops, 0);

    recording.current = RecordingGuard::Phase::idle;
    emit host.windowClosed();
    EXPECT_TRUE(Testing::waitUntil([&] { return host.terminations == 1; }));
    EXPECT_EQ(host.alerts.size(), 1) << "nothing recording: no question";

    // A tray that came up since: the app stays in it.
    tray.set(true);
    // The count stays at the 1 reached above. keepRunning is not set in this test, so the tray is
    // what changed the outcome.
    emit host.windowClosed();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.terminations, 1);
}

// The question can be asked by the app's own dialog instead of the host's.
TEST_F(AppDelegateTest, TheQuitQuestionGoesToTheAskerGiven)
{
    QStringList asked;
    // The answer 1000 has the same effect here as 0 from the host's alert: one stop, then the quit
    // is allowed. `asked` is captured by reference, so the task has to finish inside the test,
    // which runTask sees to.
    delegate.setAsk([&asked](QString message, QString, QStringList) -> QCoro::Task<int> {
        asked << message;
        co_return 1000;
    });
    recording.current = RecordingGuard::Phase::running;
    EXPECT_TRUE(Testing::runTask(delegate.shouldTerminate()));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Velto is recording")});
    EXPECT_TRUE(host.alerts.isEmpty());
    EXPECT_EQ(recording.stops, 1);
}

TEST_F(AppDelegateTest, QuittingWhileRecordingAsksAndKeepRecordingCancels)
{
    EXPECT_TRUE(Testing::runTask(delegate.shouldTerminate())) << "nothing recording: quit at once";
    EXPECT_TRUE(host.alerts.isEmpty());

    recording.current = RecordingGuard::Phase::running;
    host.alertAnswer = 1;
    EXPECT_FALSE(Testing::runTask(delegate.shouldTerminate()));
    ASSERT_EQ(host.alerts.size(), 1);
    // The recorded alert is title, text, then the buttons in order, so the third and fourth
    // strings are answers 0 and 1.
    EXPECT_EQ(host.alerts[0],
              (QStringList{QStringLiteral("Velto is recording"),
                           QStringLiteral("Stop and save the recording, or keep it running and stay open."),
                           QStringLiteral("Stop and save"), QStringLiteral("Keep recording")}));
    EXPECT_EQ(recording.stops, 0);

    host.alertAnswer = 0;
    EXPECT_TRUE(Testing::runTask(delegate.shouldTerminate()));
    EXPECT_EQ(recording.stops, 1);
}

TEST_F(AppDelegateTest, StopAndSaveWaitsForARecordingThatIsStartingOrStopping)
{
    host.alertAnswer = 0;
    // A recording already stopping must not be stopped again: the quit waits for idle, and `stops`
    // stays 0.
    recording.current = RecordingGuard::Phase::stopping;
    delegate.requestQuit();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.terminations, 0) << "the recording is still being saved";
    recording.move(RecordingGuard::Phase::idle);
    EXPECT_TRUE(Testing::waitUntil([&] { return host.terminations == 1; }));
    EXPECT_EQ(recording.stops, 0);

    // A starting recording can't be stopped yet. The quit waits for running, then stops it once;
    // the fake goes idle at once, and the second termination follows.
    recording.current = RecordingGuard::Phase::starting;
    delegate.requestQuit();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.terminations, 1);
    recording.move(RecordingGuard::Phase::running);
    EXPECT_TRUE(Testing::waitUntil([&] { return host.terminations == 2; }));
    EXPECT_EQ(recording.stops, 1);
}

TEST_F(AppDelegateTest, TheLaunchLineNeverCarriesTheSignInCode)
{
    // The setup passed just the program name, which is left out of the logged arguments, so
    // nothing follows "args=".
    EXPECT_TRUE(log().contains(QStringLiteral(" launch: active=true windows=0 args=\n")));
    // The link is cut after its question mark, so the code and the state are both dropped while
    // the kind of link stays readable.
    EXPECT_EQ(ClickDiagnostics::safeArguments({QStringLiteral("velto"), QStringLiteral("--quit-after"),
                                               QStringLiteral("velto://auth?code=SECRET&state=abc")}),
              QStringLiteral("--quit-after velto://auth?…"));
    emit host.resignedActive();
    emit host.becameActive();
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("app resigned active\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("app became active\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("heartbeat"))) << "no diagnostics without the flag";
}

TEST(ClickDiagnostics, KeysThatTypeACharacterAreLoggedWithoutTheirCode)
{
    // Text that prints, a space included, hides the code. Empty text and control characters such
    // as a carriage return reveal nothing typed, so their code is logged.
    EXPECT_EQ(ClickDiagnostics::keyKind(QStringLiteral("a"), 38), QStringLiteral("key"));
    EXPECT_EQ(ClickDiagnostics::keyKind(QStringLiteral(" "), 65), QStringLiteral("key"));
    EXPECT_EQ(ClickDiagnostics::keyKind(QString(), 9), QStringLiteral("key 9"));
    EXPECT_EQ(ClickDiagnostics::keyKind(QStringLiteral("\r"), 36), QStringLiteral("key 36"));
}

TEST(ClickDiagnostics, TheHeartbeatDescribesTheWindowsEveryThirtySeconds)
{
    QTemporaryDir dir;
    DictationLog log(DictationFiles(Platform::Paths::under(dir.path())).log());
    Platform::Sim::SimApplicationHost host;
    Platform::Sim::FakeClock clock;
    host.openWindows = {mainWindow, {QStringLiteral("Panel"), QString(), false, false}};
    host.key = QStringLiteral("Velto");
    host.pointer = QPoint(120, 45);
    ClickDiagnostics diagnostics(&host, &clock, log);
    diagnostics.start({QStringLiteral("velto"), QStringLiteral("--diagnose-events")});
    // With a beat every 30 seconds, 59 seconds hold the one at 30 and stop just short of 60. A
    // count of 1 also shows that starting logs no beat of its own.
    clock.advance(59s);
    log.flush();
    QFile f(log.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(text.count(QStringLiteral("heartbeat ")), 1);
    // Windows are listed by class name, with hidden ones marked.
    EXPECT_TRUE(text.contains(QStringLiteral("heartbeat active=true key='Velto' main='none' modal=false pointer=120,45 "
                                             "windows=QQuickWindowQmlImpl,Panel(hidden)\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("args=--diagnose-events\n")));
}
