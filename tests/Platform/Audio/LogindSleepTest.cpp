// logind on a private bus: PrepareForSleep both ways, and the delay
// inhibitor's descriptor held while a recording runs and closed on release.

#include "ChildProcess.h"
#include "Platform/Audio/SleepWatch.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include "Support/DBusShapes.h"

#include <gtest/gtest.h>

#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtTest/QSignalSpy>

#include <poll.h>
#include <unistd.h>

using namespace Velto::Platform;
using namespace Velto::Testing;

namespace {

/// The part of logind's manager the sleep watch uses. Each Inhibit call
/// hands out the write end of a new pipe and keeps the read end, so the
/// test can see when every copy of the descriptor is closed.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList calls;
    int readEnd = -1;

    ~FakeLogind() override
    {
        if (readEnd >= 0)
            ::close(readEnd);
    }

    /// Whether the writer side of the last inhibitor is closed everywhere.
    bool released() const
    {
        pollfd p{readEnd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        calls << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        if (readEnd >= 0)
            ::close(readEnd);
        readEnd = fds[0];
        QDBusUnixFileDescriptor out(fds[1]); // a copy: ours closes now
        ::close(fds[1]);
        return out;
    }
};

class LogindOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not installed");
        ASSERT_TRUE(
            bus.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")}, {},
                      std::nullopt, true));
        address = QString::fromUtf8(bus.readLine(5000)).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("velto-sleep-watch"));
        QDBusConnection::disconnectFromBus(QStringLiteral("velto-sleep-logind"));
    }

    ChildProcess bus;
    QString address;
};

} // namespace

TEST_F(LogindOnPrivateBus, LogindSleepAndWakeReachTheWatchAndTheInhibitorIsHeldUntilReleased)
{
    auto watched = QDBusConnection::connectToBus(address, QStringLiteral("velto-sleep-watch"));
    auto logindBus = QDBusConnection::connectToBus(address, QStringLiteral("velto-sleep-logind"));
    FakeLogind logind;
    ASSERT_TRUE(
        logindBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(logindBus.registerService(QStringLiteral("org.freedesktop.login1")));

    LogindSleepWatch watch(watched);
    ASSERT_TRUE(watch.isWatching());
    QSignalSpy sleeping(&watch, &SleepWatch::willSleep);
    QSignalSpy waking(&watch, &SleepWatch::didWake);

    watch.holdSleep();
    ASSERT_TRUE(waitUntil([&] { return watch.holdingSleep(); }));
    ASSERT_EQ(logind.calls, QStringList{"sleep|Velto|Closing the recording's audio before sleep|delay"});
    EXPECT_FALSE(logind.released());
    watch.holdSleep();
    EXPECT_EQ(logind.calls.size(), 1) << "one hold at a time";

    // A signal of another shape is neither sleep nor wake.
    for (const auto &shape : Velto::Testing::dbusShapes()) {
        if (qstrcmp(shape.signature, "b") == 0)
            continue;
        auto odd = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                              QStringLiteral("org.freedesktop.login1.Manager"),
                                              QStringLiteral("PrepareForSleep"));
        odd << shape.value;
        logindBus.send(odd);
    }
    for (bool going : {true, false}) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                 QStringLiteral("PrepareForSleep"));
        signal << going;
        logindBus.send(signal);
    }
    ASSERT_TRUE(waitUntil([&] { return waking.count() == 1; }));
    EXPECT_EQ(sleeping.count(), 1);

    watch.releaseSleep();
    EXPECT_FALSE(watch.holdingSleep());
    EXPECT_TRUE(logind.released()) << "the descriptor is closed on release";
}

#include "LogindSleepTest.moc"
