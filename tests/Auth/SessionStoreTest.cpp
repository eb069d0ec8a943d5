#include "Auth/SessionStore.h"

#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeLinkScheme.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/SessionParts.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>

using namespace std::chrono_literals;
using namespace Velto;
using State = Velto::SessionStore::State;
using Velto::Standin::Reply;
using Velto::Testing::runTask;

namespace {

// Shown when a link arrives during a sign-in but doesn't fit it; a link that fits but whose
// exchange fails gives the other sentence.
const QString kWrongLink = QStringLiteral("That sign-in link wasn't for this computer. Try again.");
const QString kNotFinished = QStringLiteral("Sign-in didn't finish. Try again.");

// Holds just an id and an email, which is enough for the store to accept the user.
Reply userReply(const char *email = "ada@example.com", const char *id = "u1")
{
    return Reply::json(QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                                   {QStringLiteral("email"), QString::fromLatin1(email)}});
}

// The keychain, clock and opener come from the SessionParts base, so a second store made in the
// same test sees the same stored token, as a new launch would.
class SessionStoreTest : public ::testing::Test, protected Testing::SessionParts {
protected:
    void SetUp() override
    {
        // Zero means that the server didn't start, and then there is no address to build a store
        // for.
        ASSERT_NE(server.start(), 0);
        store = makeStore();
    }
    /// A store talking to the stand-in, or to `at` when given.
    std::unique_ptr<SessionStore> makeStore(Platform::LinkScheme *link = nullptr, QUrl at = QUrl())
    {
        return make(at.isEmpty() ? server.baseUrl() : at, link);
    }
    // The query is appended as it stands, so a test can repeat, misspell or leave out parameters.
    QUrl callback(const QString &query) const { return QUrl(QStringLiteral("velto://auth?") + query); }
    // Empty when no sign-in is waiting.
    QString pending(const SessionStore &store) const { return store.pendingState().value_or(QString()); }

    Standin::StandinServer server;
    // Declared after the server, and the parts are in a base class, so the store is destroyed
    // before everything it uses.
    std::unique_ptr<SessionStore> store;
};

} // namespace

TEST_F(SessionStoreTest, RestoreWithoutATokenSignsOutWithoutAsking)
{
    // A new store hasn't decided yet; only restore moves it on.
    EXPECT_EQ(store->state(), State::Restoring);
    runTask(store->restore());
    EXPECT_EQ(store->state(), State::SignedOut);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SessionStoreTest, RestoreSignsInWithTheStoredToken)
{
    keychain.item = "tok";
    server.on("GET", QStringLiteral("/v1/users/me"), userReply());
    QSignalSpy changes(store.get(), &SessionStore::stateChanged);
    runTask(store->restore());
    EXPECT_EQ(store->state(), State::SignedIn);
    EXPECT_EQ(store->user()->email, QStringLiteral("ada@example.com"));
    // One change only: the store goes from restoring straight to signed in, with the user already
    // there.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer tok");
}

// A 401 is the service's word that the token is no good, so the token is deleted. The failures in
// the parameterised test further down leave it alone.
TEST_F(SessionStoreTest, OnlyARefusedTokenIsRemovedAtLaunch)
{
    keychain.item = "tok";
    server.on("GET", QStringLiteral("/v1/users/me"), Reply::json(QJsonObject{}, 401));
    runTask(store->restore());
    EXPECT_EQ(store->state(), State::SignedOut);
    EXPECT_FALSE(keychain.item.has_value());

    // The next launch goes straight to signed out.
    server.clearRequests();
    // A second store over the same keychain plays the next launch. It finds no token and so sends
    // no request.
    auto next = makeStore();
    runTask(next->restore());
    EXPECT_EQ(next->state(), State::SignedOut);
    EXPECT_TRUE(server.requests().isEmpty());
}

// One kind of failed answer to the user request. PrintTo makes a failing row show its name instead
// of the bytes of the struct.
struct TransientCase {
    const char *name;
    Reply reply;
    friend void PrintTo(const TransientCase &c, std::ostream *os) { *os << c.name; }
};

class SessionRestoreTransient : public SessionStoreTest, public ::testing::WithParamInterface<TransientCase> {};

// A failing service or network is not a refused token: the session stays and
// the check is tried again until it has an answer.
TEST_P(SessionRestoreTransient, KeepsTheTokenAndChecksAgain)
{
    keychain.item = "tok";
    // The first request gets the failure, and the ones after it get the good reply.
    server.once("GET", QStringLiteral("/v1/users/me"), GetParam().reply);
    server.on("GET", QStringLiteral("/v1/users/me"), userReply());
    runTask(store->restore());
    // The restore task returns after the first failed attempt; the next attempt is left waiting on
    // the fake clock.
    EXPECT_EQ(store->state(), State::Restoring) << GetParam().name;
    EXPECT_TRUE(keychain.item.has_value());
    EXPECT_FALSE(store->error().isEmpty()) << GetParam().name << ": the waiting window says why";
    // The clock may only be advanced once the retry is asleep on it, since a sleep that began
    // later would miss the step.
    ASSERT_TRUE(Testing::waitUntil([&] { return clock.pendingSleeps() == 1; }));
    clock.advance(SessionStore::kFirstRetry);
    EXPECT_TRUE(Testing::waitUntil([&] { return store->state() == State::SignedIn; })) << GetParam().name;
    EXPECT_TRUE(store->error().isEmpty()) << GetParam().name;
}

// A 404 counts as a failing service too, not as a refusal. "bad body" is a success without a user
// in it.
INSTANTIATE_TEST_SUITE_P(Rows, SessionRestoreTransient,
                         ::testing::Values(TransientCase{"500", Reply::raw(500, "oops")},
                                           TransientCase{"404", Reply::raw(404, R"({"detail":"Not Found"})")},
                                           TransientCase{"bad body", Reply::raw(200, "{}")},
                                           TransientCase{"cut off", [] {
                                                             // The whole body would be a valid user, but the
                                                             // connection ends after 4 bytes, at {"id. The
                                                             // partial answer must not be taken for a user or for
                                                             // a refusal.
                                                             Reply r = Reply::raw(200, R"({"id":"u1","email":"x"})");
                                                             r.cutAfterBytes = 4;
                                                             return r;
                                                         }()}));

TEST_F(SessionStoreTest, AFailedCheckNeverSignsOutASignedInUser)
{
    keychain.item = "tok";
    // The first check succeeds and every later one fails, so the second restore runs against a
    // service that is down.
    server.once("GET", QStringLiteral("/v1/users/me"), userReply());
    server.on("GET", QStringLiteral("/v1/users/me"), Reply::raw(503, "{}"));
    runTask(store->restore());
    ASSERT_EQ(store->state(), State::SignedIn);
    runTask(store->restore()); // the window showed again while the service is down
    EXPECT_EQ(store->state(), State::SignedIn);
    // No retry is planned either: the user is already signed in, so nothing waits for the answer.
    EXPECT_EQ(clock.pendingSleeps(), 0);
    EXPECT_TRUE(keychain.item.has_value());
}

TEST_F(SessionStoreTest, ACancelledCheckChangesNothing)
{
    keychain.item = "tok";
    Reply slow = userReply();
    slow.delayMs = 3000;
    server.on("GET", QStringLiteral("/v1/users/me"), slow);
    TaskHandle check = Velto::start([&](CancelToken token) { return store->restore(token); });
    // Cancelling only after the request has arrived makes sure a running check is cut off, not one
    // that never began.
    ASSERT_TRUE(Testing::waitUntil([&] { return server.requests().size() == 1; }));
    check.cancel();
    // The condition never holds, so this just runs the event loop for 100 ms and gives a wrong
    // reaction time to appear.
    Testing::waitUntil([] { return false; }, 100ms);
    // A cancelled check is neither a refusal nor a failure: the token stays, and no retry is left
    // sleeping on the clock.
    EXPECT_EQ(store->state(), State::Restoring);
    EXPECT_TRUE(keychain.item.has_value());
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

TEST_F(SessionStoreTest, BeginOpensTheRightPageWithAFreshState)
{
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignIn));
    EXPECT_EQ(store->state(), State::WaitingForBrowser);
    const QString first = pending(*store);
    EXPECT_EQ(opener.opened.at(0), Backend::desktopSignInURL(server.baseUrl(), first));

    // Starting again while still waiting replaces the pending state, so a link from the first page
    // no longer fits.
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignUp));
    EXPECT_NE(pending(*store), first);
    EXPECT_EQ(store->intent(), SessionStore::Intent::SignUp);
    EXPECT_EQ(opener.opened.at(1), Backend::desktopSignUpURL(server.baseUrl(), pending(*store)));

    // Reopening shows the same address with the same state; a page that is already open therefore
    // stays usable.
    store->reopenBrowser();
    EXPECT_EQ(opener.opened.at(2), opener.opened.at(1));
}

TEST_F(SessionStoreTest, AnUnreachableServiceIsSaidWhileTheCheckIsRetried)
{
    keychain.item = "tok";
    QTcpServer probe; // a loopback port where nothing listens
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The port is read before the close, because a closed server reports 0.
    const QUrl dead(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    probe.close();
    // Replaces the store made in SetUp, which talks to the running server.
    store = makeStore(nullptr, dead);
    runTask(store->restore());
    EXPECT_EQ(store->state(), State::Restoring);
    EXPECT_EQ(store->error(), QStringLiteral("Can't reach Velto. Check your connection."));
}

// Without a browser the sign-in waits all the same, and says which page to
// open; a later opening that works, or the end of the wait, forgets it.
TEST_F(SessionStoreTest, APageNoBrowserOpenedIsKeptToShow)
{
    QSignalSpy changes(store.get(), &SessionStore::browserChanged);
    opener.succeeds = false;
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignUp));
    EXPECT_EQ(store->state(), State::WaitingForBrowser);
    EXPECT_TRUE(store->browserFailed());
    EXPECT_EQ(store->signInPage(), Backend::desktopSignUpURL(server.baseUrl(), pending(*store)));
    // The page offered for opening by hand is the very one the browser was asked to open, with the
    // same state in it.
    EXPECT_EQ(store->signInPage(), opener.opened.at(0));
    // At least one, because it matters that the change is announced, not how often.
    EXPECT_GE(changes.count(), 1);

    opener.succeeds = true;
    store->reopenBrowser();
    EXPECT_FALSE(store->browserFailed());
    // The flag follows the latest attempt, in both directions.
    opener.succeeds = false;
    store->reopenBrowser();
    EXPECT_TRUE(store->browserFailed());

    store->cancelBrowserSignIn();
    EXPECT_FALSE(store->browserFailed());
    EXPECT_TRUE(store->signInPage().isEmpty());
}

// The state travels in a link's query, where characters such as + or = would need escaping. Those
// would turn up in only some random values, so 50 are drawn.
TEST_F(SessionStoreTest, RandomStateIsUrlSafe)
{
    Platform::SystemRandom system;
    static const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(urlSafe.match(SessionStore::randomState(system)).hasMatch());
}

TEST_F(SessionStoreTest, AMatchingCallbackExchangesTheCodeAndSignsIn)
{
    // The exchange and the user request give different emails, so the final user shows which
    // answer won.
    server.on("POST", QStringLiteral("/api/auth/desktop/exchange"),
              Reply::json(QJsonObject{{QStringLiteral("token"), QStringLiteral("new-tok")},
                                      {QStringLiteral("user"),
                                       QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")},
                                                   {QStringLiteral("email"), QStringLiteral("old@x")}}}}));
    server.on("GET", QStringLiteral("/v1/users/me"), userReply("fresh@x"));
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignIn));
    QSignalSpy activations(store.get(), &SessionStore::activationRequested);
    // The link has a second code after the state. The first one counts, so C1 is what gets
    // exchanged.
    runTask(store->handle(callback(QStringLiteral("code=C1&state=") + pending(*store) + QStringLiteral("&code=C2"))));
    EXPECT_EQ(activations.count(), 1);
    EXPECT_EQ(store->state(), State::SignedIn);
    EXPECT_EQ(store->user()->email, QStringLiteral("fresh@x"));
    EXPECT_EQ(keychain.item, QByteArray("new-tok"));
    // A state is good for one link; once it has been used, nothing is pending.
    EXPECT_FALSE(store->pendingState().has_value());
    const auto exchange = server.requests("POST", QStringLiteral("/api/auth/desktop/exchange")).at(0);
    EXPECT_EQ(exchange.body, R"({"code":"C1"})");
    // The user is fetched with the token that the exchange has just returned.
    EXPECT_EQ(server.requests("GET", QStringLiteral("/v1/users/me")).at(0).header("Authorization"), "Bearer new-tok");
}

TEST_F(SessionStoreTest, AFailedUserFetchAfterTheExchangeKeepsTheExchangeUser)
{
    server.on("POST", QStringLiteral("/api/auth/desktop/exchange"),
              Reply::json(QJsonObject{{QStringLiteral("token"), QStringLiteral("t")},
                                      {QStringLiteral("user"),
                                       QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")},
                                                   {QStringLiteral("email"), QStringLiteral("old@x")}}}}));
    // The token is already valid at this point, so a failing user request doesn't undo the
    // sign-in; the user from the exchange stands in.
    server.on("GET", QStringLiteral("/v1/users/me"), Reply::raw(500, "{}"));
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignIn));
    runTask(store->handle(callback(QStringLiteral("code=C&state=") + pending(*store))));
    EXPECT_EQ(store->state(), State::SignedIn);
    EXPECT_EQ(store->user()->email, QStringLiteral("old@x"));
}

TEST_F(SessionStoreTest, AFailedExchangeSaysSoAndWritesNothing)
{
    server.on("POST", QStringLiteral("/api/auth/desktop/exchange"),
              Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("The code has expired already")}},
                          400));
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignIn));
    runTask(store->handle(callback(QStringLiteral("code=C&state=") + pending(*store))));
    EXPECT_EQ(store->state(), State::SignedOut);
    // The service's own detail text isn't passed on; the user sees the store's sentence.
    EXPECT_EQ(store->error(), kNotFinished);
    EXPECT_EQ(keychain.saves, 0);
}

// A callback query that must not lead to an exchange.
struct RejectCase {
    const char *name;
    QString query; // "%S" stands for the pending state
    friend void PrintTo(const RejectCase &c, std::ostream *os) { *os << c.name; }
};

class SessionRejectedLinks : public SessionStoreTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(SessionRejectedLinks, AreRefusedWhileWaitingAndIgnoredOtherwise)
{
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignIn));
    QString query = GetParam().query;
    // The state is new for each sign-in, so it can be filled in only now. Rows without the marker
    // stay as they are.
    query.replace(QStringLiteral("%S"), pending(*store));
    runTask(store->handle(callback(query)));
    // A wrong link ends the wait instead of leaving it open, and the pending state goes with it. A
    // correct link that comes afterwards would need a new sign-in.
    EXPECT_EQ(store->state(), State::SignedOut) << GetParam().name;
    EXPECT_EQ(store->error(), kWrongLink);
    EXPECT_FALSE(store->pendingState().has_value());
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/api/auth/desktop/exchange")).isEmpty());

    // Signed in, the same kind of link changes nothing.
    keychain.item = "tok";
    server.on("GET", QStringLiteral("/v1/users/me"), userReply());
    runTask(store->restore());
    ASSERT_EQ(store->state(), State::SignedIn);
    QSignalSpy changes(store.get(), &SessionStore::stateChanged);
    // No sign-in is waiting now, so the link is ignored instead of refused: the state doesn't
    // change and nothing is exchanged.
    runTask(store->handle(callback(query)));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/api/auth/desktop/exchange")).isEmpty());
}

// The first four rows lack a usable code or state, and the fifth has a state that isn't the
// pending one. In "first state counts" the right state comes second, after x, and doesn't help. In
// "names are exact" the capital letter makes Code a different parameter.
INSTANTIATE_TEST_SUITE_P(Rows, SessionRejectedLinks,
                         ::testing::Values(RejectCase{"no code", QStringLiteral("state=%S")},
                                           RejectCase{"no state", QStringLiteral("code=C")},
                                           RejectCase{"code without value", QStringLiteral("code&state=%S")},
                                           RejectCase{"empty code", QStringLiteral("code=&state=%S")},
                                           RejectCase{"other state", QStringLiteral("code=C&state=nope")},
                                           RejectCase{"first state counts", QStringLiteral("code=C&state=x&state=%S")},
                                           RejectCase{"names are exact", QStringLiteral("Code=C&state=%S")}));

// Links that are not the sign-in callback, even ones carrying the pending
// state, are ignored whole: no exchange, no change, and the window is not
// brought forward.
TEST_F(SessionStoreTest, LinksOtherThanTheSignInCallbackAreIgnoredWithoutComingForward)
{
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignIn));
    QSignalSpy activations(store.get(), &SessionStore::activationRequested);
    QSignalSpy changes(store.get(), &SessionStore::stateChanged);
    // Carries the real pending state, so only the part in front of the query can be the reason for
    // ignoring a link.
    const QString ok = QStringLiteral("?code=C&state=") + pending(*store);
    for (const QString &link :
         {QStringLiteral("velto://login") + ok, QStringLiteral("velto://other") + ok,
          QStringLiteral("velto://auth.example") + ok, QStringLiteral("velto://integrations?error=access_denied"),
          QStringLiteral("velto:auth") + ok, QStringLiteral("velto:///auth") + ok, QStringLiteral("https://auth") + ok,
          QStringLiteral("auth") + ok}) {
        runTask(store->handle(QUrl(link)));
        // Checked inside the loop, so that a failure names the link that caused it.
        EXPECT_EQ(activations.count(), 0) << link.toStdString();
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(store->state(), State::WaitingForBrowser);
    EXPECT_TRUE(store->pendingState().has_value());
    EXPECT_TRUE(store->error().isEmpty());
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/api/auth/desktop/exchange")).isEmpty());

    // The same query on the sign-in host comes forward and is exchanged.
    runTask(store->handle(callback(ok.mid(1))));
    // None of the ignored links used up the pending state, so the right one still works. The
    // exchange has no reply set here, so only its sending is checked.
    EXPECT_EQ(activations.count(), 1);
    EXPECT_EQ(server.requests("POST", QStringLiteral("/api/auth/desktop/exchange")).size(), 1);
}

TEST_F(SessionStoreTest, CancelledSignInIgnoresItsLateLink)
{
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignIn));
    // Kept aside, since cancelling clears it from the store.
    const QString old = pending(*store);
    store->cancelBrowserSignIn();
    EXPECT_EQ(store->state(), State::SignedOut);
    QSignalSpy changes(store.get(), &SessionStore::stateChanged);
    runTask(store->handle(callback(QStringLiteral("code=C&state=") + old)));
    EXPECT_EQ(changes.count(), 0);
    // The user ended this sign-in, so its late link isn't reported as an error.
    EXPECT_TRUE(store->error().isEmpty());
}

TEST_F(SessionStoreTest, TheSameLinkTwiceDuringTheExchange)
{
    Reply slow = Reply::json(
        QJsonObject{{QStringLiteral("token"), QStringLiteral("t")},
                    {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u")},
                                                         {QStringLiteral("email"), QStringLiteral("e@x")}}}});
    // Keeps the first exchange open long enough for the second link to arrive in the middle of it.
    slow.delayMs = 200;
    server.on("POST", QStringLiteral("/api/auth/desktop/exchange"), slow);
    server.on("GET", QStringLiteral("/v1/users/me"), userReply());
    runTask(store->beginBrowserSignIn(SessionStore::Intent::SignIn));
    const QUrl link = callback(QStringLiteral("code=C&state=") + pending(*store));
    bool firstDone = false;
    TaskHandle first = Velto::start([&](CancelToken) -> QCoro::Task<> {
        co_await store->handle(link);
        firstDone = true;
    });
    // The first link has already taken the pending state, so the same link finds none that fits
    // and is refused, although the exchange is still under way.
    runTask(store->handle(link));
    EXPECT_EQ(store->state(), State::SignedOut);
    ASSERT_TRUE(Testing::waitUntil([&] { return firstDone; }));
    // The running exchange isn't stopped by that refusal and still signs the user in. The sentence
    // set by the second link stays.
    EXPECT_EQ(store->state(), State::SignedIn);
    EXPECT_EQ(store->error(), kWrongLink);
}

TEST_F(SessionStoreTest, RefreshOnlyWhileSignedInAndDropsLateAnswers)
{
    // Before a session exists there is no user to refresh, so no request is sent.
    runTask(store->refreshUser());
    EXPECT_TRUE(server.requests().isEmpty());

    keychain.item = "tok";
    server.on("GET", QStringLiteral("/v1/users/me"), userReply("one@x"));
    runTask(store->restore());
    // Replaces the quick reply with one that comes after the sign-out.
    Reply late = userReply("two@x");
    late.delayMs = 200;
    server.on("GET", QStringLiteral("/v1/users/me"), late);
    server.on("POST", QStringLiteral("/api/auth/sign-out"), Reply::noContent());
    bool refreshed = false;
    TaskHandle refresh = Velto::start([&](CancelToken) -> QCoro::Task<> {
        co_await store->refreshUser();
        refreshed = true;
    });
    runTask(store->signOut());
    // The state is checked only once the late answer has been dealt with; an earlier check would
    // pass without testing it.
    ASSERT_TRUE(Testing::waitUntil([&] { return refreshed; }));
    EXPECT_EQ(store->state(), State::SignedOut);
}

TEST_F(SessionStoreTest, AnAnswerForAnotherAccountSignsOutAndSaysWhy)
{
    keychain.item = "tok";
    // The later replies are compared with this id.
    server.on("GET", QStringLiteral("/v1/users/me"), userReply("katherine@example.com", "usr_kj"));
    server.on("POST", QStringLiteral("/api/auth/sign-out"), Reply::noContent());
    runTask(store->restore());
    ASSERT_EQ(store->state(), State::SignedIn);

    // The same account's record again changes nothing.
    server.on("GET", QStringLiteral("/v1/users/me"), userReply("kj@example.com", "usr_kj"));
    // The email changed but the id didn't. The id decides whether it is the same account, so the
    // new record is simply taken over.
    runTask(store->refreshUser());
    EXPECT_EQ(store->state(), State::SignedIn);
    EXPECT_EQ(store->user()->email, QStringLiteral("kj@example.com"));
    EXPECT_FALSE(store->hasError());

    server.on("GET", QStringLiteral("/v1/users/me"), userReply("ada@example.com", "usr_ada"));
    runTask(store->refreshUser());
    // A different id means the answer belongs to someone else. The user and the token are both
    // dropped, so the next launch doesn't come back to this account.
    EXPECT_EQ(store->state(), State::SignedOut);
    EXPECT_FALSE(store->user());
    EXPECT_FALSE(keychain.item.has_value());
    EXPECT_EQ(store->error(), QStringLiteral("You were signed out: Velto answered for a different account than the one "
                                             "signed in here. Sign in again."));
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/api/auth/sign-out")).isEmpty())
        << "the other account's session is not ended at the service";
}

TEST_F(SessionStoreTest, ALateAnswerOfAnEarlierSessionLeavesTheNextAccountSignedIn)
{
    keychain.item = "tok";
    server.on("GET", QStringLiteral("/v1/users/me"), userReply("katherine@example.com", "usr_kj"));
    server.on("POST", QStringLiteral("/api/auth/sign-out"), Reply::noContent());
    runTask(store->restore());
    Reply late = userReply("katherine@example.com", "usr_kj");
    // Long enough for a sign-out and a whole new sign-in to happen before this answer arrives.
    late.delayMs = 300;
    server.on("GET", QStringLiteral("/v1/users/me"), late);
    bool refreshed = false;
    TaskHandle refresh = Velto::start([&](CancelToken) -> QCoro::Task<> {
        co_await store->refreshUser();
        refreshed = true;
    });
    // The first request came from the restore, so the second is the refresh, sent while the first
    // account was signed in. The reply set for Ada below can no longer affect it.
    ASSERT_TRUE(Testing::waitUntil([&] { return server.requests("GET", QStringLiteral("/v1/users/me")).size() == 2; }));
    runTask(store->signOut());
    keychain.item = "tok2";
    server.on("GET", QStringLiteral("/v1/users/me"), userReply("ada@example.com", "usr_ada"));
    // The new token starts a second session in the same store.
    runTask(store->restore());
    ASSERT_EQ(store->user()->id, QStringLiteral("usr_ada"));
    // The answer for usr_kj arrives while usr_ada is signed in. Compared with the current user it
    // would look like a different account and sign Ada out, so an answer has to be matched with
    // the session that asked for it.
    ASSERT_TRUE(Testing::waitUntil([&] { return refreshed; }));
    EXPECT_EQ(store->state(), State::SignedIn);
    EXPECT_EQ(store->user()->id, QStringLiteral("usr_ada"));
    EXPECT_FALSE(store->hasError());
}

TEST_F(SessionStoreTest, SignOutEndsTheSessionBeforeTheServiceAnswers)
{
    keychain.item = "tok";
    server.on("GET", QStringLiteral("/v1/users/me"), userReply());
    runTask(store->restore());
    Reply slow = Reply::noContent();
    // Leaves time to look at the store between the request and its answer.
    slow.delayMs = 300;
    server.on("POST", QStringLiteral("/api/auth/sign-out"), slow);

    bool done = false;
    TaskHandle signOut = Velto::start([&](CancelToken) -> QCoro::Task<> {
        co_await store->signOut();
        done = true;
    });
    ASSERT_TRUE(
        Testing::waitUntil([&] { return server.requests("POST", QStringLiteral("/api/auth/sign-out")).size() == 1; }));
    // The task still waits for the service, yet the user is already signed out here and the token
    // is gone.
    EXPECT_FALSE(done);
    EXPECT_EQ(store->state(), State::SignedOut);
    EXPECT_FALSE(keychain.item.has_value());
    // The request carries the old token although the keychain is empty by now, so the token must
    // be read before it is removed.
    EXPECT_EQ(server.requests("POST", QStringLiteral("/api/auth/sign-out")).at(0).header("Authorization"),
              "Bearer tok");
    EXPECT_TRUE(Testing::waitUntil([&] { return done; }));
}

TEST_F(SessionStoreTest, SignOutWithoutANetworkStillSignsOut)
{
    keychain.item = "tok";
    // Nothing is expected to listen on this port, so the request to end the session fails. The
    // local sign-out doesn't depend on it.
    store = makeStore(nullptr, QUrl(QStringLiteral("http://127.0.0.1:1")));
    runTask(store->signOut());
    EXPECT_EQ(store->state(), State::SignedOut);
    EXPECT_FALSE(keychain.item.has_value());
}

TEST_F(SessionStoreTest, ClaimsTheSchemeOnlyWhenInstalledAndNotYetTheHandler)
{
    Platform::Sim::FakeLinkScheme link;
    auto claiming = makeStore(&link);
    // Another program handles the scheme at first, so the first sign-in claims it.
    link.handler = QStringLiteral("other.desktop");
    runTask(claiming->beginBrowserSignIn(SessionStore::Intent::SignIn));
    EXPECT_EQ(link.claims, 1);
    runTask(claiming->beginBrowserSignIn(SessionStore::Intent::SignIn));
    // The scheme is already ours from the first claim, so a second sign-in doesn't repeat it.
    EXPECT_EQ(link.claims, 1);

    Platform::Sim::FakeLinkScheme uninstalled;
    // Without an installed app there is nothing to register as the handler. The sign-in still
    // opens the browser and waits.
    uninstalled.installed = false;
    auto plain = makeStore(&uninstalled);
    runTask(plain->beginBrowserSignIn(SessionStore::Intent::SignIn));
    EXPECT_EQ(uninstalled.claims, 0);
    EXPECT_EQ(plain->state(), State::WaitingForBrowser);
}
