/*
 * Checks how WorkspaceStore::load reads the answer to the current-workspace request, and what
 * reset does to a load in progress. There is no workspace service here: replies are scripted one
 * at a time with server.once and must be queued before the load that uses them. The parameterized
 * test first gives the store a workspace and then feeds it one more answer, so a case can tell "no
 * workspace" from "could not find out".
 */
#include "Features/Workspace/WorkspaceStore.h"

#include "Platform/Http/QtHttpTransport.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::runTask;

struct LoadCase {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char *name;
    int status;
    QJsonObject body;
    bool inWorkspace; ///< after a first load that found one
    // True in every case: a failed refresh does not undo an earlier successful load.
    bool loaded;
};

class WorkspaceLoad : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override { ASSERT_NE(server.start(), 0); }
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
};

TEST_P(WorkspaceLoad, NoWorkspaceOnlyWhenTheServiceSaysSo)
{
    WorkspaceStore store(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                   []() -> QCoro::Task<std::optional<QString>> { co_return "t"; }));
    server.once("GET", "/v1/workspaces/current",
                Reply::json(QJsonObject{{"orgId", "o1"}, {"name", "Acme"}, {"role", "admin"}}));
    runTask(store.load());
    ASSERT_EQ(store.role(), QStringLiteral("admin"));

    // Reset drops the workspace as well as the loaded flag, so it has to be loaded again before
    // the case's answer is tried.
    store.reset();
    EXPECT_FALSE(store.inWorkspace());
    EXPECT_FALSE(store.loaded());
    server.once("GET", "/v1/workspaces/current",
                Reply::json(QJsonObject{{"orgId", "o1"}, {"name", "Acme"}, {"role", "admin"}}));
    runTask(store.load());

    server.once("GET", "/v1/workspaces/current", Reply::json(GetParam().body, GetParam().status));
    runTask(store.load());
    EXPECT_EQ(store.inWorkspace(), GetParam().inWorkspace);
    EXPECT_EQ(store.loaded(), GetParam().loaded);
}

// A 403, or a 404 that carries a message, means the account has no workspace. A bare 404 does not
// say that, so it is treated like a 500 or a 200 with missing fields: the workspace already known
// is kept.
INSTANTIATE_TEST_SUITE_P(
    Answers, WorkspaceLoad,
    ::testing::Values(LoadCase{"forbidden", 403, QJsonObject{}, false, true},
                      LoadCase{"notFoundWithMessage", 404, QJsonObject{{"detail", "no workspace"}}, false, true},
                      LoadCase{"notDeployed", 404, QJsonObject{}, true, true},
                      LoadCase{"serverError", 500, QJsonObject{}, true, true},
                      LoadCase{"unreadable", 200, QJsonObject{{"orgId", "o1"}}, true, true},
                      LoadCase{"member", 200, QJsonObject{{"orgId", "o2"}, {"name", "B"}, {"role", "member"}}, true,
                               true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WorkspaceReset, CancelsALoadUnderWaySoItsAnswerWritesNothing)
{
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    Platform::QtHttpTransport transport;
    WorkspaceStore store(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                   []() -> QCoro::Task<std::optional<QString>> { co_return "t"; }));
    Reply held = Reply::json(QJsonObject{{"orgId", "o1"}, {"name", "Acme"}, {"role", "admin"}});
    // The reply is held for 300 ms so that reset comes between the request's arrival and its
    // answer.
    held.delayMs = 300;
    server.once("GET", "/v1/workspaces/current", held);
    auto load = store.load();
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return server.requests().size() == 1; }));

    store.reset();
    EXPECT_THROW(runTask(std::move(load)), Cancelled);
    // Shows that reset drops the connection itself instead of letting the answer arrive and
    // ignoring it.
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return server.abandonedConnections() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.inWorkspace());
    EXPECT_FALSE(store.loaded());

    // The next load is the next user's and works as before.
    server.once("GET", "/v1/workspaces/current",
                Reply::json(QJsonObject{{"orgId", "o2"}, {"name", "B"}, {"role", "member"}}));
    // Cancelling must not leave the store unusable: a load started after reset runs normally.
    runTask(store.load());
    EXPECT_EQ(store.role(), QStringLiteral("member"));
}
