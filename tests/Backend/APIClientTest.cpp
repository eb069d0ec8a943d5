#include "Backend/APIClient.h"

#include "Backend/APIWarmth.h"
#include "Backend/Endpoints.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>

#include <time.h>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::runTask;

namespace {

const QString kReach = QStringLiteral("Can't reach Velto. Check your connection.");
const QString kEnded = QStringLiteral("Your session has ended. Sign in again.");
const QString kNewer = QStringLiteral("This needs a newer Velto server. Try again after the next update.");
// Stands for the sentence a screen passes in for its own failed action. The three above come from
// the error handling itself, so a change of wording there has to be made here too.
const QString kFallback = QStringLiteral("Could not load your notes.");

// Gives each test its own server, keychain and transport, so replies, recorded requests and tokens
// do not carry over from one test to the next.
class APIClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.start(), 0); }
    /// A client of the stand-in, or of `elsewhere` when set.
    APIClient client()
    {
        return APIClient(Backend::BaseUrls::at(elsewhere.value_or(server.baseUrl())), &transport, &keychain);
    }
    // Sends the endpoint and drops its result. A success gives an empty pointer, so a caller can
    // tell it from a failure of whatever type.
    template <typename T>
    std::exception_ptr failureOf(Endpoint<T> endpoint)
    {
        try {
            runTask(client().send(std::move(endpoint)));
        } catch (...) {
            // Keeps the exception object alive after the handler ends, so the test can rethrow it
            // with its real type.
            return std::current_exception();
        }
        return {};
    }

    Standin::StandinServer server;
    // Set this before calling client(), which reads it each time it builds one.
    std::optional<QUrl> elsewhere;
    Platform::QtHttpTransport transport;
    Platform::Sim::MemoryKeychain keychain;
};

Endpoint<User> getUser(QString path = QStringLiteral("/v1/things"))
{
    return Endpoint<User>(HTTPMethod::Get, std::move(path), Backend::Host::Api, {}, std::nullopt, true);
}

} // namespace

struct FailureCase {
    const char *name;
    int status;
    QByteArray body;
    APIError::Kind kind;
    // Filled only in the rows of kind Server. The 401, the 404 of a missing route and the
    // undecodable 200 did have a status, but their errors report none.
    std::optional<int> httpStatus;
    // The text taken from the body, before any choice of what to show. It is empty when the body
    // holds no usable text, as with the list in {"detail":[1,2]}.
    std::optional<QString> message;
    // What the user reads. A full sentence from the server is shown as it is, a known code is
    // looked up, and a bare code such as bad_thing gives way to the fallback.
    QString words;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }
};

class APIClientFailures : public APIClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(APIClientFailures, MapsStatusAndBodyToOneErrorAndOneSentence)
{
    const FailureCase &c = GetParam();
    server.on("GET", QStringLiteral("/v1/things"), Reply::raw(c.status, c.body));
    const std::exception_ptr failure = failureOf(getUser());
    // Stops here on a success, since rethrowing an empty exception pointer is undefined behaviour.
    ASSERT_TRUE(failure) << c.name;
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &e) {
        EXPECT_EQ(e.kind(), c.kind) << c.name;
        EXPECT_EQ(httpStatus(e), c.httpStatus) << c.name;
        EXPECT_EQ(e.message(), c.message) << c.name;
        // The path is checked for this kind alone, the one that says a route is missing on the
        // server.
        if (e.kind() == APIError::Kind::NotDeployed) {
            EXPECT_EQ(e.path(), QStringLiteral("/v1/things"));
        }
        // Maps the server's code to a sentence. Of all the rows only "Not Found passed over" has a
        // code in this table; bad_thing is left out, so it shows the fallback.
        const QHash<QString, QString> codes{{QStringLiteral("already_member"), QStringLiteral("They're already in.")}};
        EXPECT_EQ(words(e, kFallback, codes), c.words) << c.name;
    }
}

// The two long rows pin the cut at 300 UTF-16 units plus an ellipsis. In the first, "word " is 5
// units, so 295 of the 5000 letters stay. In the second, "a " and 297 letters make 299, and the
// next character takes two units. A cut at 300 would keep half of it, so the text ends at 299. A
// 404 counts as a missing route when its body is not JSON or says just "Not Found"; with a message
// of its own it is an ordinary server error.
INSTANTIATE_TEST_SUITE_P(
    Rows, APIClientFailures,
    ::testing::Values(
        FailureCase{"401 with a message", 401, R"({"detail":"Token expired, sorry"})", APIError::Kind::Unauthorized,
                    std::nullopt, std::nullopt, kEnded},
        FailureCase{"404 Not Found detail", 404, R"({"detail":"Not Found"})", APIError::Kind::NotDeployed, std::nullopt,
                    std::nullopt, kNewer},
        FailureCase{"404 not JSON", 404, "<html>nope</html>", APIError::Kind::NotDeployed, std::nullopt, std::nullopt,
                    kNewer},
        FailureCase{"404 own message", 404, R"({"detail":"That note is gone now"})", APIError::Kind::Server, 404,
                    QStringLiteral("That note is gone now"), QStringLiteral("That note is gone now")},
        FailureCase{"500 detail list", 500, R"({"detail":[1,2]})", APIError::Kind::Server, 500, std::nullopt,
                    kFallback},
        FailureCase{"422 error object", 422, R"({"error":{"message":"Title is too long"}})", APIError::Kind::Server,
                    422, QStringLiteral("Title is too long"), QStringLiteral("Title is too long")},
        FailureCase{"Not Found passed over", 409, R"({"detail":"Not Found","message":"already_member"})",
                    APIError::Kind::Server, 409, QStringLiteral("already_member"),
                    QStringLiteral("They're already in.")},
        FailureCase{"bare code", 400, R"({"detail":"bad_thing"})", APIError::Kind::Server, 400,
                    QStringLiteral("bad_thing"), kFallback},
        FailureCase{"a very long message is cut", 400, R"({"detail":"word )" + QByteArray(5000, 'w') + R"("})",
                    APIError::Kind::Server, 400, QStringLiteral("word ") + QString(295, u'w') + QChar(0x2026),
                    QStringLiteral("word ") + QString(295, u'w') + QChar(0x2026)},
        FailureCase{"never inside a surrogate pair", 400,
                    R"({"detail":"a )" + QByteArray(297, 'x') + "\xF0\x9F\x98\x80" + R"(tail"})",
                    APIError::Kind::Server, 400, QStringLiteral("a ") + QString(297, u'x') + QChar(0x2026),
                    QStringLiteral("a ") + QString(297, u'x') + QChar(0x2026)},
        FailureCase{"empty 2xx body", 200, "", APIError::Kind::Decoding, std::nullopt, std::nullopt, kFallback},
        FailureCase{"2xx of the wrong shape", 200, R"({"id":1,"email":"a@b"})", APIError::Kind::Decoding, std::nullopt,
                    std::nullopt, kFallback}));

TEST_F(APIClientTest, NoAnswerIsATransportFailure)
{
    // Relies on nothing listening on port 1 of this computer, so the connection fails and no HTTP
    // status ever exists.
    elsewhere = QUrl(QStringLiteral("http://127.0.0.1:1"));
    const std::exception_ptr failure = failureOf(getUser());
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &e) {
        EXPECT_EQ(e.kind(), APIError::Kind::Transport);
        EXPECT_EQ(words(e, kFallback), kReach);
        EXPECT_EQ(httpStatus(e), std::nullopt);
    }
}

TEST_F(APIClientTest, WordsAndStatusOfOtherErrors)
{
    // The text of a foreign exception is not shown to the user; the caller's fallback takes its
    // place.
    EXPECT_EQ(words(std::runtime_error("encoder"), kFallback), kFallback);
    EXPECT_EQ(words(Cancelled{}, kFallback), kFallback);
    EXPECT_EQ(httpStatus(Cancelled{}), std::nullopt);
    EXPECT_EQ(httpStatus(APIError::unauthorized()), std::nullopt);
    // With no message from the server the error describes itself in general words, and the 503
    // does not appear in them.
    EXPECT_EQ(APIError::server(503, std::nullopt).description(), QStringLiteral("Velto had a problem. Try again."));
    EXPECT_EQ(APIError::decoding(QString()).description(),
              QStringLiteral("Velto sent something this version can't read."));
}

TEST_F(APIClientTest, EmptyAnswersSucceedOnlyForEmpty)
{
    server.on("POST", QStringLiteral("/v1/notes/n1/resummarize"), Reply::noContent());
    // The body is not JSON, yet the call must succeed: an endpoint without a result does not
    // decode its answer. For an endpoint that returns a User, an empty 200 is a decoding error.
    server.on("POST", QStringLiteral("/v1/notes/n1/uploaded"), Reply::raw(200, "not json", "text/plain"));
    EXPECT_NO_THROW(runTask(client().send(Endpoints::resummarize(QStringLiteral("n1")))));
    EXPECT_NO_THROW(runTask(client().send(Endpoints::noteUploaded(QStringLiteral("n1")))));
}

TEST_F(APIClientTest, SendsOnlyTheHeadersTheEndpointCallsFor)
{
    keychain.item = "tok-1";
    server.on("GET", QStringLiteral("/v1/users/me"),
              Reply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("u")},
                                      {QStringLiteral("email"), QStringLiteral("e@x")}}));
    server.on("PATCH", QStringLiteral("/v1/notes/n1"), Reply::noContent());
    // The 400 makes the call throw, but the server has recorded the request by then, so its
    // headers and body can still be checked.
    server.on("POST", QStringLiteral("/api/auth/desktop/exchange"), Reply::raw(400, "{}"));

    EXPECT_EQ(runTask(client().send(Endpoints::currentUser())).email, QStringLiteral("e@x"));
    runTask(client().send(Endpoints::renameNote(QStringLiteral("n1"), QStringLiteral("Q3 plan"))));
    // Taken after the two calls that send the token, so any further read must come from the
    // exchange.
    const int readsBefore = keychain.reads;
    EXPECT_THROW(runTask(client().send(Endpoints::exchangeDesktopCode(QStringLiteral("c")))), APIError);
    EXPECT_EQ(keychain.reads, readsBefore) << "an endpoint without the token never reads it";

    const auto get = server.requests("GET", QStringLiteral("/v1/users/me")).at(0);
    EXPECT_EQ(get.header("Accept"), "application/json");
    EXPECT_EQ(get.header("Authorization"), "Bearer tok-1");
    EXPECT_FALSE(get.hasHeader("Content-Type"));
    EXPECT_TRUE(get.body.isEmpty());

    const auto patch = server.requests("PATCH", QStringLiteral("/v1/notes/n1")).at(0);
    EXPECT_EQ(patch.header("Content-Type"), "application/json");
    EXPECT_EQ(patch.body, R"({"title":"Q3 plan"})");

    const auto exchange = server.requests("POST", QStringLiteral("/api/auth/desktop/exchange")).at(0);
    EXPECT_FALSE(exchange.hasHeader("Authorization"));
    EXPECT_EQ(exchange.body, R"({"code":"c"})");

    // Without a stored token the call is still sent, just without the header; the server decides
    // what to answer.
    keychain.item.reset();
    // Empties the record, so that at(0) below is the new request and not the first one of this
    // test.
    server.clearRequests();
    runTask(client().send(Endpoints::currentUser()));
    EXPECT_FALSE(server.requests().at(0).hasHeader("Authorization"));
}

TEST_F(APIClientTest, BuildsUrlsFromTheHostPathAndQuery)
{
    const QString base = server.baseUrl().toString();
    EXPECT_EQ(client().url(Endpoints::currentUser()).toString(), base + QStringLiteral("/v1/users/me"));
    // An empty feature list must leave out the whole query, not send an empty features parameter.
    auto connect = Endpoints::connectIntegration<Empty>(QStringLiteral("jira"), {}, std::nullopt, std::nullopt);
    EXPECT_FALSE(client().url(connect).hasQuery());
    // Several features share one parameter, joined by a comma that stays unescaped.
    connect = Endpoints::connectIntegration<Empty>(QStringLiteral("jira"), {QStringLiteral("a"), QStringLiteral("b")},
                                                   std::nullopt, std::nullopt);
    EXPECT_EQ(client().url(connect).toEncoded(),
              (base + QStringLiteral("/v1/integrations/jira/connect?features=a,b")).toUtf8());

    // Covers the three forms of a query item: a value, no value (the name alone) and an empty
    // value (the name and an equals sign).
    Endpoint<Empty> search(HTTPMethod::Get, QStringLiteral("/v1/search"), Backend::Host::Api,
                           {{QStringLiteral("q"), QStringLiteral("C++ & notes=1")},
                            {QStringLiteral("flag"), std::nullopt},
                            {QStringLiteral("empty"), QString()}},
                           std::nullopt, true);
    // In "C++ & notes=1" each plus becomes %2B, the space %20, the ampersand %26 and the equals
    // sign %3D. A bare ampersand would start a new parameter, and many servers read a bare plus as
    // a space.
    EXPECT_EQ(client().url(search).query(QUrl::FullyEncoded),
              QStringLiteral("q=C%2B%2B%20%26%20notes%3D1&flag&empty="));
    server.on("GET", QStringLiteral("/v1/search"), Reply::noContent());
    runTask(client().send(search));
    EXPECT_EQ(server.requests().at(0).query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              QStringLiteral("C++ & notes=1"));
}

TEST_F(APIClientTest, ApiRequestsStampWarmthEvenWhenTheyFailAndWebOnesDoNot)
{
    server.on("POST", QStringLiteral("/api/auth/sign-out"), Reply::noContent());
    // Makes sure there is a stamp to compare with, whichever tests ran before in this process.
    APIWarmth::stamp();
    const auto before = APIWarmth::lastMs();
    // Stamps are in milliseconds of the monotonic clock: let it pass the
    // first one, so a later stamp is told apart.
    ASSERT_TRUE(Testing::waitUntil([&] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Whole milliseconds, rounded down: 12 s and 345,678,901 ns give 12,345. Only a strictly
        // later value ends the wait.
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000 > *before;
    }));
    // Sign-out goes to the web host and succeeds, so the unchanged stamp is due to the host and
    // not to a failure.
    runTask(client().send(Endpoints::signOut()));
    EXPECT_EQ(APIWarmth::lastMs(), before);
    EXPECT_TRUE(failureOf(getUser())); // 404
    EXPECT_GT(*APIWarmth::lastMs(), *before);
}

TEST_F(APIClientTest, ACancelledCallIsNoAnswer)
{
    Reply slow = Reply::noContent();
    // Long enough for the cancel to arrive before the answer does.
    slow.delayMs = 3000;
    server.on("GET", QStringLiteral("/v1/things"), slow);
    bool cancelled = false;
    TaskHandle handle = Velto::start([&](CancelToken token) -> QCoro::Task<> {
        try {
            co_await client().send(getUser(), token);
        } catch (const Cancelled &) {
            // Stays false if the call is answered or fails with an APIError, so the last check
            // proves that the cancel itself ended it.
            cancelled = true;
        }
    });
    // Waits until the server has the request, so the cancel meets a call under way and not one
    // that has yet to start.
    ASSERT_TRUE(Testing::waitUntil([&] { return server.requests().size() == 1; }));
    handle.cancel();
    EXPECT_TRUE(Testing::waitUntil([&] { return cancelled; }));
}

// The service answering a call or an event stream with a redirect to another
// host never hands that host the session token: the call fails as a failure
// to reach the service, and the other host hears nothing that carries it.
TEST_F(APIClientTest, ARedirectToAnotherHostNeverCarriesTheSessionToken)
{
    Standin::StandinServer other;
    // A second loopback address makes this a different host, not just a different port on the same
    // one.
    ASSERT_NE(other.start(0, QHostAddress(QStringLiteral("127.0.0.2"))), 0);
    keychain.item = "tok-secret";
    other.on("GET", QStringLiteral("/v1/users/me"),
             Reply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("u")}}));
    other.on("POST", QStringLiteral("/v1/stream"), Reply::eventStream({{"data: x\n\n", 0}}));
    const Endpoint<EventStream> stream(HTTPMethod::Post, QStringLiteral("/v1/stream"), Backend::Host::Api, {},
                                       Json::OrderedObject().insert(QStringLiteral("q"), QStringLiteral("hi")), true);
    // Clients commonly turn a POST into a GET on 301, 302 and 303, while 307 and 308 keep the
    // method and body, so each status is tried with both a GET and a POST.
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.on("GET", QStringLiteral("/v1/users/me"),
                  Reply::redirect(other.baseUrl().resolved(QUrl(QStringLiteral("/v1/users/me"))), status));
        server.on("POST", QStringLiteral("/v1/stream"),
                  Reply::redirect(other.baseUrl().resolved(QUrl(QStringLiteral("/v1/stream"))), status));
        try {
            runTask(client().send(Endpoints::currentUser()));
            ADD_FAILURE() << "the call was answered";
        } catch (const APIError &e) {
            EXPECT_EQ(e.kind(), APIError::Kind::Transport);
        }
        // Reads the stream to its end or its failure. It gives true just for a transport failure;
        // a normal end or an APIError of another kind gives false.
        auto drained = [](std::unique_ptr<ServerEventStream> events) -> QCoro::Task<bool> {
            try {
                while (co_await events->next()) {
                }
            } catch (const APIError &e) {
                co_return e.kind() == APIError::Kind::Transport;
            }
            co_return false;
        };
        EXPECT_TRUE(runTask(drained(client().stream(stream)))) << "the stream did not fail as unreachable";
        // One request for the call and one for the stream, so neither was repeated after the
        // redirect.
        EXPECT_EQ(server.requests().size(), 2);
        for (const auto &heard : server.requests())
            EXPECT_EQ(heard.header("Authorization"), "Bearer tok-secret");
        for (const auto &heard : other.requests())
            EXPECT_FALSE(heard.hasHeader("Authorization"))
                << heard.method.toStdString() << ' ' << heard.path.toStdString();
        EXPECT_TRUE(other.requests().isEmpty());
        // Resets the count for the next status. The other server's record is left to grow, since
        // it must stay empty throughout.
        server.clearRequests();
    }
}

TEST(BackendPages, SignUpCarriesTheWholeSignInPage)
{
    // The web address ends in a slash and the API address does not; the pages below must not get a
    // double slash from it.
    const Backend::BaseUrls urls(QUrl(QStringLiteral("https://api.example.com")),
                                 QUrl(QStringLiteral("https://app.example.com/")));
    const QString state = QStringLiteral("Ab-_9xyz");
    const QUrl signIn = Backend::desktopSignInURL(urls.web, state);
    EXPECT_EQ(signIn.toString(), QStringLiteral("https://app.example.com/desktop/sign-in?state=Ab-_9xyz"));
    const QUrl signUp = Backend::desktopSignUpURL(urls.web, state);
    // The sign-in path and query travel as one escaped value. With its ? and = left bare, state
    // could be taken for part of the sign-up page's own query.
    EXPECT_EQ(signUp.toEncoded(),
              QByteArray("https://app.example.com/sign-up?next=%2Fdesktop%2Fsign-in%3Fstate%3DAb-_9xyz"));
    const QString next = QUrlQuery(signUp).queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded);
    // The value holds no scheme or host, just the path and query.
    EXPECT_EQ(next, signIn.path() + u'?' + signIn.query());
}

TEST(BackendPages, TheWebAppIsNamedByItsHostOrAsTheWeb)
{
    // A named host is shown without port or path. Numeric addresses, localhost and an empty
    // address would tell the user nothing, so they become "the web".
    const struct {
        const char *web;
        const char *place;
    } cases[] = {{"https://app.velto.test", "app.velto.test"},
                 {"https://velto.app:8443/x", "velto.app"},
                 {"http://127.0.0.1:8765", "the web"},
                 {"http://[::1]:8765", "the web"},
                 {"http://localhost:3000", "the web"},
                 {"http://192.168.1.20", "the web"},
                 {"", "the web"}};
    for (const auto &c : cases)
        EXPECT_EQ(Backend::webPlace(QUrl(QString::fromUtf8(c.web))), QString::fromUtf8(c.place)) << c.web;
}

TEST(BackendConfig, FallsBackToTheStandinForUnusableUrls)
{
    // One address has a scheme that cannot be used and the other is empty; both end at the same
    // local default.
    const Backend::BaseUrls urls(QUrl(QStringLiteral("ftp://x")), QUrl());
    EXPECT_EQ(urls.of(Backend::Host::Api), QUrl(QStringLiteral("http://127.0.0.1:8765")));
    EXPECT_EQ(urls.of(Backend::Host::Web), QUrl(QStringLiteral("http://127.0.0.1:8765")));
}

// The app reads the three addresses from its environment once; a client
// built on them sends there.
TEST(BackendConfig, ReadsTheAddressesFromTheEnvironment)
{
    Platform::Sim::FakeEnvironment environment;
    // The API address ends in a slash, which must not be doubled when the path is added below.
    environment.variables = {{QStringLiteral("VELTO_API_URL"), QStringLiteral("https://api.example.com/")},
                             {QStringLiteral("VELTO_WEB_URL"), QStringLiteral("https://app.example.com")},
                             {QStringLiteral("VELTO_SPEECH_URL"), QStringLiteral("ws://speech.example.com:8080")}};
    const Backend::BaseUrls urls = Backend::BaseUrls::from(environment);
    EXPECT_EQ(urls.web, QUrl(QStringLiteral("https://app.example.com")));
    // The speech address gets the same treatment as http: ws to another computer becomes wss, and
    // the port stays.
    EXPECT_EQ(urls.speech, QUrl(QStringLiteral("wss://speech.example.com:8080")));
    // Null pointers will do here, since only the address is built and nothing is sent.
    EXPECT_EQ(APIClient(urls, nullptr, nullptr).url(Endpoints::currentUser()),
              QUrl(QStringLiteral("https://api.example.com/v1/users/me")));
    EXPECT_EQ(Backend::BaseUrls::from(Platform::Sim::FakeEnvironment()).api,
              QUrl(QStringLiteral("http://127.0.0.1:8765")));
}

// The token never crosses a network in the clear: plain http stays only for
// this computer, and the start-up log says what was changed.
TEST(BackendConfig, PlainHttpOnlyForThisComputer)
{
    const struct {
        const char *asked;
        const char *used;
        bool noticed;
    } cases[] = {
        {"http://127.0.0.1:8765", "http://127.0.0.1:8765", false},
        {"http://localhost:9000", "http://localhost:9000", false},
        {"http://[::1]:9000", "http://[::1]:9000", false},
        {"https://api.example.com", "https://api.example.com", false},
        {"http://api.example.com", "https://api.example.com", true},
        {"http://10.0.0.2:8080", "https://10.0.0.2:8080", true},
    };
    for (const auto &c : cases) {
        Platform::Sim::FakeEnvironment environment;
        environment.variables = {{QStringLiteral("VELTO_API_URL"), QString::fromLatin1(c.asked)},
                                 {QStringLiteral("VELTO_WEB_URL"), QString::fromLatin1(c.asked)}};
        const Backend::BaseUrls urls = Backend::BaseUrls::from(environment);
        EXPECT_EQ(urls.api, QUrl(QString::fromLatin1(c.used))) << c.asked;
        EXPECT_EQ(urls.web, QUrl(QString::fromLatin1(c.used))) << c.asked;
        if (c.noticed) {
            // Both variables hold the same address, so each gives one notice, the API's first. A
            // notice starts with the variable and the address asked for, and ends with the address
            // used.
            ASSERT_EQ(urls.notices.size(), 2) << c.asked;
            EXPECT_TRUE(urls.notices[0].startsWith(QStringLiteral("VELTO_API_URL names ") + c.asked)) << c.asked;
            EXPECT_TRUE(urls.notices[1].endsWith(QStringLiteral("so it uses ") + c.used + u'.'))
                << urls.notices[1].toStdString();
        } else {
            EXPECT_TRUE(urls.notices.isEmpty()) << c.asked;
        }
    }
}

TEST(HTTPMethods, RawValuesRoundTrip)
{
    for (const char *raw : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        EXPECT_EQ(rawValue(*httpMethod(raw)), QByteArray(raw));
    // Names are matched by exact case, and a method outside the five gives no value rather than a
    // default.
    EXPECT_FALSE(httpMethod("get").has_value());
    EXPECT_FALSE(httpMethod("HEAD").has_value());
}
