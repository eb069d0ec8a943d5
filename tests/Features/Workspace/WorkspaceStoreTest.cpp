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
    const char *name;
    int status;
    QJsonObject body;
    bool inWorkspace; ///< after a first load that found one
    bool loaded;
};

class WorkspaceLoad : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        Backend::setBaseUrls(server.baseUrl(), server.baseUrl());
    }
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
};

TEST_P(WorkspaceLoad, NoWorkspaceOnlyWhenTheServiceSaysSo)
{
    WorkspaceStore store(APIClient(&transport, []() -> QCoro::Task<std::optional<QString>> { co_return "t"; }));
    server.once("GET", "/v1/workspaces/current",
                Reply::json(QJsonObject{{"orgId", "o1"}, {"name", "Acme"}, {"role", "admin"}}));
    runTask(store.load());
    ASSERT_EQ(store.role(), QStringLiteral("admin"));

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
