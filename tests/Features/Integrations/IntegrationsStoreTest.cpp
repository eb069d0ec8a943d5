#include "StoreFixture.h"

using namespace Velto;
using namespace Velto::Testing;
using Velto::Standin::Reply;

using IntegrationsRefresh = StoreFixture;

TEST_F(IntegrationsRefresh, LoadsAllFourThenOnlyThreeOnceACatalogueIsHeld)
{
    // Seeding comes before the refresh because the store only sees what the service holds when it
    // asks. The seed goes under the owner that the fixture's bearer token stands for.
    service->seedDemo(kOwner);
    runTask(store->refresh());
    EXPECT_EQ(api().size(), 4);
    EXPECT_TRUE(store->loaded());
    EXPECT_FALSE(store->loading());
    EXPECT_EQ(store->catalog().size(), Standin::IntegrationsService::demoCatalog().size());
    ASSERT_EQ(store->connections().size(), 3);
    EXPECT_EQ(store->connections().at(0).id, "conn_google");
    EXPECT_TRUE(store->autoJoin());
    // The revoked workspace is not linked.
    ASSERT_EQ(store->slack().size(), 1);
    EXPECT_EQ(store->slack().at(0).id, "ident_engines");
    ASSERT_TRUE(store->google());
    // The expired connection still counts among the three held above; only the lookup for a
    // working Jira link leaves it out.
    EXPECT_FALSE(store->jira()); // expired

    // Without this the count below would be 7, the first four requests plus the three of the
    // second refresh.
    server.clearRequests();
    runTask(store->refresh());
    EXPECT_EQ(api().size(), 3);
    EXPECT_EQ(count("GET", "/v1/integrations/catalog"), 0);
}

TEST_F(IntegrationsRefresh, ASecondRefreshWhileOneRunsSendsNothing)
{
    // Holding back the list reply keeps the first refresh running long enough for the second call
    // to overlap it.
    service->slowNext("list", 300);
    auto first = store->refresh();
    // All four requests arrive while the list reply is held, so no load waits for the list to
    // finish before it is sent.
    ASSERT_TRUE(waitUntil([&] { return api().size() == 4; }));
    EXPECT_TRUE(store->loading());
    runTask(store->refresh()); // returns at once
    EXPECT_EQ(api().size(), 4);
    // The task is moved in because a QCoro task cannot be copied. Running it to its end here also
    // keeps it from outliving the checks.
    runTask(std::move(first));
    EXPECT_FALSE(store->loading());
    EXPECT_TRUE(store->loaded());
}

TEST_F(IntegrationsRefresh, ShowsALoadFailureOnlyBeforeTheFirstSuccess)
{
    // The detail text in the body is what the user gets to read, so it must come through
    // unchanged.
    service->failNext("list", Reply::json(QJsonObject{{"detail", "The integrations service is resting."}}, 500));
    // Two loads fail at once, and the list's message is the one shown. This one has an empty body
    // and leaves autoJoin at false.
    service->failNext("settings", Reply::json(QJsonObject{}, 500));
    runTask(store->refresh());
    EXPECT_FALSE(store->loaded());
    EXPECT_EQ(store->error(), QString("The integrations service is resting."));
    EXPECT_FALSE(store->autoJoin());
    EXPECT_FALSE(store->catalog().isEmpty()); // the other loads still applied

    // The failures above were used up by one request each, so this refresh succeeds, marks the
    // store loaded and clears the old error.
    service->putConnection(kOwner, connectionJson("c1", "google"));
    runTask(store->refresh());
    EXPECT_TRUE(store->loaded());
    EXPECT_FALSE(store->error());

    // Now that a load has succeeded, a failure stays silent and the old data stays. The service
    // holds c1 and c2, but the store still has the one connection it read before.
    service->failNext("list", Reply::json(QJsonObject{{"detail", "no_reason"}}, 500));
    service->putConnection(kOwner, connectionJson("c2", "atlassian"));
    runTask(store->refresh());
    EXPECT_FALSE(store->error());
    ASSERT_EQ(store->connections().size(), 1);

    // A list that does not read fails like any other load.
    store->reset();
    // The item has an id but no provider or status, so it cannot be read as a connection. The body
    // carries no detail either, so the store's own sentence is shown. The reset before it matters,
    // since a loaded store would hide the error.
    service->failNext("list", Reply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "x"}}}}}));
    runTask(store->refresh());
    EXPECT_EQ(store->error(), QString("Could not load your integrations."));
}

TEST_F(IntegrationsRefresh, AvailableLeavesOutConnectedAndHiddenProvidersAndSortsByCategoryThenName)
{
    auto entry = [](const char *provider, const char *name, const char *category) {
        return QJsonObject{
            {"provider", provider}, {"name", name}, {"category", category}, {"blurb", "b"}, {"authKind", "oauth"}};
    };
    service->setCatalog(
        {entry("z", "Zed", "Other"), entry("b", "Bravo", "Scheduling"), entry("a", "alpha", "Scheduling"),
         entry("p", "Pro", "Project tracking"), entry("m", "Meet", "Meetings"), entry("adv", "Adv", "Advanced"),
         entry("microsoft", "Teams", "Meetings"), entry("x", "Expired", "Meetings"), entry("aa", "Apple", "Other")});
    // An expired connection is enough to take its provider out of the available list.
    service->putConnection(kOwner, connectionJson("c1", "x", "expired"));
    runTask(store->refresh());
    QStringList order;
    for (const CatalogEntry &e : store->available())
        order << e.provider;
    // Categories follow a fixed order, not the alphabet: Meetings, Scheduling, Project tracking,
    // Advanced, Other. Names sort without regard to case, so "alpha" comes before "Bravo". Missing
    // are x, which has a connection, and microsoft, which is hidden.
    EXPECT_EQ(order, (QStringList{"m", "a", "b", "p", "adv", "aa", "z"}));
}

TEST_F(IntegrationsRefresh, ResetForgetsTheAccountAndWorkUnderWayLandsNowhere)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    // A copy, so that the catalogue after the reset can be compared with the one before it.
    const auto catalog = store->catalog();
    runTask(store->connect("atlassian"));
    ASSERT_TRUE(store->awaiting().contains("atlassian"));

    // Each of the three operations gets a slow reply, so all of them are still under way when
    // reset is called.
    service->slowNext("list", 300);
    service->slowNext("refreshTools", 300);
    service->slowNext("install", 300);
    auto refresh = store->refresh();
    auto tools = store->refreshTools(*store->google());
    auto slack = store->addToSlack();
    // Seeing the install request arrive proves the Slack call is waiting on the server and not
    // still to be sent.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/v1/connectors/slack/install") == 1; }));
    EXPECT_TRUE(store->loading());
    EXPECT_EQ(store->connecting(), QString("slack"));
    EXPECT_FALSE(store->busy().isEmpty());

    store->reset();
    EXPECT_FALSE(store->loaded());
    EXPECT_TRUE(store->connections().isEmpty());
    EXPECT_TRUE(store->slack().isEmpty());
    EXPECT_FALSE(store->autoJoin());
    EXPECT_TRUE(store->awaiting().isEmpty());
    EXPECT_FALSE(store->loading());
    EXPECT_FALSE(store->connecting());
    EXPECT_TRUE(store->busy().isEmpty());
    // The catalogue survives the reset, which is why the refresh at the end sends three requests
    // and not four.
    EXPECT_EQ(store->catalog(), catalog);

    // Taken after the reset and before the late replies, so that any notice they write shows up as
    // a difference.
    const auto notice = store->notice();
    // The old tasks must run to their end before the checks; otherwise the late replies would not
    // have had their chance to change the store.
    runTask(std::move(refresh));
    runTask(std::move(tools));
    runTask(std::move(slack));
    EXPECT_FALSE(store->loaded());
    EXPECT_TRUE(store->connections().isEmpty());
    EXPECT_FALSE(store->slackAwaited());
    EXPECT_EQ(store->notice(), notice);
    EXPECT_EQ(opener.opened.size(), 1); // only the Jira page from before

    // The next account starts idle: a refresh runs at once.
    server.clearRequests();
    runTask(store->refresh());
    EXPECT_TRUE(store->loaded());
    EXPECT_EQ(api().size(), 3);
}

using IntegrationsCameForward = StoreFixture;

TEST_F(IntegrationsCameForward, SendsNothingWhenNothingAwaits)
{
    runTask(store->refresh());
    server.clearRequests();
    runTask(store->cameForward());
    EXPECT_TRUE(api().isEmpty());
}

TEST_F(IntegrationsCameForward, ConfirmsOnlyProvidersNewlyActiveAndKeepsTheOthersAwaited)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    ASSERT_TRUE(runTask(store->connect("atlassian")));
    EXPECT_EQ(store->notice(), QString("Finish connecting Jira in your browser."));
    // A custom server is connected by its address without a browser trip: no page is opened for it
    // and it is not awaited later.
    ASSERT_TRUE(runTask(store->connect("custom", {}, std::nullopt, QString("https://mcp.example.com"))));
    store->clearMessages();

    // Google re-consent for Gmail while Google is already active.
    const Connection google = *store->google();
    // Puts the Google connection back under its own id with no features, so that Gmail still needs
    // consent while the connection stays active.
    service->putConnection(kOwner, [&] {
        QJsonObject c = service->connections(kOwner).at(0).toObject();
        c.insert("features", QJsonObject{});
        return c;
    }());
    // The store must read the changed connection first, as the next line passes on its current
    // copy.
    runTask(store->refresh());
    runTask(store->setGoogleFeature(*store->google(), "gmail", true));
    // Page 0 is Jira's and page 1 is Gmail's; the decisions below rely on this order.
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_TRUE(store->awaiting().contains("google"));
    store->clearMessages();

    // Back after cancelling Jira and allowing Gmail: Jira stays awaited;
    // Google, active before the trip, leaves without a notice.
    EXPECT_EQ(decide(opener.opened.at(0), false), "velto://integrations?error=access_denied");
    EXPECT_EQ(decide(opener.opened.at(1), true), "velto://integrations");
    runTask(store->cameForward());
    EXPECT_FALSE(store->notice());
    EXPECT_EQ(store->awaiting(), QSet<QString>{"atlassian"});
    EXPECT_EQ(store->google()->features->value("gmail").granted, true);
    EXPECT_EQ(google.id, store->google()->id);

    // Jira again, allowed this time: confirmed once.
    ASSERT_TRUE(runTask(store->connect("atlassian")));
    store->clearMessages();
    decide(opener.opened.at(2), true);
    runTask(store->cameForward());
    EXPECT_EQ(store->notice(), QString("Connected Jira"));
    EXPECT_TRUE(store->awaiting().isEmpty());
    store->clearMessages();
    runTask(store->cameForward());
    EXPECT_FALSE(store->notice());
}

// The seed gives one linked workspace. Coming back with the count still at one keeps Slack
// awaited, and only a second workspace confirms it.
TEST_F(IntegrationsCameForward, ConfirmsSlackByTheCountOfWorkspaces)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    runTask(store->addToSlack());
    EXPECT_EQ(store->notice(), QString("Finish adding Velto to Slack in your browser."));
    ASSERT_TRUE(store->slackAwaited());
    EXPECT_FALSE(store->connecting());

    runTask(store->cameForward());
    EXPECT_TRUE(store->slackAwaited());
    EXPECT_EQ(store->notice(), QString("Finish adding Velto to Slack in your browser."));

    decide(opener.opened.at(0), true);
    runTask(store->cameForward());
    EXPECT_FALSE(store->slackAwaited());
    EXPECT_EQ(store->notice(), QString("Connected Slack"));
    EXPECT_EQ(store->slack().size(), 2);
}
