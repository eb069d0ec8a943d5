#include "StoreFixture.h"

#include "Platform/Sim/SimClipboard.h"

using namespace Velto;
using namespace Velto::Testing;
using Velto::Standin::Reply;
using namespace std::chrono_literals;

using IntegrationsConnect = StoreFixture;

TEST_F(IntegrationsConnect, AnswersWithoutABrowserStepConnectAtOnce)
{
    EXPECT_TRUE(runTask(store->connect("calcom", {}, QString("cal_live_1"))));
    EXPECT_EQ(store->notice(), QString("Connected Cal.com"));
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(store->loaded());
    ASSERT_EQ(store->connections().size(), 1);
    EXPECT_EQ(store->connections().at(0).provider, "calcom");
    EXPECT_FALSE(store->connecting());
    const auto body = QJsonDocument::fromJson(server.requests("POST", "/v1/integrations/calcom/connect").at(0).body);
    EXPECT_EQ(body.object(), (QJsonObject{{"apiKey", "cal_live_1"}}));
}

struct RefusedCase {
    const char *name;
    const char *provider;
    std::optional<QString> apiKey;
    Reply scripted; ///< status 0: the stand-in's own answer
    const char *sentence;
};

class IntegrationsConnectRefused : public StoreFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(IntegrationsConnectRefused, ShowsWhyAndReturnsFalse)
{
    if (GetParam().scripted.status != 0)
        service->failNext("connect", GetParam().scripted);
    store->clearMessages();
    EXPECT_FALSE(runTask(store->connect(GetParam().provider, {}, GetParam().apiKey)));
    EXPECT_EQ(store->lastError(), QString(GetParam().sentence));
    EXPECT_FALSE(store->connecting());
    EXPECT_TRUE(store->awaiting().isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, IntegrationsConnectRefused,
    ::testing::Values(
        RefusedCase{"notConfigured", "calendly", std::nullopt, Reply{0}, "This integration isn't available right now."},
        RefusedCase{"badKey", "calcom", QString("nope"), Reply{0}, "That API key was not accepted."},
        RefusedCase{"comingSoon", "notion", std::nullopt, Reply{0}, "This integration is coming soon."},
        RefusedCase{"oneWordCode", "google", std::nullopt, Reply::json(QJsonObject{{"detail", "boom"}}, 500),
                    "Couldn't finish connecting. Try again."},
        RefusedCase{"unreadable", "google", std::nullopt, Reply::json(QJsonObject{{"authorizeUrl", 4}}),
                    "Couldn't finish connecting. Try again."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IntegrationsConnect, OnlyAWebPageOpensInTheBrowser)
{
    struct Case {
        const char *url;
        bool opens;
    };
    for (const Case &c :
         {Case{"https://accounts.example.com/consent?x=1", true}, Case{"http://127.0.0.1:9/consent", true},
          Case{"http://localhost/consent", true}, Case{"http://[::1]:8/c", true},
          Case{"http://example.com/consent", false}, Case{"file:///etc/passwd", false},
          Case{"velto://auth?code=1", false}, Case{"javascript:alert(1)", false}, Case{"https:///nohost", false},
          Case{"not a url at all %%", false}}) {
        opener.opened.clear();
        store->clearMessages();
        service->failNext("connect", Reply::json(QJsonObject{{"authorizeUrl", c.url}}));
        EXPECT_TRUE(runTask(store->connect("google"))) << c.url;
        EXPECT_EQ(opener.opened.size(), c.opens ? 1 : 0) << c.url;
        EXPECT_EQ(store->awaiting().contains("google"), c.opens) << c.url;
        // An address that does not open counts as absent: connected at once.
        EXPECT_EQ(store->notice(), c.opens ? QString("Finish connecting Google Calendar in your browser.")
                                           : QString("Connected Google Calendar"))
            << c.url;
        store->reset();
    }
}

TEST_F(IntegrationsConnect, OneAtATimeAndFeaturesGoInTheQuery)
{
    service->slowNext("connect", 300);
    auto first = store->connect("google", {"gmail", "drive"});
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/v1/integrations/google/connect") == 1; }));
    EXPECT_EQ(store->connecting(), QString("google"));
    EXPECT_FALSE(runTask(store->connect("atlassian")));
    runTask(store->addToSlack());
    EXPECT_EQ(api().size(), 1);
    EXPECT_FALSE(store->lastError());
    EXPECT_TRUE(runTask(std::move(first)));

    runTask(store->connect("google", {"gmail"}));
    runTask(store->connect("google"));
    const auto sent = server.requests("POST", "/v1/integrations/google/connect");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).query.toString(QUrl::FullyEncoded), "features=gmail,drive");
    EXPECT_EQ(sent.at(1).query.toString(QUrl::FullyEncoded), "features=gmail");
    EXPECT_TRUE(sent.at(2).query.isEmpty());
    EXPECT_EQ(sent.at(2).body, "{}");
}

using IntegrationsActions = StoreFixture;

TEST_F(IntegrationsActions, EachActionHoldsItsBusyKeyAndReportsItsOutcome)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    const Connection google = *store->google();

    service->slowNext("refreshTools", 200);
    auto tools = store->refreshTools(google);
    EXPECT_TRUE(store->busy().contains("refresh/conn_google"));
    runTask(std::move(tools));
    EXPECT_TRUE(store->busy().isEmpty());
    EXPECT_EQ(store->notice(), QString("Capabilities refreshed"));
    EXPECT_EQ(store->google()->tools->size(), 4);

    service->slowNext("update", 200);
    auto calendar = store->setCalendar(google, "team");
    EXPECT_TRUE(store->busy().contains("conn_google"));
    runTask(std::move(calendar));
    EXPECT_TRUE(store->busy().isEmpty());
    EXPECT_EQ(store->google()->config->value("calendarId").text, QString("team"));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("PATCH", "/v1/integrations/conn_google").at(0).body).object(),
              (QJsonObject{{"config", QJsonObject{{"calendarId", "team"}}}}));

    const ConnectorIdentity workspace = store->slack().at(0);
    service->slowNext("unlink", 200);
    auto unlink = store->unlink(workspace);
    EXPECT_TRUE(store->busy().contains("ident_engines"));
    runTask(std::move(unlink));
    EXPECT_TRUE(store->slack().isEmpty());
    EXPECT_EQ(store->notice(), QString("Unlinked"));

    server.clearRequests();
    const Connection jira = *store->connection("conn_jira");
    auto gone = store->disconnect(jira);
    EXPECT_TRUE(store->busy().contains("conn_jira"));
    EXPECT_TRUE(runTask(std::move(gone)));
    EXPECT_FALSE(store->connection("conn_jira"));
    EXPECT_EQ(store->notice(), QString("Disconnected Jira"));
    EXPECT_EQ(api().size(), 1); // no refresh follows
    EXPECT_TRUE(store->busy().isEmpty());
}

struct FailureCase {
    const char *name;
    const char *route;
    int status;
    const char *detail;
    const char *sentence;
};

class IntegrationsActionFailures : public StoreFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(IntegrationsActionFailures, ShowTheFallbackAndRestoreState)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    const Connection google = *store->google();
    const auto before = store->connections();
    store->clearMessages();
    service->failNext(GetParam().route,
                      Reply::json(GetParam().detail ? QJsonObject{{"detail", GetParam().detail}} : QJsonObject{},
                                  GetParam().status));
    const QString route = GetParam().route;
    if (route == "refreshTools")
        runTask(store->refreshTools(google));
    else if (route == "disconnect")
        EXPECT_FALSE(runTask(store->disconnect(google)));
    else if (route == "update")
        runTask(store->setCalendar(google, "team"));
    else if (route == "feature")
        runTask(store->setGoogleFeature(google, "drive", false));
    else if (route == "unlink")
        runTask(store->unlink(store->slack().at(0)));
    else if (route == "autoJoin") {
        runTask(store->setAutoJoin(false));
        EXPECT_TRUE(store->autoJoin()); // put back
    } else if (route == "install")
        runTask(store->addToSlack());
    EXPECT_EQ(store->lastError(), QString(GetParam().sentence));
    EXPECT_FALSE(store->notice());
    EXPECT_TRUE(store->busy().isEmpty());
    EXPECT_FALSE(store->connecting());
    EXPECT_EQ(store->connections(), before);
    EXPECT_FALSE(store->slackAwaited());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, IntegrationsActionFailures,
    ::testing::Values(FailureCase{"refreshTools", "refreshTools", 500, nullptr, "Couldn't refresh. Try again."},
                      FailureCase{"disconnect", "disconnect", 500, "conflict", "Couldn't disconnect. Try again."},
                      FailureCase{"disconnectSentence", "disconnect", 409, "That connection is in use.",
                                  "That connection is in use."},
                      FailureCase{"calendar", "update", 500, nullptr, "Couldn't change the calendar. Try again."},
                      FailureCase{"feature", "feature", 500, nullptr, "Couldn't change that. Try again."},
                      FailureCase{"unlink", "unlink", 500, nullptr, "Could not unlink. Try again."},
                      FailureCase{"autoJoin", "autoJoin", 500, nullptr, "Couldn't update auto-join"},
                      FailureCase{"slackUnavailable", "install", 503, "Slack is off",
                                  "Slack is not available on this workspace yet."},
                      FailureCase{"slackOther", "install", 500, "nope", "Could not start connecting Slack. Try again."},
                      FailureCase{"slackSentence", "install", 500, "Slack said no.", "Slack said no."},
                      FailureCase{"slackUnauthorized", "install", 401, nullptr,
                                  "Your session has ended. Sign in again."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IntegrationsActions, AutoJoinSwitchesAtOnceAndTheServiceKeepsIt)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    ASSERT_TRUE(store->autoJoin());
    auto off = store->setAutoJoin(false);
    EXPECT_FALSE(store->autoJoin());
    runTask(std::move(off));
    EXPECT_FALSE(store->autoJoin());
    EXPECT_FALSE(service->autoJoin(kOwner));
    EXPECT_FALSE(store->notice());
}

TEST_F(IntegrationsActions, SlackWithoutAnAddressToOpen)
{
    service->failNext("install", Reply::json(QJsonObject{{"authorizeUrl", "file:///tmp/x"}}));
    runTask(store->addToSlack());
    EXPECT_EQ(store->lastError(), QString("Could not start connecting Slack. Try again."));
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_FALSE(store->slackAwaited());
}

TEST_F(IntegrationsActions, GoogleFeaturesAskTheBrowserOnlyForWhatIsNotGranted)
{
    service->seedDemo(kOwner);
    QJsonObject g = service->connections(kOwner).at(0).toObject();
    g.insert("features", QJsonObject{{"gmail", QJsonObject{{"granted", true}, {"enabled", true}}}});
    service->putConnection(kOwner, g);
    runTask(store->refresh());
    const Connection google = *store->google();

    // Drive was never granted: the browser, no PUT.
    runTask(store->setGoogleFeature(google, "drive", true));
    EXPECT_EQ(count("PUT", "/v1/integrations/conn_google/features/drive"), 0);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(server.requests("POST", "/v1/integrations/google/connect").at(0).query.toString(), "features=drive");

    // Turning off always sends the PUT, then refreshes.
    service->slowNext("feature", 200);
    auto off = store->setGoogleFeature(google, "gmail", false);
    EXPECT_TRUE(store->isBusy(google, "gmail"));
    runTask(store->setGoogleFeature(google, "gmail", false)); // a second one does nothing
    runTask(std::move(off));
    EXPECT_EQ(count("PUT", "/v1/integrations/conn_google/features/gmail"), 1);
    EXPECT_EQ(store->google()->features->value("gmail").enabled, false);
    EXPECT_FALSE(store->isBusy(google, "gmail"));

    // Granted in the list, but the service asks for consent again.
    service->failNext("feature", Reply::json(QJsonObject{{"needsConsent", true}}));
    runTask(store->setGoogleFeature(*store->google(), "gmail", true));
    EXPECT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(server.requests("POST", "/v1/integrations/google/connect").at(1).query.toString(), "features=gmail");
    EXPECT_TRUE(store->busy().isEmpty());
}

TEST_F(IntegrationsActions, OptionsAreKeptForAMinuteAndAFailedRefetchIsNone)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    const Connection google = *store->google();
    const QString path = "/v1/integrations/conn_google/resources/calendars";

    const auto first = runTask(store->options(google, "calendars"));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 3);
    EXPECT_EQ(first->at(1).label, "Team meetings");
    EXPECT_EQ(first->at(1).subtitle, QString("Shared with the team"));
    clock.advance(30s);
    EXPECT_EQ(runTask(store->options(google, "calendars")), first);
    EXPECT_EQ(count("GET", path), 1);

    clock.advance(31s);
    EXPECT_TRUE(runTask(store->options(google, "calendars")));
    EXPECT_EQ(count("GET", path), 2);

    clock.advance(61s);
    service->failNext("resources", Reply::json(QJsonObject{}, 500));
    EXPECT_FALSE(runTask(store->options(google, "calendars")));
    EXPECT_FALSE(store->lastError());
    // The older entry is still there, but no longer fresh.
    EXPECT_TRUE(runTask(store->options(google, "calendars")));
    EXPECT_EQ(count("GET", path), 4);
}

TEST_F(IntegrationsActions, IdsGoIntoPathsAsOneEncodedSegment)
{
    service->putConnection(kOwner, connectionJson("a/../b?c#d", "google"));
    runTask(store->refresh());
    const Connection odd = store->connections().at(0);
    runTask(store->options(odd, "cal/endars"));
    EXPECT_TRUE(runTask(store->disconnect(odd)));
    const auto sent = api();
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent.at(sent.size() - 2).rawPath, "/v1/integrations/a%2F..%2Fb%3Fc%23d/resources/cal%2Fendars");
    EXPECT_EQ(sent.last().rawPath, "/v1/integrations/a%2F..%2Fb%3Fc%23d");
    EXPECT_TRUE(service->connections(kOwner).isEmpty());
}

TEST_F(IntegrationsConnect, WithoutABrowserTheAddressWaitsToBeOpenedByHand)
{
    Platform::Sim::SimClipboard clipboard;
    store->setClipboard(&clipboard);
    service->seedDemo(kOwner);
    runTask(store->refresh());
    opener.succeeds = false;

    // Reconnecting the expired Jira: no browser, so no "in your browser"
    // notice but the address and why it shows; the wait for Jira stands.
    EXPECT_TRUE(runTask(store->connect("atlassian")));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_FALSE(store->notice());
    EXPECT_FALSE(store->connecting());
    EXPECT_TRUE(store->awaiting().contains("atlassian"));
    ASSERT_TRUE(store->unopened());
    EXPECT_EQ(store->unopened()->address, opener.opened.at(0));
    EXPECT_EQ(store->unopenedLine(),
              "Velto couldn't open your browser. Open this address in a browser to finish connecting Jira.");
    EXPECT_TRUE(store->copyUnopened());
    EXPECT_EQ(clipboard.text, opener.opened.at(0).toString(QUrl::FullyEncoded));

    // Opened by hand and allowed: confirmed, and the address goes.
    decide(opener.opened.at(0), true);
    runTask(store->cameForward());
    EXPECT_EQ(store->notice(), QString("Connected Jira"));
    EXPECT_FALSE(store->unopened());
    EXPECT_EQ(store->unopenedLine(), QString());

    // Slack the same way. The notice line timing out leaves the address;
    // dismissing its own box forgets it.
    runTask(store->addToSlack());
    ASSERT_TRUE(store->unopened());
    EXPECT_EQ(store->unopenedLine(),
              "Velto couldn't open your browser. Open this address in a browser to finish adding Velto to Slack.");
    store->clearMessages();
    EXPECT_TRUE(store->unopened());
    store->clearUnopened();
    EXPECT_FALSE(store->unopened());
    EXPECT_FALSE(store->copyUnopened());

    // With a browser again, the usual notice and no address.
    opener.succeeds = true;
    EXPECT_TRUE(runTask(store->connect("microsoft")));
    EXPECT_EQ(store->notice(), QString("Finish connecting Microsoft Teams & Outlook in your browser."));
    EXPECT_FALSE(store->unopened());
}
