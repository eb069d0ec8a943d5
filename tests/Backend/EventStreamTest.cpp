#include "Backend/APIClient.h"

#include "Backend/EventParser.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Auth.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::runTask;

namespace {
// Feeds the chunks in order and then calls finish(), which hands over a last event that no blank
// line closed: "event: done\ndata: last" still gives one event.
QList<ServerEvent> readAll(EventLineReader &reader, const QList<QByteArray> &chunks)
{
    QList<ServerEvent> out;
    for (const QByteArray &chunk : chunks)
        out << reader.feed(chunk);
    out << reader.finish();
    return out;
}

ServerEvent ev(const char *name, const char *data)
{
    return {QString::fromUtf8(name), QString::fromUtf8(data)};
}
} // namespace

struct ParseCase {
    const char *name;
    QByteArray body;
    QList<ServerEvent> events;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case name in place
    // of the raw bytes of the struct.
    friend void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }
};

class EventParsing : public ::testing::TestWithParam<ParseCase> {};

// Every split of the body into two chunks, and byte by byte, gives the same events.
TEST_P(EventParsing, GivesTheSameEventsAtEveryChunkBoundary)
{
    const ParseCase &c = GetParam();
    // Both ends are included, so the first and last rounds also feed an empty chunk. Each cut
    // needs a new reader, because readAll finishes the one it is given.
    for (qsizetype cut = 0; cut <= c.body.size(); ++cut) {
        EventLineReader reader;
        EXPECT_EQ(readAll(reader, {c.body.left(cut), c.body.mid(cut)}), c.events) << c.name << " cut at " << cut;
    }
    // Two chunks have only one boundary; single bytes put one inside each CRLF pair and each
    // multi-byte character of the same body.
    EventLineReader bytewise;
    QList<QByteArray> bytes;
    for (char b : c.body)
        bytes << QByteArray(1, b);
    EXPECT_EQ(readAll(bytewise, bytes), c.events) << c.name << " byte by byte";
}

// Rules worth knowing: an event without data is dropped and its name does not carry over, so the
// next one is "message" again. Field names are case-sensitive, and a bare "data" line counts as
// empty data. One space after the colon is removed: "data:  x" gives " x". Data lines are joined
// by line feeds, so "## Ris", "", " - a", "" become "## Ris\n\n - a\n". Literals are split after
// \xff and \xbf because a following b, e or d would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventParsing,
    ::testing::Values(
        ParseCase{"crlf as lf", "event: a\r\ndata: x\r\n\r\n", {ev("a", "x")}},
        ParseCase{"lone cr does not end a line", "data: a\rb\n\n", {ev("message", "ab")}},
        ParseCase{"one space or none",
                  "data: x\n\ndata:x\n\ndata:  x\n\n",
                  {ev("message", "x"), ev("message", "x"), ev("message", " x")}},
        ParseCase{"two data lines", "data: one\ndata: two\n\n", {ev("message", "one\ntwo")}},
        ParseCase{"line feeds of a piece across data lines, crlf",
                  "event: delta\r\ndata: ## Ris\r\ndata: \r\ndata:  - a\r\ndata: \r\n\r\n",
                  {ev("delta", "## Ris\n\n - a\n")}},
        ParseCase{"comment inside a block", "data: a\n: keep-alive\ndata: b\n\n", {ev("message", "a\nb")}},
        ParseCase{"event without data", "event: ping\n\ndata: x\n\n", {ev("message", "x")}},
        ParseCase{"empty data", "data:\n\n", {ev("message", "")}},
        ParseCase{"no final blank line", "event: done\ndata: last", {ev("done", "last")}},
        ParseCase{"last event line wins", "event: a\nevent: b\ndata: x\n\n", {ev("b", "x")}},
        ParseCase{"other fields ignored", "id: 7\nretry: 10\nData: no\ndata\n\n", {ev("message", "")}},
        ParseCase{"json body", R"({"answer":42})", {}},
        ParseCase{"utf8 split anywhere", "data: caf\xc3\xa9 \xe2\x9c\x93\n\n", {ev("message", "caf\u00e9 \u2713")}},
        ParseCase{"invalid utf8 replaced",
                  "data: a\xff"
                  "b\n\n",
                  {ev("message", "a\ufffdb")}},
        ParseCase{"byte-order mark first",
                  "\xef\xbb\xbf"
                  "event: a\ndata: x\n\n",
                  {ev("a", "x")}},
        ParseCase{"byte-order mark later is text",
                  "data: x\n\n\xef\xbb\xbf"
                  "data: y\n\n",
                  {ev("message", "x")}}));

// An event past the limit stops the reader after the events before it,
// wherever the bytes were split.
TEST(EventLineReaderLimit, AnEventPastTheLimitStopsTheReaderAtEveryChunkBoundary)
{
    // The comment line is 28 bytes, over the limit of 20, yet must not count. The two data lines
    // hold ten digits each, so neither value passes 20 alone, but joined by a line feed they make
    // 21.
    const QByteArray body =
        "data: ok\n\n: a long comment is not kept\n\ndata: 0123456789\ndata: 0123456789\n\ndata: after\n\n";
    for (qsizetype cut = 0; cut <= body.size(); ++cut) {
        EventLineReader reader(20);
        // Even when the whole body comes in one chunk, "ok" is kept and "after" is not: the reader
        // does not resume behind the oversized event.
        EXPECT_EQ(readAll(reader, {body.left(cut), body.mid(cut)}), QList<ServerEvent>{ev("message", "ok")}) << cut;
        EXPECT_TRUE(reader.overflowed()) << cut;
    }
    // With 40 the same body fits and gives three events: "ok", the two joined lines, and "after".
    EventLineReader roomy(40);
    EXPECT_EQ(readAll(roomy, {body}).size(), 3);
    EXPECT_FALSE(roomy.overflowed());
}

// Fixture for the client tests. The client is given pointers to the transport and keychain, so it
// is declared after them and destroyed before them.
class EventStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A start() result of 0 means the server is not running; the fatal assertion then keeps
        // the test body from running.
        ASSERT_NE(server.start(), 0);
        keychain.item = "tok";
        client = APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, &keychain);
    }
    static Endpoint<EventStream> endpoint()
    {
        return Endpoint<EventStream>(HTTPMethod::Post, QStringLiteral("/v1/stream"), Backend::Host::Api, {},
                                     Json::OrderedObject().insert(QStringLiteral("q"), QStringLiteral("hi")), true);
    }
    struct Outcome {
        QList<ServerEvent> events;
        std::exception_ptr failure;
    };
    // Reads the stream to its end or its first exception. The exception is stored, not passed on,
    // so the events read before it survive. The caller's stream() call runs outside the try block,
    // so a failure is recorded only if it comes out of next().
    Outcome drain(std::unique_ptr<ServerEventStream> stream)
    {
        auto outcome = std::make_shared<Outcome>();
        // The stream and the result are parameters, not captures, so the coroutine frame owns both
        // across each suspension.
        auto task = [](std::unique_ptr<ServerEventStream> s, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
            try {
                while (auto event = co_await s->next())
                    out->events << *event;
            } catch (...) {
                out->failure = std::current_exception();
            }
        };
        runTask(task(std::move(stream), outcome));
        return *outcome;
    }
    // Gives nothing both when there was no failure and when the exception was of another type, so
    // asserting on the result rules out both.
    static std::optional<APIError> apiError(const std::exception_ptr &failure)
    {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const APIError &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::MemoryKeychain keychain;
    APIClient client;
};

TEST_F(EventStreamTest, DeliversEventsAsChunksArriveThenFinishes)
{
    // "Hel" and "lo" arrive in separate chunks and must join to "Hello". The last chunk has no
    // blank line, so "done" is delivered only because the answer ends.
    server.on("POST", QStringLiteral("/v1/stream"),
              Reply::eventStream({{"event: delta\ndata: Hel", 0}, {"lo\n\n", 30}, {"data: done", 30}}));
    const Outcome outcome = drain(client.stream(endpoint()));
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.events, (QList<ServerEvent>{ev("delta", "Hello"), ev("message", "done")}));
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, R"({"q":"hi"})");
}

// One row pairs the status and body the server sends with the error expected from them. An empty
// message means that the error must carry none.
struct StreamFailureCase {
    const char *name;
    int status;
    QByteArray body;
    APIError::Kind kind;
    int httpStatus;
    std::optional<QString> message;
    friend void PrintTo(const StreamFailureCase &c, std::ostream *os) { *os << c.name; }
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class EventStreamFailures : public EventStreamTest, public ::testing::WithParamInterface<StreamFailureCase> {};

TEST_P(EventStreamFailures, FailWithoutEvents)
{
    const auto &c = GetParam();
    server.on("POST", QStringLiteral("/v1/stream"), Reply::raw(c.status, c.body));
    const Outcome outcome = drain(client.stream(endpoint()));
    EXPECT_TRUE(outcome.events.isEmpty());
    const auto error = apiError(outcome.failure);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->kind(), c.kind) << c.name;
    EXPECT_EQ(error->status(), c.httpStatus) << c.name;
    EXPECT_EQ(error->message(), c.message) << c.name;
}

// The 401 body is a valid event, yet must not be delivered. A 404 whose detail is just "Not Found"
// gets its own kind and no message. The last row is well-formed JSON with a detail, but at over
// 5000 bytes its message is not used, while kind and status still are.
INSTANTIATE_TEST_SUITE_P(
    Rows, EventStreamFailures,
    ::testing::Values(StreamFailureCase{"401", 401, "data: x\n\n", APIError::Kind::Unauthorized, 401, std::nullopt},
                      StreamFailureCase{"429 with a sentence", 429, R"({"detail":"Slow down a little"})",
                                        APIError::Kind::Server, 429, QStringLiteral("Slow down a little")},
                      StreamFailureCase{"404 bare", 404, R"({"detail":"Not Found"})", APIError::Kind::NotDeployed, 404,
                                        std::nullopt},
                      StreamFailureCase{"body past 4096 bytes", 500,
                                        R"({"detail":"Too long to read","pad":")" + QByteArray(5000, 'x') + R"("})",
                                        APIError::Kind::Server, 500, std::nullopt}));

// A JSON answer ends like an empty stream, not as an error, so a caller that needs events has to
// handle getting none.
TEST_F(EventStreamTest, AJsonAnswerGivesNoEventsAndFinishes)
{
    server.on("POST", QStringLiteral("/v1/stream"), Reply::json(QJsonObject{{QStringLiteral("a"), 1}}));
    const Outcome outcome = drain(client.stream(endpoint()));
    EXPECT_FALSE(outcome.failure);
    EXPECT_TRUE(outcome.events.isEmpty());
}

TEST_F(EventStreamTest, ABreakMidAnswerKeepsTheEventsBeforeIt)
{
    Reply cut = Reply::raw(200, "data: one\n\ndata: two\n\ndata: thr", "text/event-stream");
    // Each of the first two events takes 11 bytes, so the cut at 22 falls right after the second
    // one and "data: thr" is not part of what is expected.
    cut.cutAfterBytes = 22;
    server.on("POST", QStringLiteral("/v1/stream"), cut);
    const Outcome outcome = drain(client.stream(endpoint()));
    EXPECT_EQ(outcome.events, (QList<ServerEvent>{ev("message", "one"), ev("message", "two")}));
    const auto error = apiError(outcome.failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Kind::Transport);
}

TEST_F(EventStreamTest, NoServerFailsWithTransport)
{
    // Port 1 on the loopback address is expected to have no listener, so the connection itself
    // fails.
    client = APIClient(Backend::BaseUrls::at(QUrl(QStringLiteral("http://127.0.0.1:1"))), &transport, &keychain);
    const auto error = apiError(drain(client.stream(endpoint())).failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Kind::Transport);
}

TEST_F(EventStreamTest, DroppingTheStreamCancelsTheRequestQuietly)
{
    // The answer is held open, so the connection cannot end by itself; the server counts it as
    // abandoned only once the client lets go.
    Reply endless = Reply::eventStream({{"data: first\n\n", 0}, {"data: second\n\n", 2000}});
    endless.holdOpen = true;
    server.on("POST", QStringLiteral("/v1/stream"), endless);
    std::unique_ptr<ServerEventStream> stream = client.stream(endpoint());
    const std::optional<ServerEvent> first = runTask(stream->next());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, QStringLiteral("first"));
    // Destroying the stream is the whole cancellation here; no token is involved.
    stream.reset();
    EXPECT_TRUE(Testing::waitUntil([&] { return server.abandonedConnections() == 1; }, std::chrono::seconds(4)));
}

TEST_F(EventStreamTest, CancellingTheReaderStopsItsWait)
{
    Reply slow = Reply::eventStream({{"data: late\n\n", 3000}});
    server.on("POST", QStringLiteral("/v1/stream"), slow);
    std::unique_ptr<ServerEventStream> stream = client.stream(endpoint());
    bool cancelled = false;
    // The flag is set only by the Cancelled exception, so an event arriving or the stream ending
    // would leave it false and fail the test.
    TaskHandle reader = Velto::start([&](CancelToken token) -> QCoro::Task<> {
        try {
            co_await stream->next(token);
        } catch (const Cancelled &) {
            cancelled = true;
        }
    });
    // Cancelling only after the server has seen the request makes sure that a request is really
    // under way.
    ASSERT_TRUE(Testing::waitUntil([&] { return server.requests().size() == 1; }));
    reader.cancel();
    EXPECT_TRUE(Testing::waitUntil([&] { return cancelled; }, std::chrono::milliseconds(500)));
}

// The data of the two deltas is compared as raw JSON text: the stream splits events but does not
// decode their data.
TEST_F(EventStreamTest, TheStandinsDemoStreamReadsAsThreeEvents)
{
    Standin::installEventDemo(server);
    const Outcome outcome =
        drain(client.stream(Endpoint<EventStream>(HTTPMethod::Get, QStringLiteral("/v1/standin/events"),
                                                  Backend::Host::Api, {}, std::nullopt, true)));
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.events, (QList<ServerEvent>{ev("delta", R"({"text":"Hello"})"),
                                                  ev("delta", R"({"text":" world"})"), ev("message", "done")}));
}

TEST_F(EventStreamTest, AnEventOverTheLimitFailsTheStreamAfterTheEventsBeforeIt)
{
    // Each line carries a quarter of the limit, so no line is too long alone; five of them in one
    // block make five quarters. The line feed that opens the last chunk would close that block,
    // and "never" must not come through after it.
    const QByteArray huge = "data: " + QByteArray(kMaxEventBytes / 4, 'x') + "\n";
    std::vector<Reply::Chunk> chunks{{"data: first\n\n", 0}};
    for (int i = 0; i < 5; ++i)
        chunks.push_back({huge, 5});
    chunks.push_back({"\ndata: never\n\n", 5});
    server.on("POST", QStringLiteral("/v1/stream"), Reply::eventStream(chunks));
    const Outcome outcome = drain(client.stream(endpoint()));
    EXPECT_EQ(outcome.events, (QList<ServerEvent>{ev("message", "first")}));
    const auto error = apiError(outcome.failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Kind::Decoding);
}

// A reader that falls behind holds a bounded queue: the socket is not read
// while it is full, and nothing is lost.
TEST_F(EventStreamTest, ASlowReaderHoldsABoundedQueueAndLosesNothing)
{
    constexpr int kEvents = 20000;
    std::vector<Reply::Chunk> chunks;
    QByteArray chunk;
    for (int i = 0; i < kEvents; ++i) {
        chunk += "data: " + QByteArray::number(i) + "\n\n";
        if (chunk.size() > 16 * 1024) {
            chunks.push_back({chunk, 0});
            chunk.clear();
        }
    }
    chunks.push_back({chunk, 0});
    server.on("POST", QStringLiteral("/v1/stream"), Reply::eventStream(chunks));

    std::unique_ptr<ServerEventStream> stream = client.stream(endpoint());
    // Nothing has called next() yet, so the queue fills because the stream reads ahead by itself.
    ASSERT_TRUE(Testing::waitUntil([&] { return stream->queuedEvents() >= 256; }));
    // The whole body is a few hundred kilobytes, there to be read at once;
    // the queue must not grow past its bound however long the reader waits.
    EXPECT_FALSE(Testing::waitUntil([&] { return stream->queuedEvents() > 256 + 4096 / 8; }, std::chrono::seconds(1)))
        << "the queue kept growing: " << stream->queuedEvents();

    // Event i carries the number i, so a lost, repeated or reordered event breaks the match and
    // gives -1. Success gives the full count.
    auto readAll = [](ServerEventStream &s) -> QCoro::Task<int> {
        int expected = 0;
        while (auto event = co_await s.next()) {
            if (event->data != QString::number(expected))
                co_return -1;
            ++expected;
        }
        co_return expected;
    };
    EXPECT_EQ(runTask(readAll(*stream), std::chrono::seconds(30)), kEvents);
}

// The answer is read no further while the queue is full: every read of the
// body starts with room in the queue, so the socket's buffer holds the rest.
TEST(EventStreamQueue, TheBodyIsNotReadWhileTheQueueIsFull)
{
    // One chunk of 300 events is more than the 256 at which the queue counts as full, so a single
    // read fills it and the next has to wait for the reader.
    constexpr int kChunks = 4, kPerChunk = 300;
    // Shared by the test, the transport and the stream, since a local class cannot use the local
    // variables of the function around it. It also outlives the stream, so the count can be read
    // at the end.
    struct Reads {
        int count = 0;
        qsizetype mostQueued = 0;
        std::function<qsizetype()> queued;
    };
    auto reads = std::make_shared<Reads>();
    class Stream final : public Platform::HttpStream {
    public:
        explicit Stream(std::shared_ptr<Reads> reads) : m_reads(std::move(reads)) {}
        int status() const override { return 200; }
        QCoro::Task<std::optional<QByteArray>> read(CancelToken) override
        {
            const int chunk = m_reads->count++;
            // The probe is set only after client.stream() has returned the stream it asks, and
            // calling an empty std::function would throw.
            if (m_reads->queued)
                m_reads->mostQueued = std::max(m_reads->mostQueued, m_reads->queued());
            // Reads 0 to 3 return data and the fifth reports the end, which is why the test
            // expects kChunks + 1 reads.
            if (chunk == kChunks)
                co_return std::nullopt;
            QByteArray body;
            for (int i = 0; i < kPerChunk; ++i)
                body += "data: " + QByteArray::number(chunk * kPerChunk + i) + "\n\n";
            co_return body;
        }

    private:
        std::shared_ptr<Reads> m_reads;
    };
    class Transport final : public Platform::HttpTransport {
    public:
        explicit Transport(std::shared_ptr<Reads> reads) : m_reads(std::move(reads)) {}
        QCoro::Task<Platform::HttpResponse> send(Platform::HttpRequest, CancelToken) override
        {
            throw Platform::TransportError(QStringLiteral("not used"));
            // Never reached, but the co_return makes this a coroutine, so the exception is raised
            // when the task is awaited and not by the call itself.
            co_return {};
        }
        QCoro::Task<std::unique_ptr<Platform::HttpStream>> openStream(Platform::HttpRequest, CancelToken) override
        {
            co_return std::make_unique<Stream>(m_reads);
        }

    private:
        std::shared_ptr<Reads> m_reads;
    };

    Transport transport(reads);
    Platform::Sim::MemoryKeychain keychain;
    keychain.item = "tok";
    APIClient client{Backend::BaseUrls(), &transport, &keychain};
    std::unique_ptr<ServerEventStream> stream =
        client.stream(Endpoint<EventStream>(HTTPMethod::Post, QStringLiteral("/v1/stream"), Backend::Host::Api, {},
                                            Json::OrderedObject(), true));
    reads->queued = [&stream] { return stream->queuedEvents(); };
    ASSERT_TRUE(Testing::waitUntil([&] { return stream->queuedEvents() >= 256; }));

    // Counts only events that match the next expected number. If event 7 were lost, the count
    // would stay at 7 and miss the expected 1200.
    auto count = [](ServerEventStream &s) -> QCoro::Task<int> {
        int n = 0;
        while (auto event = co_await s.next())
            if (event->data == QString::number(n))
                ++n;
        co_return n;
    };
    EXPECT_EQ(Testing::runTask(count(*stream)), kChunks * kPerChunk);
    EXPECT_EQ(reads->count, kChunks + 1);
    EXPECT_LT(reads->mostQueued, 256) << "the body was read while the queue was full";
}
