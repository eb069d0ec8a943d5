// The installed desktop entry hands a velto:// link to the running app:
// install it into a private data folder, then let the real xdg-open, on a
// private X server and session bus, start `velto` with the link, which
// forwards it over the single-instance channel this test listens on.

#include "Platform/Scheme/InstanceChannel.h"
#include "Support/DesktopProcesses.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <sys/stat.h>

using namespace Velto;

namespace {

class DesktopEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *sub : {"data", "config", "home", "runtime", "system"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
        ::chmod(path("runtime").toLocal8Bit().constData(), 0700);

        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (xvfb.isEmpty() || daemon.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb or dbus-daemon is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("xdg-open is not installed");

        // -displayfd 1: Xvfb picks a free display and writes its number;
        // -noreset keeps it from starting over as each client leaves.
        x.ownGroup();
        x.process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("640x480x24")});
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && timer.elapsed() < 10000 && x.process.state() != QProcess::NotRunning) {
            x.process.waitForReadyRead(200);
            out += x.process.readAllStandardOutput();
        }
        bool ok = false;
        const int display = out.trimmed().toInt(&ok);
        if (!ok)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb did not start");
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));

        bus.ownGroup();
        bus.process.start(daemon,
                          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!bus.process.waitForReadyRead(5000))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon did not start");
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.process.readLine()).trimmed());

        // A desktop of nobody's: no desktop environment named, no browser,
        // folders of its own.
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), path("system"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path("system"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    }

    QString path(const char *sub) const { return dir.path() + u'/' + QString::fromLatin1(sub); }

    /// Runs `program` to its end in the test's desktop; its exit code.
    int run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
    {
        Testing::EndedProcess child;
        child.ownGroup();
        child.process.setProcessEnvironment(env);
        child.process.setProcessChannelMode(QProcess::MergedChannels);
        child.process.start(program, arguments);
        if (!child.process.waitForStarted(5000))
            return -1;
        // Waiting on the event loop, so the channel can take the link meanwhile.
        Testing::waitUntil([&] { return child.process.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
        if (output)
            *output = child.process.readAll();
        if (child.process.state() != QProcess::NotRunning)
            return -2;
        return child.process.exitStatus() == QProcess::NormalExit ? child.process.exitCode() : -3;
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
    Testing::EndedProcess x;
    Testing::EndedProcess bus;
};

} // namespace

TEST_F(DesktopEntryTest, XdgOpenHandsTheLinkToTheRunningApp)
{
    QByteArray output;
    ASSERT_EQ(run(QStringLiteral("bash"),
                  {QStringLiteral(VELTO_DIST_DIR "/install-desktop-entry.sh"), QStringLiteral(VELTO_BINARY)}, &output),
              0)
        << output.toStdString();

    QFile entry(path("data") + QStringLiteral("/applications/app.velto.Velto.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("\nExec=" VELTO_BINARY " %u\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nIcon=velto\n"));
    EXPECT_TRUE(QFile::exists(path("data") + QStringLiteral("/icons/hicolor/scalable/apps/velto.svg")))
        << "the icon the entry names";

    // The running app's end of the channel, where the desktop's start of
    // `velto` hands its link.
    Platform::InstanceChannel channel(path("runtime") + QStringLiteral("/velto-instance"));
    ASSERT_TRUE(channel.listen());
    QSignalSpy links(&channel, &Platform::InstanceChannel::urlReceived);

    const QString link = QStringLiteral("velto://auth?code=c0de&state=s7");
    EXPECT_EQ(run(QStringLiteral("xdg-open"), {link}, &output), 0) << output.toStdString();
    ASSERT_TRUE(Testing::waitUntil([&] { return links.count() == 1; }));
    EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(link));
}

TEST_F(DesktopEntryTest, APathThatNeedsQuotingIsReachedThroughAPlainLink)
{
    // A program in a folder with a space (a script that runs the build):
    // the entry names a plain link to it.
    const QString spaced = dir.path() + QStringLiteral("/my builds/velto");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(spaced).path()));
    QFile script(spaced);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec '" VELTO_BINARY "' \"$@\"\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QByteArray output;
    ASSERT_EQ(
        run(QStringLiteral("bash"), {QStringLiteral(VELTO_DIST_DIR "/install-desktop-entry.sh"), spaced}, &output), 0)
        << output.toStdString();

    Platform::InstanceChannel channel(path("runtime") + QStringLiteral("/velto-instance"));
    ASSERT_TRUE(channel.listen());
    QSignalSpy links(&channel, &Platform::InstanceChannel::urlReceived);
    EXPECT_EQ(run(QStringLiteral("xdg-open"), {QStringLiteral("velto://auth?code=a&state=b")}, &output), 0)
        << output.toStdString();
    EXPECT_TRUE(Testing::waitUntil([&] { return links.count() == 1; }));
    const QFileInfo plain(path("data") + QStringLiteral("/velto/bin/velto"));
    EXPECT_TRUE(plain.isSymLink());
    EXPECT_EQ(plain.symLinkTarget(), spaced);
}
