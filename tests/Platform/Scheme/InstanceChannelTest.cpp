#include "Platform/Scheme/InstanceChannel.h"
#include "Platform/Scheme/LinkScheme.h"

#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalServer>
#include <QtTest/QSignalSpy>

#include <atomic>
#include <thread>

using Velto::Platform::InstanceChannel;

namespace {
// forward() blocks, as it does in a starting process; the listener needs the
// event loop meanwhile.
bool forwardFromAnotherProcess(const QStringList &arguments, const QString &name)
{
    std::atomic<int> result{-1};
    std::thread other([&] { result = InstanceChannel::forward(arguments, name) ? 1 : 0; });
    Velto::Testing::waitUntil([&] { return result != -1; });
    other.join();
    return result == 1;
}
} // namespace

class InstanceChannelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString name = dir.filePath(QStringLiteral("instance"));
};

TEST_F(InstanceChannelTest, ForwardsTheLinkOrAReopenToTheRunningInstance)
{
    InstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &InstanceChannel::urlReceived);
    QSignalSpy reopens(&running, &InstanceChannel::reopenRequested);

    const QString link = QStringLiteral("velto://auth?code=a%2Bb&state=x_y-z");
    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto"), QStringLiteral("--flag"), link}, name));
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return urls.count() == 1; }));
    EXPECT_EQ(urls.at(0).at(0).toUrl(), QUrl(link));

    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto")}, name));
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return reopens.count() == 1; }));
    EXPECT_EQ(urls.count(), 1);
}

TEST_F(InstanceChannelTest, NothingIsForwardedWithoutARunningInstance)
{
    EXPECT_FALSE(InstanceChannel::forward({QStringLiteral("velto"), QStringLiteral("velto://auth?code=c")}, name));
}

TEST_F(InstanceChannelTest, OneListenerAtATimeAndAStaleSocketIsReplaced)
{
    {
        InstanceChannel first(name);
        ASSERT_TRUE(first.listen());
        InstanceChannel second(name);
        EXPECT_FALSE(second.listen());
    }
    // A crash leaves the socket file behind; the next start takes it over.
    QFile stale(name);
    if (!stale.exists()) {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }
    InstanceChannel next(name);
    EXPECT_TRUE(next.listen());
}

TEST_F(InstanceChannelTest, OnlyTheUserCanOpenTheSocket)
{
    InstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    const QFileInfo info(name);
    EXPECT_FALSE(info.permission(QFile::ReadGroup | QFile::WriteGroup));
    EXPECT_FALSE(info.permission(QFile::ReadOther | QFile::WriteOther));
}

TEST(InstanceChannelLinks, FindsTheFirstVeltoUrlAfterTheProgram)
{
    EXPECT_EQ(InstanceChannel::linkIn({QStringLiteral("velto://auth"), QStringLiteral("x")}), std::nullopt);
    EXPECT_EQ(InstanceChannel::linkIn({QStringLiteral("velto"), QStringLiteral("https://x"),
                                       QStringLiteral("velto://auth?code=1"), QStringLiteral("velto://auth?code=2")}),
              QUrl(QStringLiteral("velto://auth?code=1")));
}

TEST(XdgLinkScheme, ClaimsTheSchemeInMimeappsKeepingOtherLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mimeapps.list"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/velto=old.desktop;\n"
                   "[Added Associations]\ntext/plain=gedit.desktop;\n");
    }
    Velto::Platform::XdgLinkScheme scheme(dir.path(), false);
    EXPECT_EQ(Velto::Testing::runTask(scheme.defaultHandler()), QStringLiteral("old.desktop"));
    Velto::Testing::runTask(scheme.makeDefaultHandler());
    EXPECT_EQ(Velto::Testing::runTask(scheme.defaultHandler()), scheme.desktopId());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("text/html=firefox.desktop;"));
    EXPECT_TRUE(text.contains("[Added Associations]\ntext/plain=gedit.desktop;"));
    EXPECT_FALSE(text.contains("old.desktop"));

    QTemporaryDir empty;
    Velto::Platform::XdgLinkScheme fresh(empty.path(), false);
    EXPECT_EQ(Velto::Testing::runTask(fresh.defaultHandler()), std::nullopt);
    Velto::Testing::runTask(fresh.makeDefaultHandler());
    EXPECT_EQ(Velto::Testing::runTask(fresh.defaultHandler()), fresh.desktopId());
}
