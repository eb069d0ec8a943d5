#include "Platform/Http/QtHttpTransport.h"

#include "Core/Async/Tasks.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>

using namespace std::chrono_literals;
using namespace Velto;
using namespace Velto::Platform;
using Velto::Standin::Reply;
using Velto::Testing::runTask;

class HttpTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.start(), 0); }
    HttpRequest request(const QString &path, QByteArray method = "GET")
    {
        HttpRequest r;
        r.method = std::move(method);
        r.url = server.baseUrl().resolved(QUrl(path));
        return r;
    }
    Standin::StandinServer server;
    QtHttpTransport transport;
};

TEST_F(HttpTransportTest, ErrorStatusesAreAnswersNotTransportFailures)
{
    server.on("GET", QStringLiteral("/v1/users/me"),
              Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("nope")}}, 401));
    server.on("POST", QStringLiteral("/boom"), Reply::raw(500, "oops", "text/plain"));
    const HttpResponse unauthorized = runTask(transport.send(request(QStringLiteral("/v1/users/me"))));
    EXPECT_EQ(unauthorized.status, 401);
    EXPECT_EQ(unauthorized.body, QByteArray(R"({"detail":"nope"})"));
    EXPECT_EQ(runTask(transport.send(request(QStringLiteral("/missing")))).status, 404);

    HttpRequest post = request(QStringLiteral("/boom"), "POST");
    post.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer t"}};
    post.body = R"({"a":1})";
    const HttpResponse failed = runTask(transport.send(post));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "oops");
    const auto recorded = server.requests("POST", QStringLiteral("/boom"));
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].body, QByteArray(R"({"a":1})"));
    EXPECT_EQ(recorded[0].header("authorization"), "Bearer t");
}

TEST_F(HttpTransportTest, CancellingAPendingRequestAbortsItAsCancelled)
{
    Reply slow = Reply::json(QJsonObject{});
    slow.delayMs = 5000;
    server.on("GET", QStringLiteral("/slow"), slow);

    bool cancelled = false;
    bool transportFailure = false;
    TaskHandle handle = start([&](CancelToken token) -> QCoro::Task<> {
        try {
            co_await transport.send(request(QStringLiteral("/slow")), token);
        } catch (const Cancelled &) {
            cancelled = true;
        } catch (const TransportError &) {
            transportFailure = true;
        }
    });
    ASSERT_TRUE(Testing::waitUntil([&] { return server.requests().size() == 1; }));
    QElapsedTimer timer;
    timer.start();
    handle.cancel();
    ASSERT_TRUE(Testing::waitUntil([&] { return cancelled || transportFailure; }));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(transportFailure);
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST_F(HttpTransportTest, ABodyCutOffOrAClosedPortIsATransportFailure)
{
    Reply cut = Reply::json(QJsonObject{{QStringLiteral("long"), QString(200, u'x')}});
    cut.cutAfterBytes = 20;
    server.on("GET", QStringLiteral("/cut"), cut);
    EXPECT_THROW(runTask(transport.send(request(QStringLiteral("/cut")))), TransportError);

    HttpRequest closed = request(QStringLiteral("/x"));
    closed.url.setPort(1); // nothing listens on port 1
    EXPECT_THROW(runTask(transport.send(closed)), TransportError);
}

TEST_F(HttpTransportTest, AStalledAnswerTimesOut)
{
    Reply stalled = Reply::json(QJsonObject{});
    stalled.delayMs = 3000;
    server.on("GET", QStringLiteral("/stall"), stalled);
    HttpRequest r = request(QStringLiteral("/stall"));
    r.timeout = 200ms;
    try {
        runTask(transport.send(r));
        FAIL() << "answered";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.timedOut());
    }
}

TEST_F(HttpTransportTest, AStreamGivesTheStatusThenTheBodyAsItArrives)
{
    server.on("GET", QStringLiteral("/events"), Reply::eventStream({{"data: a\n\n", 0}, {"data: b\n\n", 50}}));
    server.on("GET", QStringLiteral("/denied"),
              Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("no")}}, 401));

    auto readAll = [](HttpStream &stream) -> QCoro::Task<QByteArray> {
        QByteArray body;
        while (auto chunk = co_await stream.read())
            body += *chunk;
        co_return body;
    };
    std::unique_ptr<HttpStream> events = runTask(transport.openStream(request(QStringLiteral("/events"))));
    EXPECT_EQ(events->status(), 200);
    EXPECT_EQ(runTask(readAll(*events)), "data: a\n\ndata: b\n\n");

    std::unique_ptr<HttpStream> denied = runTask(transport.openStream(request(QStringLiteral("/denied"))));
    EXPECT_EQ(denied->status(), 401);
    EXPECT_EQ(runTask(readAll(*denied)), R"({"detail":"no"})");

    HttpRequest closed = request(QStringLiteral("/x"));
    closed.url.setPort(1);
    EXPECT_THROW(runTask(transport.openStream(closed)), TransportError);
}

// ---- redirects ----

struct RedirectCase {
    const char *name;
    bool withToken;
    int status;
    bool otherHost;  // else the same host on another port
    bool sameServer; // the redirect stays on the first server
    bool follows;
    friend void PrintTo(const RedirectCase &c, std::ostream *os) { *os << c.name; }
};

class HttpRedirects : public ::testing::TestWithParam<RedirectCase> {
protected:
    void SetUp() override
    {
        ASSERT_NE(first.start(), 0);
        // A second host on loopback; the same host on another port.
        ASSERT_NE(second.start(0, QHostAddress(QStringLiteral("127.0.0.2"))), 0);
        ASSERT_NE(third.start(), 0);
    }
    Standin::StandinServer first;
    Standin::StandinServer second;
    Standin::StandinServer third;
    QtHttpTransport transport;
};

TEST_P(HttpRedirects, TheTokenNeverLeavesItsOrigin)
{
    const RedirectCase &c = GetParam();
    Standin::StandinServer &target = c.sameServer ? first : c.otherHost ? second : third;
    target.on("GET", QStringLiteral("/target"),
              Reply::json(QJsonObject{{QStringLiteral("at"), QStringLiteral("target")}}));
    first.on("GET", QStringLiteral("/moved"),
             Reply::redirect(target.baseUrl().resolved(QUrl(QStringLiteral("/target"))), c.status));

    HttpRequest r;
    r.url = first.baseUrl().resolved(QUrl(QStringLiteral("/moved")));
    if (c.withToken)
        r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer secret")));
    if (c.follows) {
        const HttpResponse answer = runTask(transport.send(r));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, R"({"at":"target"})");
        ASSERT_EQ(target.requests("GET", QStringLiteral("/target")).size(), 1);
        EXPECT_EQ(target.requests("GET", QStringLiteral("/target"))[0].header("Authorization"),
                  c.withToken ? "Bearer secret" : "");
        return;
    }
    try {
        runTask(transport.send(r));
        FAIL() << "followed the redirect";
    } catch (const TransportError &e) {
        EXPECT_FALSE(e.timedOut());
    }
    // A stream refuses it the same way.
    EXPECT_THROW(
        {
            auto stream = runTask(transport.openStream(r));
            while (runTask(stream->read())) {
            }
        },
        TransportError);
    EXPECT_TRUE(target.requests().isEmpty()) << "the other host was asked";
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpRedirects,
                         ::testing::Values(RedirectCase{"token, 302 to another host", true, 302, true, false, false},
                                           RedirectCase{"token, 301 to another host", true, 301, true, false, false},
                                           RedirectCase{"token, 307 to another host", true, 307, true, false, false},
                                           RedirectCase{"token, 308 to another host", true, 308, true, false, false},
                                           RedirectCase{"token, 302 to another port", true, 302, false, false, false},
                                           RedirectCase{"token, 307 within the origin", true, 307, false, true, true},
                                           RedirectCase{"no token, 302 to another host", false, 302, true, false,
                                                        true}));

// A stream follows redirects as a whole request does, and its status is the
// last answer's: download hosts hand off to a mirror.
TEST_F(HttpTransportTest, AStreamThroughRedirectsGivesTheLastAnswersStatusAndBody)
{
    server.on("GET", QStringLiteral("/latest"), Reply::redirect(server.baseUrl().resolved(QUrl("/mirror")), 301));
    server.on("GET", QStringLiteral("/mirror"), Reply::redirect(QUrl("/file"), 307)); // relative
    server.on("GET", QStringLiteral("/file"), Reply::raw(200, "payload", "application/octet-stream"));
    std::unique_ptr<HttpStream> stream = runTask(transport.openStream(request(QStringLiteral("/latest"))));
    EXPECT_EQ(stream->status(), 200);
    EXPECT_EQ(stream->announcedLength(), 7);
    QByteArray body;
    while (const auto chunk = runTask(stream->read()))
        body += *chunk;
    EXPECT_EQ(body, "payload");

    // A POST answered with 303 asks again with GET, without its body.
    server.on("POST", QStringLiteral("/form"), Reply::redirect(server.baseUrl().resolved(QUrl("/file")), 303));
    HttpRequest post = request(QStringLiteral("/form"), "POST");
    post.body = "a=1";
    const HttpResponse answer = runTask(transport.send(post));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "payload");
    EXPECT_EQ(server.requests("GET", QStringLiteral("/file")).size(), 2);
}

namespace {
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}
} // namespace

// A redirect to where no request of ours goes fails the request, without
// asking there and without Qt's complaints of a reply failed twice.
TEST_F(HttpTransportTest, ARedirectWhereNoRequestGoesFailsItQuietly)
{
    server.on("GET", QStringLiteral("/loop"), Reply::redirect(server.baseUrl().resolved(QUrl("/loop"))));
    const struct {
        const char *name;
        QUrl to;
    } cases[] = {
        {"a file", QUrl("file:///etc/passwd")},
        {"ftp", QUrl("ftp://127.0.0.1/velto.tar.gz")},
        {"data", QUrl("data:,hello")},
        {"plain http to another computer", QUrl("http://downloads.velto.example/velto.tar.gz")},
        {"http without a host", QUrl("http:/velto.tar.gz")},
        {"round in a loop", server.baseUrl().resolved(QUrl("/loop"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.to.path() != u"/loop")
            server.on("GET", QStringLiteral("/moved"), Reply::redirect(c.to));
        const HttpRequest r = request(c.to.path() == u"/loop" ? QStringLiteral("/loop") : QStringLiteral("/moved"));
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        EXPECT_THROW(runTask(transport.send(r)), TransportError);
        EXPECT_THROW(runTask(transport.openStream(r)), TransportError);
        // Give a queued complaint its turn.
        QCoreApplication::processEvents();
        qInstallMessageHandler(previous);
        EXPECT_EQ(g_messages, QStringList());
    }
    EXPECT_LE(server.requests("GET", QStringLiteral("/loop")).size(), 20) << "the loop was cut";
}

// ---- hostile answers ----

TEST_F(HttpTransportTest, ADrippedBodyMeetsTheOverallDeadline)
{
    Reply slow = Reply::raw(200, QByteArray(400, 'x'), "text/plain");
    slow.dripMs = 20; // always something within the pause limit, never the end
    server.on("GET", QStringLiteral("/drip"), slow);
    HttpRequest r = request(QStringLiteral("/drip"));
    r.timeout = 2s;
    r.deadline = 300ms;
    QElapsedTimer timer;
    timer.start();
    try {
        runTask(transport.send(r));
        FAIL() << "answered";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.timedOut());
    }
    EXPECT_LT(timer.elapsed(), 3000);

    // A stream has no overall deadline: it reads to the end.
    Reply shortDrip = Reply::raw(200, QByteArray(20, 'y'), "text/plain");
    shortDrip.dripMs = 20;
    server.on("GET", QStringLiteral("/short"), shortDrip);
    HttpRequest s = request(QStringLiteral("/short"));
    s.deadline = 100ms;
    auto stream = runTask(transport.openStream(s));
    QByteArray body;
    while (auto chunk = runTask(stream->read()))
        body += *chunk;
    EXPECT_EQ(body, QByteArray(20, 'y'));
}

TEST_F(HttpTransportTest, AnAnswerOverTheSizeLimitFails)
{
    server.on("GET", QStringLiteral("/big"), Reply::raw(200, QByteArray(64 * 1024, 'x'), "text/plain"));
    Reply unannounced = Reply::eventStream({{QByteArray(40 * 1024, 'y'), 0}, {QByteArray(40 * 1024, 'y'), 10}});
    server.on("GET", QStringLiteral("/unannounced"), unannounced);
    for (const char *path : {"/big", "/unannounced"}) {
        HttpRequest r = request(QString::fromLatin1(path));
        r.maxBodyBytes = 50 * 1024;
        EXPECT_THROW(runTask(transport.send(r)), TransportError) << path;
        r.maxBodyBytes = 100 * 1024;
        EXPECT_GE(runTask(transport.send(r)).body.size(), 64 * 1024) << path;
    }
}
