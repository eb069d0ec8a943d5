/*
 * Checks how a second start of the program hands its link, reopen or dictate request to the
 * instance already listening on a local socket, and how the velto scheme is claimed in
 * mimeapps.list. The listener lives on the test's thread and moves on only while events are
 * processed, so the blocking forward() runs on a second thread and the raw client pumps events
 * itself. Signal spies are set up before anything is sent, because a spy doesn't see earlier
 * signals. The later tests hold connections open, lower the descriptor limit or send over-long
 * lines, then check that the channel still works or refuses cleanly.
 */
#include "Platform/Scheme/InstanceChannel.h"
#include "Platform/Scheme/LinkScheme.h"

#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalServer>
#include <QtTest/QSignalSpy>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using Velto::Platform::InstanceChannel;

namespace {
// forward() blocks, as it does in a starting process; the listener needs the
// event loop meanwhile.
InstanceChannel::Forwarded forwardResult(const QStringList &arguments, const QString &name)
{
    // -1 stands for "no answer yet", so it must stay outside the values of Forwarded. It is atomic
    // because one thread writes it while the other polls.
    std::atomic<int> result{-1};
    std::thread other([&] { result = int(InstanceChannel::forward(arguments, name)); });
    Velto::Testing::waitUntil([&] { return result != -1; });
    // Joining before the return keeps the captured references alive for the thread, and the result
    // read afterwards is the final one even if the wait above gave up first.
    other.join();
    return InstanceChannel::Forwarded(result.load());
}

bool forwardFromAnotherProcess(const QStringList &arguments, const QString &name)
{
    // A refusal and a missing instance both come back as false; tests that need to tell them apart
    // call forwardResult.
    return forwardResult(arguments, name) == InstanceChannel::Forwarded::Taken;
}
// A client of the channel's socket that holds its connection and does only
// what the test tells it.
class RawClient {
public:
    // The socket doesn't block, so connect() fails at once when the listener's queue is full. The
    // client is then left unconnected, and the caller can check isConnected() and try again with a
    // new one.
    explicit RawClient(const QString &name)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        // The struct starts zeroed and the copy stops one byte short of the array, so sun_path
        // stays zero-terminated.
        std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof(address.sun_path) - 1));
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
            close();
    }
    ~RawClient() { close(); }
    // A copy would own the same descriptor and close it a second time.
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool isConnected() const { return m_fd >= 0; }
    void send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (m_fd >= 0 && done < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the test program. A partial write moves the offset on: if 4 of 10
            // bytes are taken, the next call sends 6 from offset 4.
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n > 0)
                done += n;
            else
                QCoreApplication::processEvents(); // the listener reads on this thread
        }
    }
    /// Whatever arrived; `closed` turns true once the other end closed.
    QByteArray received(bool *closed = nullptr)
    {
        QByteArray out;
        char buffer[512];
        for (;;) {
            // A client without a descriptor reads as end of stream, so it reports closed.
            const ssize_t n = m_fd >= 0 ? ::recv(m_fd, buffer, sizeof(buffer), 0) : 0;
            if (n > 0) {
                out.append(buffer, n);
                continue;
            }
            // Zero is the other end's orderly close, and errno isn't looked at then. EAGAIN means
            // open but with nothing to read yet; other errors, such as a reset connection, count
            // as closed. The flag is written on each call, so it also goes back to false.
            if (closed)
                *closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            return out;
        }
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks the descriptor as gone, so a second call does nothing and isConnected() turns
        // false.
        m_fd = -1;
    }
    int m_fd = -1;
};

// The lowest free file descriptor number.
int lowestFreeDescriptor()
{
    // POSIX has open() return the lowest unused number. It is closed again at once, so the answer
    // holds until something else opens a descriptor.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

// Lowers this process's open-file limit for a scope.
class FileLimit {
public:
    explicit FileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        // The hard limit is left as it was, which is what lets an unprivileged process raise the
        // soft one again. A soft value above the hard limit would be rejected, hence the min.
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(soft, m_saved.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // Restoring twice is harmless, as both calls set the same saved values.
    ~FileLimit() { restore(); }
    void restore() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};
} // namespace

class InstanceChannelTest : public ::testing::Test {
protected:
    // Must come before name, whose initialiser uses it. gtest builds a new fixture for each test,
    // so no two share a socket path.
    QTemporaryDir dir;
    QString name = dir.filePath(QStringLiteral("instance"));
};

TEST_F(InstanceChannelTest, ForwardsTheLinkOrAReopenToTheRunningInstance)
{
    InstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &InstanceChannel::urlReceived);
    QSignalSpy reopens(&running, &InstanceChannel::reopenRequested);

    // The escaped plus sign (%2B) must arrive still escaped; decoding it on the way would change
    // the code. The flag before the link has to be passed over.
    const QString link = QStringLiteral("velto://auth?code=a%2Bb&state=x_y-z");
    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto"), QStringLiteral("--flag"), link}, name));
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return urls.count() == 1; }));
    EXPECT_EQ(urls.at(0).at(0).toUrl(), QUrl(link));

    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto")}, name));
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return reopens.count() == 1; }));
    // The bare start counted as a reopen and brought no second URL.
    EXPECT_EQ(urls.count(), 1);
}

TEST_F(InstanceChannelTest, ADesktopShortcutsStartAsksTheRunningInstanceToDictate)
{
    InstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy dictates(&running, &InstanceChannel::dictateRequested);
    QSignalSpy reopens(&running, &InstanceChannel::reopenRequested);
    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto"), QStringLiteral("--dictate")}, name));
    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto"), QStringLiteral("--dictate")}, name));
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return dictates.count() == 2; }));
    EXPECT_EQ(reopens.count(), 0);
    // The program's own name is never read as the argument.
    EXPECT_FALSE(InstanceChannel::asksToDictate({QStringLiteral("--dictate")}));
}

TEST_F(InstanceChannelTest, NothingIsForwardedWithoutARunningInstance)
{
    // Called straight on this thread: with no listener there is nothing that needs the event loop
    // meanwhile.
    EXPECT_EQ(InstanceChannel::forward({QStringLiteral("velto"), QStringLiteral("velto://auth?code=c")}, name),
              InstanceChannel::Forwarded::NoInstance);
}

TEST_F(InstanceChannelTest, OneListenerAtATimeAndAStaleSocketIsReplaced)
{
    {
        // The first channel must still be alive when the second tries, so both sit in one block
        // that ends before the takeover is tested.
        InstanceChannel first(name);
        ASSERT_TRUE(first.listen());
        InstanceChannel second(name);
        EXPECT_FALSE(second.listen());
    }
    // A crash leaves the socket file behind; the next start takes it over.
    QFile stale(name);
    // If the orderly shutdown above removed the socket file, a plain file takes the place of the
    // leftover.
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
    // The link sits at index 0, the program's own place, so it isn't found. In the next list the
    // https address is passed over and code=1 wins over code=2.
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
        // One line to be replaced, with a neighbour in the same section and another section after
        // it, so that a rewrite which loses either is noticed.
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
    // The old handler has to be gone and not merely listed after the new one.
    EXPECT_FALSE(text.contains("old.desktop"));

    // With no mimeapps.list at all, the handler reads as nullopt, and claiming the scheme has to
    // create what is missing.
    QTemporaryDir empty;
    Velto::Platform::XdgLinkScheme fresh(empty.path(), false);
    EXPECT_EQ(Velto::Testing::runTask(fresh.defaultHandler()), std::nullopt);
    Velto::Testing::runTask(fresh.makeDefaultHandler());
    EXPECT_EQ(Velto::Testing::runTask(fresh.defaultHandler()), fresh.desktopId());
}

// ---- clients that misbehave ----

TEST_F(InstanceChannelTest, AClientThatSendsHalfAMessageIsClosedWithinItsDeadline)
{
    InstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &InstanceChannel::urlReceived);
    // Two ways to stall: one client sends nothing, the other a readable command without the
    // newline that ends it. Both have to be dropped.
    RawClient silent(name);
    RawClient half(name);
    ASSERT_TRUE(silent.isConnected() && half.isConnected());
    half.send("open velto://auth?code=C");
    bool silentClosed = false;
    bool halfClosed = false;
    // Both clients are read on each round. One that has closed keeps reading as closed, so the two
    // needn't end in the same round.
    EXPECT_TRUE(Velto::Testing::waitUntil([&] {
        silent.received(&silentClosed);
        half.received(&halfClosed);
        return silentClosed && halfClosed;
    }));
    EXPECT_EQ(urls.count(), 0);
}

TEST_F(InstanceChannelTest, AThousandIdleClientsLeaveTheChannelWorking)
{
    InstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &InstanceChannel::urlReceived);
    // Room for the idle clients' own ends but not for a listener that kept
    // every one of them open too.
    FileLimit limit(rlim_t(lowestFreeDescriptor() + 1000 + 300));
    // Keeps the client ends open for the whole test. If the lowest free descriptor is 20, the
    // limit is 1320: 1000 client ends leave about 300 spare, while as many accepted ends would
    // need some 2000 in all.
    std::vector<std::unique_ptr<RawClient>> idle;
    QElapsedTimer timer;
    timer.start();
    // A failed connect is retried after the listener has had a turn to empty its queue. The ten
    // seconds keep a stuck listener from looping forever.
    while (idle.size() < 1000 && timer.elapsed() < 10'000) {
        auto client = std::make_unique<RawClient>(name);
        if (client->isConnected())
            idle.push_back(std::move(client));
        QCoreApplication::processEvents(); // the listener accepts on this thread
    }
    ASSERT_EQ(idle.size(), 1000u);

    const QString link = QStringLiteral("velto://auth?code=C&state=S");
    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto"), link}, name));
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return urls.count() == 1; }));
    EXPECT_EQ(urls.at(0).at(0).toUrl(), QUrl(link));
    EXPECT_TRUE(running.isListening());
}

TEST_F(InstanceChannelTest, AListenerThatFailedToAcceptListensAgain)
{
    InstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    {
        // With no descriptor left, accepting the next client fails and Qt
        // closes the listener and removes its socket. The channel may listen
        // again at once (closing freed a descriptor): it says so in its log.
        static std::atomic<int> restarts{0};
        // Static because a message handler is a plain function pointer and its lambda can't
        // capture. Being static it outlives one run, so it is set back to zero.
        restarts = 0;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
                if (text.contains(QLatin1String("stopped listening")))
                    ++restarts;
            });
        // Taken before the client exists, because the client's socket then gets this very number.
        // With next = 12 the client holds 12 and the limit becomes 13, which allows 0 to 12, so
        // accept() finds none free.
        const int next = lowestFreeDescriptor();
        RawClient client(name);
        // The kernel completes the connection in the listen queue, so the client counts as
        // connected before the channel has accepted it.
        ASSERT_TRUE(client.isConnected());
        bool closed = false;
        {
            FileLimit limit(rlim_t(next + 1));
            // Plain event processing while no descriptor is left: nothing
            // here may need one (sanitizer runtimes open pipes for checks).
            QElapsedTimer timer;
            timer.start();
            while (!closed && timer.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                closed = !running.isListening() || restarts > 0;
            }
        }
        // Put back before the assertion below, which leaves the test at once if it fails.
        qInstallMessageHandler(previous);
        ASSERT_TRUE(closed);
    }
    // Both are needed: a later start finds the channel through the path, so listening without the
    // file would be no use to it.
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return running.isListening() && QFileInfo::exists(name); }));
    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto")}, name));
}

// ---- links the channel can't carry ----

TEST_F(InstanceChannelTest, ALinkTooLongForTheChannelIsRefusedNotCutOff)
{
    InstanceChannel running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &InstanceChannel::urlReceived);

    const QString longLink = QStringLiteral("velto://auth?state=S&code=") + QString(InstanceChannel::kMaxMessage, u'a');
    // The link is 26 characters longer than kMaxMessage before any command word is added, so
    // forward() has to report a refusal and not a missing instance.
    EXPECT_EQ(forwardResult({QStringLiteral("velto"), longLink}, name), InstanceChannel::Forwarded::Refused);

    // A client that sends the over-long line anyway is refused as a whole:
    // the first kMaxMessage bytes alone would read as a valid link.
    RawClient raw(name);
    ASSERT_TRUE(raw.isConnected());
    // Goes round the length check in forward(), so the listener's own limit is what gets tested.
    raw.send("open " + longLink.toUtf8() + "\n");
    QByteArray answer;
    bool closed = false;
    EXPECT_TRUE(Velto::Testing::waitUntil([&] {
        // Collected over the rounds, since the answer may arrive in an earlier read than the
        // close.
        answer += raw.received(&closed);
        return closed;
    }));
    EXPECT_EQ(answer, "refused\n");
    EXPECT_EQ(urls.count(), 0);

    // The longest line that fits still goes through.
    const QString fits =
        QStringLiteral("velto://auth?state=S&code=") + QString(InstanceChannel::kMaxMessage - 6 - 26, u'b');
    // The line is exactly kMaxMessage bytes: 5 for "open ", 26 for the link up to "code=",
    // kMaxMessage - 32 letters and 1 for the newline.
    EXPECT_TRUE(forwardFromAnotherProcess({QStringLiteral("velto"), fits}, name));
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return urls.count() == 1; }));
    EXPECT_EQ(urls.at(0).at(0).toUrl(), QUrl(fits));
}

TEST(InstanceChannelMessages, OnlyAWholeLineWithinTheLimitCounts)
{
    using Kind = InstanceChannel::Message::Kind;
    // Already one byte short of the limit, so any command in front of it goes over.
    const QByteArray max(InstanceChannel::kMaxMessage - 1, 'x');
    struct Row {
        QByteArray bytes;
        Kind kind;
    };
    // Bytes without a newline are incomplete while they could still become a message; past the
    // limit they are refused without waiting for one. A carriage return before the newline is
    // accepted and what follows the line is ignored, but extra words after dictate, other schemes
    // and a space inside the link are refused.
    const Row rows[] = {
        {"", Kind::Incomplete},
        {"open velto://auth?code=C", Kind::Incomplete},
        {"reopen\n", Kind::Reopen},
        {"reopen\r\nmore", Kind::Reopen},
        {"dictate\n", Kind::Dictate},
        {"dictate now\n", Kind::Refused},
        {"open velto://auth?code=C\n", Kind::Open},
        {"open https://example.org\n", Kind::Refused},
        {"open velto://a b\n", Kind::Refused},
        {"hello\n", Kind::Refused},
        {"open velto://auth?code=" + max + "\n", Kind::Refused},
        {"open velto://auth?code=" + max, Kind::Refused},
    };
    // The rows are cut to 40 bytes in the output so that an over-long one doesn't flood it.
    for (const Row &row : rows)
        EXPECT_EQ(InstanceChannel::parseMessage(row.bytes).kind, row.kind) << row.bytes.left(40).constData();
}
