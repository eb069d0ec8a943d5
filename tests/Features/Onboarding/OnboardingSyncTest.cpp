#include "Features/Onboarding/OnboardingSync.h"

#include "Auth.h"
#include "Backend/Endpoints.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Standin::Reply;
using Velto::Testing::waitUntil;

namespace {
const QString kPath = QStringLiteral("/v1/users/me/onboarding");

// Everything here is built by member initializers, in order: the server starts, then the client is
// given its address. The sync comes last because it points to the transport and the clock, and so
// it is destroyed before them.
class OnboardingSyncTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(started); }
    int sent() const { return int(server.requests("PATCH", kPath).size()); }
    // Reads the newest request, so at least one must have been sent before it is called.
    QJsonObject lastBody() const
    {
        return QJsonDocument::fromJson(server.requests("PATCH", kPath).last().body).object();
    }
    bool waitIdle()
    {
        return waitUntil([&] { return !sync.inFlight(); });
    }

    Standin::StandinServer server;
    // Listening before the client below is given its address.
    const bool started = server.start() != 0;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    OnboardingSync sync{APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                  []() -> QCoro::Task<std::optional<QString>> { co_return "t"; }),
                        &clock};
};

// The smallest reply the sync accepts as a success: without "onboarded" it would count as a
// failure and be retried.
Reply onboarded()
{
    return Reply::json(QJsonObject{{"onboarded", true}});
}
} // namespace

TEST_F(OnboardingSyncTest, CompletionIsSentOncePerUserAndForgottenWhenDelivered)
{
    server.on("PATCH", kPath, onboarded());
    sync.markCompleted(QStringLiteral("u1"));
    ASSERT_TRUE(waitUntil([&] { return sent() == 1 && !sync.inFlight(); }));
    EXPECT_EQ(lastBody(), (QJsonObject{{"completed", true}}));
    EXPECT_FALSE(sync.unsent.completed);

    // Neither this call nor the one after reset() may send, because u1 is already in completedFor.
    // That set outlives a reset, so signing out and in again does not report the same user twice.
    sync.markCompleted(QStringLiteral("u1"));
    sync.reset();
    EXPECT_TRUE(sync.completedFor.contains("u1")) << "reset keeps who was reported";
    sync.markCompleted(QStringLiteral("u1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(sent(), 1);
}

// Retry n waits 5 × n seconds: 5, 10, 15, 20 and 25. With the first send that makes six requests,
// and the flush after the service recovers makes the seventh.
TEST_F(OnboardingSyncTest, FailuresAreRetriedFiveTimesWithGrowingWaits)
{
    server.on("PATCH", kPath, Reply::json(QJsonObject{}, 503));
    sync.unsent.completed = true;
    sync.flush();
    ASSERT_TRUE(waitUntil([&] { return sent() == 1 && sync.retryPending(); }));

    for (int attempt = 1; attempt <= 5; ++attempt) {
        // Stops one millisecond short of the wait, then crosses it, so both an early and a late
        // retry fail the test.
        clock.advance(std::chrono::seconds(5 * attempt) - 1ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(sent(), attempt) << "not before its wait";
        clock.advance(1ms);
        // Waiting for the send to end matters: the next wait starts only after the failure is
        // handled, and advancing the fake clock earlier would not count towards it.
        ASSERT_TRUE(waitUntil([&] { return sent() == attempt + 1 && !sync.inFlight(); }));
    }
    EXPECT_FALSE(sync.retryPending()) << "no sixth retry";
    EXPECT_EQ(sync.retries(), 5);
    EXPECT_TRUE(sync.unsent.completed) << "the answers stay for the next flush";

    server.on("PATCH", kPath, onboarded());
    // A new flush works even after the retries have run out, and its success sets the retry count
    // back to zero.
    sync.flush();
    ASSERT_TRUE(waitUntil([&] { return sent() == 7 && !sync.inFlight(); }));
    EXPECT_EQ(sync.retries(), 0);
    EXPECT_FALSE(sync.unsent.completed);
}

// One refusal and its effect on an answer given while the refused request was under way.
// keepsSource says whether that answer survives and goes out in a second request.
struct RefusalCase {
    const char *name;
    int status;
    bool keepsSource;
};

class OnboardingRefusals : public OnboardingSyncTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OnboardingRefusals, AreNotRetried)
{
    Reply refusal = Reply::json(QJsonObject{{"detail", "bad"}}, GetParam().status);
    // The delay holds the first request open long enough for the test to add the source while it
    // is under way.
    refusal.delayMs = 150;
    server.once("PATCH", kPath, refusal);
    server.on("PATCH", kPath, onboarded());
    sync.unsent.role = QStringLiteral("engineer");
    sync.flush();
    ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));
    // Answered while the first send was under way.
    sync.unsent.source = QStringLiteral("friend");
    // A 400 discards only the role that was refused, so the source follows in a second request. A
    // 401 ends the session, so there is no second one.
    ASSERT_TRUE(waitUntil([&] { return !sync.inFlight() && sent() == (GetParam().keepsSource ? 2 : 1); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(sync.retryPending());
    EXPECT_FALSE(sync.unsent.role);
    if (GetParam().keepsSource)
        EXPECT_EQ(lastBody(), (QJsonObject{{"source", "friend"}}));
    else
        EXPECT_FALSE(sync.unsent.source) << "an ended session drops everything";
}

INSTANTIATE_TEST_SUITE_P(Statuses, OnboardingRefusals,
                         ::testing::Values(RefusalCase{"rejected", 400, true}, RefusalCase{"signedOut", 401, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OnboardingSyncTest, ResetDropsThePendingRetry)
{
    server.on("PATCH", kPath, Reply::json(QJsonObject{}, 500));
    sync.setRole(QStringLiteral("engineer"));
    // The shown role and the unsent one are both filled in, so that reset() has each of them to
    // clear: the first is seen through roleChanged, the second through the lack of any later send.
    sync.unsent.role = sync.role();
    sync.flush();
    ASSERT_TRUE(waitUntil([&] { return sync.retryPending(); }));
    QSignalSpy role(&sync, &OnboardingSync::roleChanged);
    sync.reset();
    EXPECT_EQ(role.count(), 1);
    EXPECT_FALSE(sync.retryPending());
    EXPECT_EQ(sync.retries(), 0);
    // The first retry would come after 5 seconds; a minute leaves no doubt that it was dropped.
    clock.advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent(), 1);
}

TEST_F(OnboardingSyncTest, ResetDropsTheSendUnderWaySoTheNextUsersAnswersGoAtOnce)
{
    Reply held = Reply::json(QJsonObject{}, 503);
    // The reply is held back so that reset() falls in the middle of the send, and it is a failure,
    // so a send not properly dropped would arm a retry for the next user.
    held.delayMs = 500;
    server.once("PATCH", kPath, held);
    sync.unsent.role = QStringLiteral("engineer");
    sync.flush();
    ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));

    sync.reset();
    EXPECT_FALSE(sync.inFlight());
    server.on("PATCH", kPath, onboarded());
    sync.unsent.completed = true;
    sync.flush();
    ASSERT_TRUE(waitUntil([&] { return sent() == 2 && !sync.inFlight(); }));
    EXPECT_EQ(lastBody(), (QJsonObject{{"completed", true}}));
    EXPECT_EQ(sync.unsent, OnboardingBody{});

    // The dropped send's failure comes due and arms no retry.
    ASSERT_TRUE(waitUntil([&] { return server.abandonedConnections() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(sync.retryPending());
    EXPECT_EQ(sync.retries(), 0);
}

// A delivered value is cleared only if it is still the current one. Here "sales" is sent, the role
// becomes "founder" during the send, and the success for "sales" leaves "founder" unsent, so it
// goes out next together with the source.
TEST_F(OnboardingSyncTest, EachAnswerGoesAloneAndOneChangedMidSendGoesAgain)
{
    Reply slow = onboarded();
    slow.delayMs = 200;
    server.once("PATCH", kPath, slow);
    server.on("PATCH", kPath, onboarded());
    QSignalSpy roles(&sync, &OnboardingSync::roleChanged);
    sync.answerRole(QStringLiteral("sales"));
    EXPECT_EQ(sync.role(), QStringLiteral("sales")) << "shown as chosen before the service hears of it";
    ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));
    sync.answerRole(QStringLiteral("founder"));
    sync.answerSource(QStringLiteral("friend"));
    EXPECT_EQ(sent(), 1) << "one request at a time";
    ASSERT_TRUE(waitUntil([&] { return sent() == 2 && !sync.inFlight(); }));
    const auto requests = server.requests("PATCH", kPath);
    EXPECT_EQ(QJsonDocument::fromJson(requests.at(0).body).object(), (QJsonObject{{"role", "sales"}}));
    EXPECT_EQ(QJsonDocument::fromJson(requests.at(1).body).object(),
              (QJsonObject{{"role", "founder"}, {"source", "friend"}}));
    EXPECT_EQ(sync.unsent, OnboardingBody{});
    // One signal for each role answer; neither delivery nor the source answer adds another.
    EXPECT_EQ(roles.count(), 2);
}

class OnboardingBadAnswers : public OnboardingSyncTest, public ::testing::WithParamInterface<int> {};

// A reply that cannot be read leaves it open whether the service took the answer, so the answer
// stays unsent and the same body goes again after the first wait of 5 seconds.
TEST_P(OnboardingBadAnswers, AreRetriedWithTheSameBody)
{
    // 0: a success without "onboarded"; 1: the connection cut mid-answer.
    Reply bad = GetParam() == 0 ? Reply::json(QJsonObject{{"ok", true}}) : onboarded();
    if (GetParam() == 1)
        bad.cutAfterBytes = 3;
    server.once("PATCH", kPath, bad);
    server.on("PATCH", kPath, onboarded());
    sync.answerSource(QStringLiteral("work"));
    ASSERT_TRUE(waitUntil([&] { return sync.retryPending() && !sync.inFlight(); }));
    EXPECT_EQ(sync.unsent.source, QStringLiteral("work"));
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return sent() == 2 && !sync.inFlight(); }));
    EXPECT_EQ(lastBody(), (QJsonObject{{"source", "work"}}));
    EXPECT_EQ(sync.retries(), 0);
    EXPECT_FALSE(sync.unsent.source);
}

INSTANTIATE_TEST_SUITE_P(Answers, OnboardingBadAnswers, ::testing::Values(0, 1), [](const auto &info) {
    return info.param == 0 ? std::string("undecodable") : std::string("cut");
});

TEST(OnboardingStandin, KeepsTheAnswersOnTheAccountAndRefusesTheRest)
{
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    Standin::installAuth(server, {QJsonObject{{"id", "usr_new"}, {"email", "a@example.com"}, {"onboarded", false}}})
        ->admit(QStringLiteral("standin_t"));
    Platform::QtHttpTransport transport;
    // Makes a client with or without the admitted token, so one server can be asked both as a
    // signed-in user and as a stranger.
    const auto client = [&](bool token) {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         [token]() -> QCoro::Task<std::optional<QString>> {
                             co_return token ? std::optional<QString>(QStringLiteral("standin_t")) : std::nullopt;
                         });
    };
    // Turns the outcome into a plain status number. A refused sign-in is recognised by the error's
    // kind, the other errors by the status they carry.
    const auto status = [&](const OnboardingBody &body, bool token = true) {
        try {
            Testing::runTask(client(token).send(Endpoints::updateOnboarding(body)));
            return 200;
        } catch (const APIError &e) {
            return e.kind() == APIError::Kind::Unauthorized ? 401 : e.status();
        }
    };
    // The body's fields are role, source and completed, in that order. Each accepted call changes
    // only what it names, so the role from the first call is still there after the second.
    EXPECT_EQ(status({QStringLiteral("sales"), std::nullopt, std::nullopt}), 200);
    EXPECT_EQ(status({std::nullopt, QStringLiteral("friend"), true}), 200);
    EXPECT_EQ(status({QStringLiteral("astronaut"), std::nullopt, std::nullopt}), 400);
    // Ids are matched by case here as well: "search" is the id the flow uses, and "Search" is
    // refused.
    EXPECT_EQ(status({std::nullopt, QStringLiteral("Search"), std::nullopt}), 400);
    EXPECT_EQ(status({QStringLiteral("founder"), std::nullopt, std::nullopt}, false), 401);
    const User me = Testing::runTask(client(true).send(Endpoints::currentUser()));
    // The account became onboarded through the completed flag of the second call. The role is
    // still "sales", since "astronaut" is not an accepted id and "founder" came without a token.
    EXPECT_EQ(me.onboarded, true);
    EXPECT_EQ(me.onboardingRole, QStringLiteral("sales")) << "refused values are not kept";
    EXPECT_EQ(me.onboardingSource, QStringLiteral("friend"));
}
