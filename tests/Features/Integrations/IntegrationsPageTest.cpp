// What the integrations page, its connect form and a connection's page show
// and do, decided in C++ over a store that talks to the stand-in.

#include "Features/Integrations/Page/ConnectFormView.h"
#include "Features/Integrations/Page/IntegrationDetailView.h"
#include "Features/Integrations/Page/IntegrationRules.h"
#include "Features/Integrations/Page/IntegrationsView.h"
#include "Platform/Sim/SimApplicationHost.h"
#include "Support/ModelRoles.h"
#include "StoreFixture.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using Velto::Standin::Reply;

namespace {

Connection record(const QJsonObject &json)
{
    return Connection::fromJson(json);
}

// The object is taken by value, so the caller's record stays as it was and can be the base of
// several variants. An existing key is replaced. Calls nest to change more than one key, as the
// conn_g2 record does with scopes and tools.
QJsonObject with(QJsonObject json, const QString &key, const QJsonValue &value)
{
    json.insert(key, value);
    return json;
}

// Returns the first row whose value, read as a string, matches. When none does, the result is an
// empty map whose values read as false or an empty string, so expecting true or a certain text
// also proves that the row is there.
QVariantMap byKey(const QVariantList &list, const QString &key, const QString &value)
{
    for (const QVariant &item : list)
        if (item.toMap().value(key).toString() == value)
            return item.toMap();
    return {};
}

/// A list of connections as its rows read them.
QVariantList connectionLines(const QAbstractItemModel &model)
{
    // The names listed here become the keys of each row's map. A test that reads another role has
    // to add it here first, or it will read an invalid value.
    return rowMaps(model, {"connectionId", "provider", "name", "line", "chip", "lit", "needsReconnect", "reconnecting",
                           "tooltip"});
}

QVariantList cardLines(IntegrationsView &view)
{
    return rowMaps(*view.cardsModel(),
                   {"provider", "name", "value", "category", "symbol", "points", "comingSoon", "pending"});
}

QVariantList featureLines(IntegrationsView &view)
{
    return rowMaps(*view.featuresModel(), {"feature", "label", "hint", "points", "switchedOn", "busy", "button"});
}

QVariantList slackLines(IntegrationsView &view)
{
    return rowMaps(*view.slackRowsModel(), {"identityId", "line", "busy"});
}

QVariantList featureSwitches(IntegrationDetailView &page)
{
    return rowMaps(*page.featureRowsModel(), {"feature", "label", "hint", "on", "switchEnabled", "last"});
}

// Whole maps from this list are compared in TechnicalDetailsListToolsAndShortScopes, so adding a
// role here changes what those comparisons must spell out.
QVariantList toolLines(IntegrationDetailView &page)
{
    return rowMaps(*page.toolsModel(), {"name", "write"});
}

// Takes the newest matching request, so a test that submits twice reads the second body. With no
// such request, or a body that isn't a JSON object, the result is an empty object, which differs
// from every body expected here.
QJsonObject lastBody(const Standin::StandinServer &server, const QByteArray &method, const QString &path)
{
    const auto requests = server.requests(method, path);
    return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
}

} // namespace

// Covers the two rules behind a row: rowLine for the second line, which also depends on the
// auto-join setting, and rowStatus for the chip, the lit state and the reconnect control, which
// takes the connection alone.
TEST(IntegrationRows, SecondLineChipAndControlFollowProviderAndStatus)
{
    struct Case {
        const char *provider;
        const char *status;
        std::optional<QString> account;
        bool autoJoin;
        const char *line;
        std::optional<QString> chip;
        bool lit;
        bool reconnect;
    };
    // An active Google or Microsoft connection with auto-join on reads "Auto-join on", even when
    // it has an account. With auto-join off, or for Atlassian, the account label is shown. An
    // expired Google connection falls back to its account although auto-join is on, and without an
    // account the line is "Not connected". Expired has no chip, revoked reads "Disconnected" and
    // failing reads "Error"; all three ask for a reconnect.
    const QList<Case> cases{
        {"google", "active", QString("ada@example.com"), true, "Auto-join on", QString("Connected"), true, false},
        {"microsoft", "active", std::nullopt, true, "Auto-join on", QString("Connected"), true, false},
        {"google", "active", QString("ada@example.com"), false, "ada@example.com", QString("Connected"), true, false},
        {"atlassian", "active", QString("engines.atlassian.net"), true, "engines.atlassian.net", QString("Connected"),
         true, false},
        {"calcom", "expired", std::nullopt, true, "Not connected", std::nullopt, false, true},
        {"Google", "revoked", std::nullopt, true, "Not connected", QString("Disconnected"), false, true},
        {"microsoft", "revoked", std::nullopt, true, "Not connected", QString("Disconnected"), false, true},
        {"google", "expired", QString("ada@example.com"), true, "ada@example.com", std::nullopt, false, true},
        {"custom", "failing", QString("mcp"), false, "mcp", QString("Error"), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.provider) + "/" + c.status);
        QJsonObject json = connectionJson("c1", c.provider, c.status);
        // The label is inserted only when the case has one, so nullopt stands for a record to
        // which no label was added, not for one with an empty label.
        if (c.account)
            json.insert("accountLabel", *c.account);
        const Connection connection = record(json);
        EXPECT_EQ(IntegrationRules::rowLine(connection, c.autoJoin), QString(c.line));
        const IntegrationRules::RowStatus status = IntegrationRules::rowStatus(connection);
        EXPECT_EQ(status.chip, c.chip);
        EXPECT_EQ(status.lit, c.lit);
        EXPECT_EQ(status.reconnect, c.reconnect);
    }
}

TEST(IntegrationRows, FeatureIsOnOnlyWhenEnabled)
{
    struct Case {
        QJsonValue features;
        bool on;
    };
    // Only the "enabled" flag decides. Gmail granted but not enabled is off, while enabled with
    // granted false is on. An enabled "drive" says nothing about "gmail", and a missing entry
    // counts as off.
    const QList<Case> cases{
        {QJsonValue(), false},
        {QJsonObject{}, false},
        {QJsonObject{{"gmail", QJsonObject{{"granted", true}}}}, false},
        {QJsonObject{{"gmail", QJsonObject{{"enabled", false}, {"granted", true}}}}, false},
        {QJsonObject{{"gmail", QJsonObject{{"enabled", true}, {"granted", false}}}}, true},
        {QJsonObject{{"drive", QJsonObject{{"enabled", true}}}}, false},
    };
    for (const Case &c : cases) {
        QJsonObject json = connectionJson("g", "google");
        // A default-constructed QJsonValue is null rather than undefined, so the isNull check is
        // what keeps the first case from inserting a "features" key.
        if (!c.features.isUndefined() && !c.features.isNull())
            json.insert("features", c.features);
        EXPECT_EQ(IntegrationRules::featureOn(record(json), "gmail"), c.on) << QJsonDocument(json).toJson().constData();
    }
}

// Both the catalogue text and the product name are rewritten for display, and the same cleaning is
// applied to the name, the value line and the points.
TEST(IntegrationBrowse, CardTextsAreCleanedAndPointsCutToThree)
{
    CatalogEntry entry;
    entry.provider = "acme";
    // Holds a long dash with spaces around it and one without. Both must turn into a comma and one
    // space, which gives "Velto, Acme, Sync" with no doubled spaces.
    entry.name = "Quorlan \u2014 Acme\u2014Sync";
    entry.category = "Project tracking";
    entry.blurb = "Blurb";
    entry.valueProp = QString("Quorlan sends notes \u2014 fast");
    // The briefing entry is dropped whatever its letter case, and this happens before the cut to
    // three. Cutting first would leave only "One" and "Two, more"; dropping first lets "Three"
    // move up, and "Four" and "Five" fall away.
    entry.features = QStringList{"One", "Daily BRIEFING", "Two \u2014 more", "Three", "Four", "Five"};
    entry.authKind = "oauth";
    IntegrationRules::BrowseCard card = IntegrationRules::browseCard(entry, true);
    EXPECT_EQ(card.name, QString("Velto, Acme, Sync"));
    EXPECT_EQ(card.value, QString("Velto sends notes, fast"));
    EXPECT_EQ(card.points, (QStringList{"One", "Two, more", "Three"}));
    EXPECT_EQ(card.symbol, QString("rectangle.split.3x1"));
    EXPECT_FALSE(card.comingSoon);
    EXPECT_TRUE(card.pending);

    // Without a value line the card falls back to the blurb. Its only point mentions a briefing,
    // so the list of points ends up empty.
    entry.valueProp.reset();
    entry.features = QStringList{"Weekly briefing"};
    entry.availability = QString("coming_soon");
    card = IntegrationRules::browseCard(entry, false);
    EXPECT_EQ(card.value, QString("Blurb"));
    EXPECT_TRUE(card.points.isEmpty());
    EXPECT_TRUE(card.comingSoon);
    // The availability is compared exactly: a capital C is enough for the entry to count as
    // available.
    entry.availability = QString("Coming_soon");
    EXPECT_FALSE(IntegrationRules::browseCard(entry, false).comingSoon);
}

TEST(IntegrationDetailRules, ScopesCalendarAndDates)
{
    // Only the exact lower-case Google prefix is cut off. A scope without it, or with it in
    // capitals, is shown unchanged.
    EXPECT_EQ(IntegrationRules::scopeText("https://www.googleapis.com/auth/gmail.modify"), QString("gmail.modify"));
    EXPECT_EQ(IntegrationRules::scopeText("openid"), QString("openid"));
    EXPECT_EQ(IntegrationRules::scopeText("HTTPS://WWW.GOOGLEAPIS.COM/AUTH/drive"),
              QString("HTTPS://WWW.GOOGLEAPIS.COM/AUTH/drive"));

    const QJsonObject google = connectionJson("g", "google");
    EXPECT_EQ(IntegrationRules::configuredCalendar(record(google)), QString("primary"));
    // A calendar id that is not a string, here the number 7, is treated like a missing one and
    // gives "primary".
    EXPECT_EQ(IntegrationRules::configuredCalendar(record(with(google, "config", QJsonObject{{"calendarId", 7}}))),
              QString("primary"));
    EXPECT_EQ(IntegrationRules::configuredCalendar(
                  record(with(google, "config", QJsonObject{{"calendarId", "team@group"}}))),
              QString("team@group"));

    // Locale and time zone are fixed so that "5 Mar, 14:07" comes out the same whatever the
    // settings of the machine running the test.
    DateLabels::Context context;
    context.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    context.zone = QTimeZone::utc();
    const QString created = "2026-03-05T14:07:00Z", expires = "2026-04-01T08:30:00Z";
    struct Case {
        QJsonValue createdAt;
        QJsonValue expiresAt;
        const char *line;
    };
    // Each date adds its own part and neither depends on the other. Text that can't be read as a
    // date is left out just like an absent one, so "not a date" with a valid expiry still gives
    // "Connected" followed by the expiry.
    const QList<Case> cases{
        {QJsonValue(), QJsonValue(), "Connected"},
        {created, QJsonValue(), "Connected 5 Mar, 14:07"},
        {QJsonValue(), expires, "Connected \u00b7 token expires 1 Apr, 08:30"},
        {created, expires, "Connected 5 Mar, 14:07 \u00b7 token expires 1 Apr, 08:30"},
        {"not a date", expires, "Connected \u00b7 token expires 1 Apr, 08:30"},
    };
    for (const Case &c : cases) {
        QJsonObject json = google;
        // The empty cases hold JSON null, which is not undefined, so the key is inserted with a
        // null value. The expected lines therefore also settle that null means no date.
        if (!c.createdAt.isUndefined())
            json.insert("createdAt", c.createdAt);
        if (!c.expiresAt.isUndefined())
            json.insert("expiresAt", c.expiresAt);
        EXPECT_EQ(IntegrationRules::datesLine(record(json), context), QString::fromUtf8(c.line));
    }
}

using IntegrationsPage = StoreFixture;

// Walks one view through loading, error, grid and allConnected by changing only what the service
// answers. The view is never told to update: each refresh of the store is enough for browse() to
// change.
TEST_F(IntegrationsPage, TheBrowseBlockTakesTheFirstCaseThatHolds)
{
    IntegrationsView view;
    view.setStore(store.get());
    EXPECT_EQ(view.browse(), QString("loading"));

    // Both requests fail with different messages so that the text shown can be traced to its
    // source: the error comes from the list of connections, not from the catalogue.
    service->failNext("list", Reply::json(QJsonObject{{"detail", "The integrations service is down."}}, 503));
    service->failNext("catalog", Reply::json(QJsonObject{{"detail", "nope"}}, 500));
    runTask(store->refresh());
    EXPECT_EQ(view.browse(), QString("error"));
    EXPECT_EQ(view.errorText(), QString("The integrations service is down."));

    // The catalogue came, the connections did not: the whole catalogue
    // is offered, the error is not shown.
    service->failNext("list", Reply::json(QJsonObject{{"detail", "down"}}, 500));
    runTask(store->refresh());
    // The store counts as loaded only once the connections have arrived. Until then no count is
    // shown and the connected section stays hidden, even though the cards can already be offered.
    EXPECT_FALSE(store->loaded());
    EXPECT_EQ(view.browse(), QString("grid"));
    EXPECT_EQ(cardLines(view).size(), store->available().size());
    EXPECT_EQ(view.countLabel(), QString());
    EXPECT_FALSE(view.connectedShown());

    // Everything connected: the dashed box.
    for (const QJsonValue &entry : Standin::IntegrationsService::demoCatalog())
        service->putConnection(kOwner,
                               connectionJson("c_" + entry["provider"].toString(), entry["provider"].toString()));
    // Every catalogue entry now has a connection of the same provider, which leaves no card to
    // offer. The expected count is taken from the demo catalogue, so adding an entry there needs
    // no change here.
    runTask(store->refresh());
    EXPECT_EQ(view.browse(), QString("allConnected"));
    EXPECT_EQ(view.countLabel(), QString("%1 connected").arg(Standin::IntegrationsService::demoCatalog().size()));
}

TEST_F(IntegrationsPage, AFreshAccountSeesTheCatalogueAndNothingElse)
{
    IntegrationsView view;
    view.setStore(store.get());
    runTask(store->refresh());
    EXPECT_EQ(view.browse(), QString("grid"));
    EXPECT_FALSE(view.connectedShown());
    EXPECT_FALSE(view.googleShown());
    EXPECT_EQ(view.countLabel(), QString());
    EXPECT_EQ(view.slackButton(), QString("Add to Slack"));
    EXPECT_TRUE(slackLines(view).isEmpty());
    const QVariantMap notion = byKey(cardLines(view), "provider", "notion");
    EXPECT_TRUE(notion.value("comingSoon").toBool());

    // With no catalogue either: "No integrations yet", no section title.
    service->setCatalog({});
    // A second store starts with nothing loaded, so the empty catalogue set above is the only one
    // it has seen. Its token is a fixed string handed over by a coroutine, as the client asks for
    // it asynchronously.
    IntegrationsStore bare(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                     []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }),
                           &opener, &clock);
    view.setStore(&bare);
    runTask(bare.refresh());
    EXPECT_EQ(view.browse(), QString("empty"));
}

// The demo data holds an active Google, an expired Jira and a revoked Teams connection, so one
// refresh fills both sections, the Google cards and the Slack rows.
TEST_F(IntegrationsPage, TheSeededAccountShowsEveryStatusTheGoogleCardsAndSlack)
{
    service->seedDemo(kOwner);
    IntegrationsView view;
    view.setStore(store.get());
    runTask(store->refresh());
    // Only the active connection counts and stands under "Connected"; the
    // expired and the disconnected ones wait under "Needs reconnecting".
    EXPECT_EQ(view.countLabel(), QString("1 connected"));
    EXPECT_TRUE(view.connectedShown());
    EXPECT_TRUE(view.attentionShown());
    EXPECT_TRUE(view.googleShown());
    const QVariantList rows = connectionLines(*view.rowsModel());
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap google = byKey(rows, "connectionId", "conn_google");
    EXPECT_EQ(google.value("line"), QString("Auto-join on"));
    EXPECT_EQ(google.value("tooltip"), QString("Manage Google Calendar"));
    EXPECT_FALSE(google.value("needsReconnect").toBool());
    const QVariantList attention = connectionLines(*view.attentionRowsModel());
    ASSERT_EQ(attention.size(), 2);
    const QVariantMap jira = byKey(attention, "connectionId", "conn_jira");
    EXPECT_TRUE(jira.value("chip").toString().isEmpty()) << "no chip";
    EXPECT_TRUE(jira.value("needsReconnect").toBool());
    const QVariantMap teams = byKey(attention, "provider", "microsoft");
    EXPECT_EQ(teams.value("chip"), QString("Disconnected"));
    // Auto-join is on for this account, as the Google row shows, but a revoked Teams connection
    // must not claim it.
    EXPECT_NE(teams.value("line"), QString("Auto-join on"));

    const QVariantList features = featureLines(view);
    ASSERT_EQ(features.size(), 2);
    EXPECT_EQ(features.at(0).toMap().value("button"), QString("Turn off"));
    EXPECT_TRUE(features.at(0).toMap().value("switchedOn").toBool());

    EXPECT_EQ(slackLines(view).size(), 1) << "the revoked workspace is left out";
    EXPECT_EQ(slackLines(view).at(0).toMap().value("line"), QString("Linked as @usr_test to Analytical Engines"));
    EXPECT_EQ(view.slackButton(), QString("Add to another workspace"));
    // This identity carries neither a user nor a workspace name, so both halves of the line use
    // their fallback words: "you" and "a Slack workspace".
    service->putIdentity(kOwner, QJsonObject{{"id", "ident_bare"}, {"connector", "slack"}});
    runTask(store->refresh());
    EXPECT_EQ(slackLines(view).at(1).toMap().value("line"), QString("Linked as you to a Slack workspace"));

    // Turning Gmail off reaches the service and the card follows.
    view.switchFeature("gmail");
    // The card is marked busy before switchFeature returns, so this is read without waiting. The
    // new switch state comes only with the service's answer.
    EXPECT_TRUE(byKey(featureLines(view), "feature", "gmail").value("busy").toBool());
    ASSERT_TRUE(waitUntil([&] { return !byKey(featureLines(view), "feature", "gmail").value("switchedOn").toBool(); }));
    EXPECT_EQ(lastBody(server, "PUT", "/v1/integrations/conn_google/features/gmail"),
              (QJsonObject{{"enabled", false}}));
    // A feature that is off offers "Connect", although the Google connection itself is still
    // there.
    EXPECT_EQ(byKey(featureLines(view), "feature", "gmail").value("button"), QString("Connect"));

    // Unlinking both workspaces brings "Add to Slack" back.
    view.unlink("ident_engines");
    view.unlink("ident_bare");
    ASSERT_TRUE(waitUntil([&] { return slackLines(view).isEmpty(); }));
    EXPECT_EQ(view.slackButton(), QString("Add to Slack"));
}

TEST_F(IntegrationsPage, ConnectingStaysOnTheListForTheBrowserAndOpensTheFormOtherwise)
{
    IntegrationsView view;
    view.setStore(store.get());
    runTask(store->refresh());
    // The spy is attached after the refresh, so it sees only route changes caused by the actions
    // below. Its zero count shows that a browser connection never leaves the list, not even for a
    // moment.
    QSignalSpy routes(&view, &IntegrationsView::routeChanged);

    view.connectEntry("atlassian");
    EXPECT_TRUE(byKey(cardLines(view), "provider", "atlassian").value("pending").toBool());
    // The Slack button is disabled while any connection is being made, but shows itself as loading
    // only when Slack is the one. Here Atlassian is connecting, so both must read false.
    EXPECT_TRUE(view.slackEnabled() == false && !view.slackLoading()) << "another provider connecting";
    ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
    EXPECT_EQ(view.route(), QString("list"));
    EXPECT_EQ(routes.size(), 0);

    // A custom server needs a typed address, so it goes to the form instead of the browser, with
    // the provider as the route key.
    view.connectEntry("custom");
    EXPECT_EQ(view.route(), QString("connect"));
    EXPECT_EQ(view.routeKey(), QString("custom"));
    view.back();
    EXPECT_EQ(view.route(), QString("list"));
    // No such connection exists in this account. The view just records the route and the key;
    // finding out that the id is unknown is left to the detail page, whose state is then
    // "missing".
    view.openDetail("conn_x");
    EXPECT_EQ(view.route(), QString("detail"));
    EXPECT_EQ(view.routeKey(), QString("conn_x"));
}

TEST_F(IntegrationsPage, ShowingRefreshesOnceAndEachActivationLooksForFinishedConnections)
{
    Platform::Sim::SimApplicationHost host;
    IntegrationsView view;
    view.setStore(store.get());
    view.setHost(&host);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return store->loaded(); }));
    // Setting the store and host and then showing the view must together cost a single request for
    // the list.
    EXPECT_EQ(count("GET", "/v1/integrations"), 1);

    ASSERT_TRUE(runTask(store->connect("google")));
    ASSERT_EQ(opener.opened.size(), 1);
    // The consent is settled at the service, outside the view. The return of the application to
    // the foreground is what prompts the look for finished connections, and the notice then names
    // the one that was completed.
    decide(opener.opened.at(0), true);
    emit host.becameActive();
    ASSERT_TRUE(waitUntil([&] { return view.noticeLine() == QVariant(QString("Connected Google Calendar")); }));
    EXPECT_FALSE(view.noticeIsError());

    // An error shows before the notice; dismissing clears both.
    service->failNext("unlink", Reply::json(QJsonObject{{"detail", "Slack said no to that."}}, 500));
    // The identity has to be in the store before unlinking, hence the refresh. The failure was
    // queued for "unlink" only, so this refresh does not use it up.
    service->putIdentity(kOwner, QJsonObject{{"id", "ident_x"}, {"connector", "slack"}});
    runTask(store->refresh());
    view.unlink("ident_x");
    ASSERT_TRUE(waitUntil([&] { return view.noticeIsError(); }));
    EXPECT_EQ(view.noticeLine(), QVariant(QString("Slack said no to that.")));
    // The earlier "Connected" notice is still held behind the error, so dismissing must clear
    // both; clearing the error alone would bring the old notice back.
    EXPECT_TRUE(store->notice().has_value());
    view.dismissNotice();
    EXPECT_FALSE(view.noticeLine().isValid());
    EXPECT_FALSE(store->notice() || store->lastError());
}

using ConnectForm = StoreFixture;

TEST_F(ConnectForm, ChecksWhatIsTypedBeforeSendingIt)
{
    struct Case {
        const char *provider;
        const char *typed;
        const char *error; ///< empty: sent
    };
    const QList<Case> cases{
        {"calcom", " \t ", "Enter your api key."},
        {"custom", "", "Enter your mcp server url."},
        {"custom", "example.com/mcp", "Enter a full URL starting with https://"},
        {"custom", "HTTPS://example.com/mcp", "Enter a full URL starting with https://"},
        {"custom", "ftp://example.com", "Enter a full URL starting with https://"},
        {"custom", "https://x", ""},
        {"custom", "http://intranet.local/mcp", ""},
    };
    runTask(store->refresh());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " <" + c.typed + ">");
        // A new form for each case keeps an error or value from carrying over to the next, while
        // the store and the server's request log are shared.
        ConnectFormView form;
        form.setStore(store.get());
        form.setProvider(c.provider);
        form.setValue(c.typed);
        const QString path = QString("/v1/integrations/%1/connect").arg(c.provider);
        // Two custom cases are sent to the same path, so the log is compared with its length just
        // before the submit and not with a fixed number.
        const qsizetype before = server.requests("POST", path).size();
        form.submit();
        EXPECT_EQ(form.error(), QString(c.error));
        if (QString(c.error).isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !store->connecting(); }));
            EXPECT_EQ(server.requests("POST", path).size(), before + 1);
        } else {
            // A submit that passes the checks marks the store as connecting before it returns, so
            // reading the flag at once is enough to tell that a refused value started nothing.
            EXPECT_FALSE(store->connecting()) << "nothing sent";
        }
    }
}

TEST_F(ConnectForm, SendsTheTrimmedValueAndGoesBackOnlyOnSuccess)
{
    runTask(store->refresh());
    ConnectFormView form;
    form.setStore(store.get());
    form.setProvider("calcom");
    EXPECT_EQ(form.title(), QString("Connect Cal.com"));
    EXPECT_EQ(form.label(), QString("API key"));
    EXPECT_TRUE(form.secret());
    EXPECT_EQ(form.description(), QString("Notes for every booking"));
    EXPECT_EQ(form.helpLabel(), QString("Where do I find my API key?"));
    // Help goes through the same opener as the consent pages, which is why the address can be read
    // from its list.
    form.openHelp();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.at(0).host(), QString("cal.com"));
    QSignalSpy connected(&form, &ConnectFormView::connected);

    // A key the service refuses: the form stays, the store says why.
    form.setValue("  wrong-key\t");
    EXPECT_TRUE(form.connectEnabled());
    form.submit();
    EXPECT_FALSE(form.connectEnabled()) << "while connecting";
    EXPECT_TRUE(form.loading());
    ASSERT_TRUE(waitUntil([&] { return !store->connecting(); }));
    EXPECT_EQ(connected.size(), 0);
    EXPECT_EQ(store->lastError(), QString("That API key was not accepted."));
    EXPECT_EQ(form.value(), QString("  wrong-key\t"));
    EXPECT_EQ(lastBody(server, "POST", "/v1/integrations/calcom/connect"), (QJsonObject{{"apiKey", "wrong-key"}}));

    form.setValue(" cal_live_7 ");
    form.submit();
    // The connected signal is what tells the page to go back. It did not fire for the refused key,
    // so a count of one belongs to this second attempt.
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 1; }));
    EXPECT_EQ(lastBody(server, "POST", "/v1/integrations/calcom/connect"), (QJsonObject{{"apiKey", "cal_live_7"}}));

    ConnectFormView server_form;
    server_form.setStore(store.get());
    server_form.setProvider("custom");
    EXPECT_EQ(server_form.label(), QString("MCP server URL"));
    EXPECT_FALSE(server_form.secret());
    EXPECT_TRUE(server_form.placeholder().startsWith("https://") && server_form.placeholder().endsWith("/mcp"));
    // The same trimming holds for an address, but a custom provider sends it under "serverUrl"
    // where Cal.com uses "apiKey".
    server_form.setValue("\thttps://tools.example.org/mcp ");
    server_form.submit();
    ASSERT_TRUE(waitUntil([&] { return !store->connecting(); }));
    EXPECT_EQ(lastBody(server, "POST", "/v1/integrations/custom/connect"),
              (QJsonObject{{"serverUrl", "https://tools.example.org/mcp"}}));

    // An edit clears the message; leaving forgets the key.
    form.setValue("");
    form.submit();
    EXPECT_EQ(form.error(), QString("Enter your api key."));
    form.setValue("c");
    EXPECT_EQ(form.error(), QString());
    form.leave();
    EXPECT_EQ(form.value(), QString());
}

TEST_F(ConnectForm, ABlankCatalogueOrAnEntryWithoutTextShowsNoDescription)
{
    ConnectFormView form;
    form.setStore(store.get());
    form.setProvider("custom");
    EXPECT_EQ(form.description(), QString()) << "catalogue not loaded";
    // The entry has a blurb but no value line, so the description is built from the blurb with the
    // same cleaning as on the cards: dashes become commas and the product name is replaced.
    QJsonArray catalog{QJsonObject{{"provider", "custom"},
                                   {"name", "Custom"},
                                   {"category", "Advanced"},
                                   {"blurb", "Quorlan \u2014 your\u2014tools"},
                                   {"authKind", "mcp"}}};
    service->setCatalog(catalog);
    // The form was given its provider before the catalogue arrived. The refresh alone must fill in
    // the description, without setting the provider again.
    runTask(store->refresh());
    EXPECT_EQ(form.description(), QString("Velto, your, tools"));
}

using IntegrationDetail = StoreFixture;

// An unknown id means "loading" until the store has loaded and "missing" only afterwards. The page
// keeps its id throughout, so it turns to "shown" as soon as a later refresh brings the
// connection.
TEST_F(IntegrationDetail, ThreeStatesFollowTheStore)
{
    IntegrationDetailView page;
    page.setStore(store.get());
    page.setConnectionId("conn_google");
    EXPECT_EQ(page.state(), QString("loading"));
    runTask(store->refresh());
    EXPECT_EQ(page.state(), QString("missing"));
    service->seedDemo(kOwner);
    runTask(store->refresh());
    EXPECT_EQ(page.state(), QString("shown"));
}

TEST_F(IntegrationDetail, SectionsBannerAndChipByProviderAndStatus)
{
    service->seedDemo(kOwner);
    // An expired Google connection with an explicitly empty feature map, the counterpart to the
    // seeded one: it shows which sections follow the provider and which need data or an active
    // status.
    service->putConnection(kOwner, with(connectionJson("conn_gf", "google", "expired"), "features", QJsonObject{}));
    service->putConnection(kOwner, connectionJson("conn_cal", "calcom"));
    runTask(store->refresh());
    struct Case {
        const char *id;
        bool banner;
        bool lit;
        const char *chip;
        bool meetings;
        bool ask;
        bool technical;
        bool capabilities;
    };
    // Meeting settings follow the provider: shown for Google and Microsoft in any status, while
    // the ask section is for Google alone. The banner appears exactly where the status is not lit.
    // An expired connection reads "Reconnect" here, though its row in the list has no chip.
    // Technical details need tools or scopes, which only conn_google has among these.
    const QList<Case> cases{
        {"conn_google", false, true, "Connected", true, true, true, true},
        {"conn_teams", true, false, "Disconnected", true, false, false, true},
        {"conn_jira", true, false, "Reconnect", false, false, false, true},
        {"conn_gf", true, false, "Reconnect", true, true, false, true},
        {"conn_cal", false, true, "Connected", false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        IntegrationDetailView page;
        page.setStore(store.get());
        page.setConnectionId(c.id);
        EXPECT_EQ(page.banner(), c.banner);
        EXPECT_EQ(page.statusLit(), c.lit);
        EXPECT_EQ(page.statusLabel(), QString(c.chip));
        EXPECT_EQ(page.meetingsShown(), c.meetings);
        EXPECT_EQ(page.askShown(), c.ask);
        EXPECT_EQ(page.hasTechnical(), c.technical);
        EXPECT_EQ(!page.capabilities().isEmpty(), c.capabilities);
    }
    IntegrationDetailView page;
    page.setStore(store.get());
    page.setConnectionId("conn_gf");
    const QVariantList rows = featureSwitches(page);
    // Both feature rows are present even though the map is empty, since the rows come from the
    // provider and the map only sets the switches.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows.at(0).toMap().value("on").toBool()) << "an empty map: every switch off";
    EXPECT_FALSE(rows.at(0).toMap().value("last").toBool());
    EXPECT_TRUE(rows.at(1).toMap().value("last").toBool());
    EXPECT_EQ(page.account(), QString());
}

TEST_F(IntegrationDetail, TechnicalDetailsListToolsAndShortScopes)
{
    service->seedDemo(kOwner);
    // Has scopes but an empty tool list, to show that scopes alone are enough for the technical
    // section to exist.
    service->putConnection(kOwner, with(with(connectionJson("conn_g2", "google"), "scopes",
                                             QJsonArray{"https://www.googleapis.com/auth/gmail.modify", "openid"}),
                                        "tools", QJsonArray{}));
    runTask(store->refresh());
    IntegrationDetailView page;
    page.setStore(store.get());
    page.setConnectionId("conn_google");
    EXPECT_FALSE(page.technicalOpen());
    page.toggleTechnical();
    EXPECT_TRUE(page.technicalOpen());
    const QVariantList tools = toolLines(page);
    ASSERT_EQ(tools.size(), 3);
    EXPECT_EQ(tools.at(1).toMap(), (QVariantMap{{"name", "create_event"}, {"write", true}}));
    EXPECT_EQ(tools.at(2).toMap(), (QVariantMap{{"name", "search_mail"}, {"write", false}})) << "no flag: no chip";
    // The same page object is pointed at another connection, so the tools of the first must vanish
    // and the scopes be read anew.
    page.setConnectionId("conn_g2");
    EXPECT_TRUE(toolLines(page).isEmpty());
    EXPECT_EQ(page.scopes(), (QStringList{"gmail.modify", "openid"}));
    EXPECT_TRUE(page.hasTechnical());
}

TEST_F(IntegrationDetail, TheCalendarPickerOffersLoadedCalendarsByLabelElseTheId)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    struct Case {
        const char *name;
        std::optional<Reply> answer;
        QJsonValue configured;
        QStringList choices;
        const char *calendar;
    };
    const QJsonObject two{{"items", QJsonArray{QJsonObject{{"id", "primary"}, {"label", "Ada's calendar"}},
                                               QJsonObject{{"id", "team@group"}, {"label", "Team"}}}}};
    // Loaded calendars appear by label. An empty answer and a failed one both leave the single
    // "Primary calendar" choice, but the stored setting is kept apart from the choices: after the
    // failure calendar() is still "other@group", so a failed load does not change what is
    // configured.
    const QList<Case> cases{
        {"loaded", Reply::json(two), "team@group", {"Ada's calendar", "Team"}, "team@group"},
        {"empty", Reply::json(QJsonObject{{"items", QJsonArray{}}}), QJsonValue(), {"Primary calendar"}, "primary"},
        {"failed", Reply::json(QJsonObject{{"detail", "x"}}, 500), "other@group", {"Primary calendar"}, "other@group"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject google = service->connections(kOwner).at(0).toObject();
        if (c.configured.isUndefined())
            google.remove("config");
        else
            google["config"] = QJsonObject{{"calendarId", c.configured}};
        // Each case gets its own id, which makes it a separate connection built from the seeded
        // Google one.
        google["id"] = QString("conn_") + c.name;
        service->putConnection(kOwner, google);
        runTask(store->refresh());
        if (c.answer)
            service->failNext("resources", *c.answer);
        const qsizetype asked = server.requests().size();
        IntegrationDetailView page;
        page.setStore(store.get());
        page.setConnectionId(google["id"].toString());
        page.show();
        // Waits for a request before looking at the choices. In the empty and failed cases the
        // expected choice is only a fallback, so seeing it does not prove that the service was
        // asked.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() > asked; }));
        ASSERT_TRUE(waitUntil([&] {
            QStringList labels;
            for (const QVariant &choice : page.calendarChoices())
                labels << choice.toMap().value("label").toString();
            return labels == c.choices;
        }));
        EXPECT_EQ(page.calendar(), QString(c.calendar));
    }

    // A provider without meeting settings loads nothing.
    const qsizetype before = server.requests().size();
    IntegrationDetailView jira;
    jira.setStore(store.get());
    jira.setConnectionId("conn_jira");
    jira.show();
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(IntegrationDetail, ActionsReachTheServiceAndThePageFollows)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    IntegrationDetailView page;
    page.setStore(store.get());
    page.setConnectionId("conn_google");

    page.refresh();
    EXPECT_TRUE(page.refreshing());
    ASSERT_TRUE(waitUntil([&] { return !page.refreshing(); }));
    EXPECT_EQ(count("POST", "/v1/integrations/conn_google/refresh-tools"), 1);

    page.pickCalendar("team@group");
    // The picker is locked from the pick until the service has answered, which keeps a second
    // choice from overlapping the first.
    EXPECT_FALSE(page.calendarEnabled());
    ASSERT_TRUE(waitUntil([&] { return page.calendar() == "team@group"; }));
    EXPECT_TRUE(page.calendarEnabled());
    EXPECT_EQ(lastBody(server, "PATCH", "/v1/integrations/conn_google"),
              (QJsonObject{{"config", QJsonObject{{"calendarId", "team@group"}}}}));

    page.setAutoJoin(false);
    // Auto-join changes on the page at once, before the service has stored it, so the two are
    // checked separately: the page right away and the service after a wait.
    EXPECT_FALSE(page.autoJoin());
    ASSERT_TRUE(waitUntil([&] { return !service->autoJoin(kOwner); }));

    page.switchFeature("drive", false);
    // Only the lock is immediate here. The switch's new position is awaited, as the page takes it
    // from the store.
    EXPECT_FALSE(byKey(featureSwitches(page), "feature", "drive").value("switchEnabled").toBool());
    ASSERT_TRUE(waitUntil([&] { return !byKey(featureSwitches(page), "feature", "drive").value("on").toBool(); }));

    // Reconnecting an expired connection opens its consent page.
    IntegrationDetailView jira;
    jira.setStore(store.get());
    jira.setConnectionId("conn_jira");
    jira.reconnect();
    EXPECT_TRUE(jira.reconnecting());
    // Nothing earlier in this test opens an address, so a non-empty list can only come from this
    // reconnect.
    ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
}

TEST_F(IntegrationDetail, DisconnectAsksFirstAndGoesBackOnSuccess)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    IntegrationDetailView page;
    page.setStore(store.get());
    page.setConnectionId("conn_teams");
    QSignalSpy gone(&page, &IntegrationDetailView::disconnected);

    // Asking only fills confirm() with the question and an id; the zero DELETE count below shows
    // that closing it sends nothing.
    page.askDisconnect();
    QVariantMap question = page.confirm();
    EXPECT_EQ(question.value("title").toString(), QString("Disconnect Microsoft Teams & Outlook?"));
    EXPECT_EQ(question.value("line").toString(),
              QString("Velto will lose access to Microsoft Teams & Outlook. Any automations (like "
                      "auto-join) will stop. You can reconnect any time."));
    EXPECT_EQ(question.value("confirm"), QString("Disconnect"));
    page.closeConfirm();
    EXPECT_TRUE(page.confirm().isEmpty());
    EXPECT_EQ(count("DELETE", "/v1/integrations/conn_teams"), 0);

    // A failure keeps the page.
    service->failNext("disconnect", Reply::json(QJsonObject{{"detail", "x"}}, 500));
    page.askDisconnect();
    // The id must be read before the question is closed, because confirm() is empty afterwards.
    // Confirming still works by id once the question has gone, so the dialog may close first.
    int id = page.confirm().value("id").toInt();
    page.closeConfirm();
    page.confirmDisconnect(id);
    ASSERT_TRUE(waitUntil([&] { return store->lastError().has_value(); }));
    // No signal and an unchanged state together keep the user on the page, with the reason left in
    // the store's last error.
    EXPECT_EQ(gone.size(), 0);
    EXPECT_EQ(page.state(), QString("shown"));

    page.askDisconnect();
    id = page.confirm().value("id").toInt();
    page.closeConfirm();
    page.confirmDisconnect(id);
    // A second confirmation with the same id, like a double click, must do nothing. One request
    // failed earlier and one succeeds here, so the count is 2; acting on both calls would make it
    // 3.
    page.confirmDisconnect(id);
    ASSERT_TRUE(waitUntil([&] { return gone.size() == 1; }));
    EXPECT_EQ(count("DELETE", "/v1/integrations/conn_teams"), 2) << "the failed one and this one, once";
    // The page still holds the id, but the store no longer has the connection, so the state
    // becomes "missing" without the page being told.
    EXPECT_EQ(page.state(), QString("missing"));
}
