#include "Platform/Http/QtHttpTransport.h"

#include "Core/Async/Tasks.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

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
    server.on("GET", QStringLiteral("/v1/users/me"), Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("nope")}}, 401));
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
    server.on("GET", QStringLiteral("/denied"), Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("no")}}, 401));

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
