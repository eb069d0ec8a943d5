// The launch flags' self-tests as the app starts them: "--dump-windows"
// describes the app's real windows in the dictation log.

#include "App/SelfTestLaunch.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/Sim/FakeClock.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWindow>

using namespace Velto;

namespace {

// Flushes the log before reading it back, since lines still waiting to be written would be missed.
// A file that can't be opened gives an empty list, so a caller's count check fails instead of the
// helper.
QStringList dictationLines(DictationLog &log)
{
    log.flush();
    QFile file(log.file());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Skipping empty parts drops the piece after the last newline, so list sizes count real lines.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        out << line.section(u' ', 2); // past the date and time
    return out;
}

class SelfTestLaunchTest : public ::testing::Test {
protected:
    // Fills the aggregate by position, so the order must follow the fields of SelfTestParts. The
    // quit callback only counts and captures the fixture, which must outlive the parts.
    SelfTestParts parts(QStringList arguments)
    {
        SelfTestParts p{nullptr, nullptr, nullptr, &clock, nullptr, &dictationLog, files, {}, {}};
        p.arguments = std::move(arguments);
        p.quit = [this] { ++quits; };
        return p;
    }

    // Members are built in this order and destroyed in reverse: the paths need the folder, the log
    // needs the paths, and the folder goes last.
    QTemporaryDir dir;
    DictationFiles files{Platform::Paths::under(dir.path())};
    DictationLog dictationLog{files.log()};
    Platform::Sim::FakeClock clock;
    int quits = 0;
};

TEST_F(SelfTestLaunchTest, DumpWindowsDescribesTheAppsWindowsFourTimes)
{
    QWindow main;
    main.setTitle("Velto");
    main.setGeometry(100, 50, 800, 600);
    main.show();
    QWindow overlay;
    overlay.setFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint | Qt::WindowTransparentForInput);
    overlay.setOpacity(0.5);
    overlay.setGeometry(0, 0, 200, 40);

    launchSelfTests(parts({"velto", "--dump-windows"}));
    // Four steps of 3 s move the fake clock 12 s, with no real waiting.
    for (int pass = 0; pass < 4; ++pass)
        clock.advance(std::chrono::seconds(3));

    const QStringList lines = dictationLines(dictationLog);
    // The anchors work because the date and time are already cut off; the number in brackets may
    // be anything.
    const QStringList done = lines.filter(QRegularExpression("^window dump done \\(\\d+\\)$"));
    ASSERT_EQ(done.size(), 4) << lines.join('\n').toStdString();
    const QStringList mainLines = lines.filter(" title=Velto");
    ASSERT_EQ(mainLines.size(), 4);
    EXPECT_TRUE(mainLines[0].startsWith("window QWindow level=0 alpha=1.00 visible=1 ignoresMouse=0 frame=100,"))
        << mainLines[0].toStdString();
    EXPECT_TRUE(mainLines[0].contains(" 800x600 title=Velto"));
    // The overlay was never shown, hence visible=0, while its opacity of 0.5 is printed as
    // alpha=0.50.
    EXPECT_EQ(lines.filter("level=25 alpha=0.50 visible=0 ignoresMouse=1").size(), 4);
    EXPECT_EQ(quits, 0);
}

TEST_F(SelfTestLaunchTest, WithoutADesktopToTypeIntoTheDictationSelfTestSaysItCannotRunAndQuitsOnlyWhenAsked)
{
    launchSelfTests(parts({"velto", "--dictation-selftest"}));
    EXPECT_EQ(quits, 0);
    launchSelfTests(parts({"velto", "--dictation-selftest", "--quit-after"}));
    EXPECT_EQ(quits, 1);
    QFile log(QFileInfo(files.log()).absolutePath() + "/dictation-selftest.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Two launches have run by now, yet the file must hold a single line.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(" can't run: dictation has no desktop to type into"));
    EXPECT_TRUE(dictationLines(dictationLog).contains("selftest: can't run: dictation has no desktop to type into"));
}

} // namespace
