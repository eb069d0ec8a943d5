// The integrations page in the real main window over the stand-in's
// integrations service: what a user reaches from the sidebar and does
// there, with pictures of each state in the build folder (shell-shots/).

#include "Features/Shell/Navigation.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Integrations/Page/ConnectFormView.h"
#include "Features/Integrations/Page/IntegrationDetailView.h"
#include "Features/Integrations/Page/IntegrationsView.h"
#include "MainWindowFixture.h"
#include "Support/ModalKeys.h"
#include "Platform/Sim/SimApplicationHost.h"
#include "Platform/Sim/SimServices.h"
#include "Support/Animations.h"

#include "IntegrationsService.h"

#include <QtCore/QJsonArray>

using namespace Velto;
using Velto::Standin::Reply;
using Velto::Testing::runTask;

// Drives the integrations page through the main window and checks the view's route, the visible
// items and the requests that reached the fake service. SetUp installs that service, which tells
// users apart by their bearer token; a test then seeds connections or queues failures and delays
// before showPage signs in, because the first load begins there. After that the tests act by
// clicks, keys or direct calls on the view and wait for the store or the route to follow.
// Connections changed on the service afterwards stay unknown to the page until something makes the
// store refresh.
class IntegrationsWindow : public Testing::MainWindowFixture {
protected:
    void SetUp() override
    {
        // Has to come first: the server and the model used below are the base fixture's.
        MainWindowFixture::SetUp();
        // The bearer token is "token-" and the user id (ShellFixture::signIn).
        integrations =
            Standin::installIntegrations(server, [](const Standin::RecordedRequest &r) -> std::optional<QString> {
                const QByteArray auth = r.header("Authorization");
                if (!auth.startsWith("Bearer token-"))
                    return std::nullopt;
                // "Bearer token-" is 13 characters long, so "Bearer token-usr_new" leaves
                // "usr_new". A header with another beginning names no user.
                return QString::fromUtf8(auth.mid(13));
            });
        // Gives the model a host the test controls, so that a test can announce an activation
        // itself.
        model->setApplicationHost(&host);
    }

    /// Signed in as `user`, on the integrations page once its first load ended.
    void showPage(const QString &user, bool waitForLoad = true)
    {
        // Onboarding is marked done before the window opens, so that signing in leads to the app
        // and not to the first-run flow.
        setOnboardingDone(true);
        open();
        signIn(user);
        model->navigation()->setPage(Page::integrations);
        ASSERT_TRUE(Testing::waitUntil([&] { return view() != nullptr; }));
        // An ended load is not necessarily a successful one; the first-load error test relies on
        // that. Pass false to act while the load is still running.
        if (waitForLoad) {
            ASSERT_TRUE(Testing::waitUntil([&] { return !store()->loading(); }));
        }
    }

    // Waits for the animations to end before the fixture takes the picture, so the same state
    // gives the same image.
    void shoot(const QString &name)
    {
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        MainWindowFixture::shoot(name);
    }

    // Counts the requests the server recorded for exactly this method and path, which lets a test
    // show that something was sent once or not at all.
    int count(const QByteArray &method, const QString &path) const { return int(server.requests(method, path).size()); }
    IntegrationsStore *store() const { return model->integrations(); }
    IntegrationsView *view() const { return window->findChild<IntegrationsView *>(QStringLiteral("integrationsView")); }
    IntegrationDetailView *detail() const
    {
        return window->findChild<IntegrationDetailView *>(QStringLiteral("integrationDetailView"));
    }
    // Null while no form exists. The tests read that as the form being closed, so the result must
    // not be kept across a change of route.
    ConnectFormView *form() const { return window->findChild<ConnectFormView *>(QStringLiteral("connectFormView")); }

    void click(QQuickItem *item)
    {
        // findChild also returns hidden items, so visibility is checked here; a click at a hidden
        // item's place would land on whatever is shown there.
        ASSERT_TRUE(item && item->isVisible());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Presses Ctrl+[ as a user would, unlike view()->back(), which calls the view directly.
    void back() { QTest::keyClick(window.get(), Qt::Key_BracketLeft, Qt::ControlModifier); }
    void type(const QString &text)
    {
        // Keys go to the item with the focus, so focus the field first. The conversion limits the
        // text to Latin-1 characters.
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
    }

    Platform::Sim::SimApplicationHost host;
    std::shared_ptr<Standin::IntegrationsService> integrations;
};

TEST_F(IntegrationsWindow, AFreshAccountBrowsesTheCatalogue)
{
    showPage(QStringLiteral("usr_new"));
    EXPECT_EQ(count("GET", "/v1/integrations"), 1) << "showing the page refreshes once";
    EXPECT_TRUE(find("browseGrid")->isVisible());
    EXPECT_FALSE(find("connectedSection")->isVisible());
    EXPECT_FALSE(find("countPill")->isVisible());
    shoot(QStringLiteral("integrations-fresh"));

    // Every connected (the stand-in's whole catalogue): the dashed box.
    for (const QJsonValue &entry : Standin::IntegrationsService::demoCatalog())
        integrations->putConnection("usr_new", QJsonObject{{"id", "c_" + entry["provider"].toString()},
                                                           {"provider", entry["provider"].toString()},
                                                           {"status", "active"}});
    // The connections were added on the service only. Running the refresh to its end means the
    // page can be checked right away, with no wait.
    runTask(store()->refresh());
    EXPECT_TRUE(find("allConnected")->isVisible());
    shoot(QStringLiteral("integrations-all-connected"));
    // One request from showing the page and one from the refresh above; a third would mean that
    // something else refreshed too.
    EXPECT_EQ(count("GET", "/v1/integrations"), 2);
}

TEST_F(IntegrationsWindow, TheFirstLoadsErrorOffersTryAgain)
{
    // Both requests of the first load are made to fail, and both failures are queued before
    // showPage starts it.
    integrations->failNext("list", Reply::json(QJsonObject{{"detail", "The integrations service is resting."}}, 503));
    integrations->failNext("catalog", Reply::json(QJsonObject{{"detail", "down"}}, 503));
    showPage(QStringLiteral("usr_new"));
    EXPECT_TRUE(find("browseError")->isVisible());
    shoot(QStringLiteral("integrations-first-load-error"));
    click(find("tryAgain"));
    // Waits for loaded() and not for loading() to end, since loading() may still be false just
    // after the click. The queued failures are used up, so this attempt succeeds.
    ASSERT_TRUE(Testing::waitUntil([&] { return store()->loaded(); }));
    EXPECT_TRUE(find("browseGrid")->isVisible());
}

TEST_F(IntegrationsWindow, EveryStatusWithTheGoogleCardsAndTwoSlackWorkspaces)
{
    integrations->seedDemo("usr_demo");
    // A second Slack workspace beside the demo's own, which gives the two rows counted below. Its
    // long name shows in the picture how the row copes with little room.
    integrations->putIdentity("usr_demo", QJsonObject{{"id", "ident_second"},
                                                      {"connector", "slack"},
                                                      {"teamName", "Difference Engine Society of Very Long Names Ltd"},
                                                      {"label", "@ada"}});
    showPage(QStringLiteral("usr_demo"));
    EXPECT_TRUE(find("countPill")->isVisible());
    EXPECT_TRUE(find("googleSection")->isVisible());
    EXPECT_EQ(view()->slackRowsModel()->rowCount(), 2);
    shoot(QStringLiteral("integrations-every-status"));

    // An activation looks for connections finished in the browser.
    view()->reconnect(QStringLiteral("atlassian"));
    // Reconnecting only marks the provider as awaited, because the rest happens in the browser;
    // the page meanwhile stays on the list.
    ASSERT_TRUE(Testing::waitUntil([&] { return store()->awaiting().contains(QStringLiteral("atlassian")); }));
    EXPECT_EQ(view()->route(), QStringLiteral("list"));
    // Plays the part of the browser: the connection turns active on the service, and the app hears
    // nothing of it until the activation below.
    integrations->putConnection("usr_demo",
                                QJsonObject{{"id", "conn_jira"}, {"provider", "atlassian"}, {"status", "active"}});
    emit host.becameActive();
    ASSERT_TRUE(Testing::waitUntil(
        [&] { return find("integrationsNotice")->property("line").toString() == "Connected Jira"; }));
}

TEST_F(IntegrationsWindow, TheConnectFormChecksSendsAndGoesBack)
{
    showPage(QStringLiteral("usr_new"));
    // Opened only to be left again, which checks the shortcut from the form before anything is
    // typed.
    view()->connectEntry(QStringLiteral("calcom"));
    ASSERT_TRUE(Testing::waitUntil([&] { return form() != nullptr; }));
    back();
    ASSERT_TRUE(Testing::waitUntil([&] { return view()->route() == QStringLiteral("list"); })) << "Ctrl+[";

    view()->connectEntry(QStringLiteral("custom"));
    ASSERT_TRUE(Testing::waitUntil([&] { return form() != nullptr; }));
    find("connectField")->forceActiveFocus();
    type(QStringLiteral("tools.example.org/mcp"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    // Read straight after Return with no wait, so the address without its scheme is turned down by
    // the form itself.
    EXPECT_EQ(form()->error(), QStringLiteral("Enter a full URL starting with https://"));
    shoot(QStringLiteral("integrations-connect-form-error"));

    view()->back();
    ASSERT_TRUE(Testing::waitUntil([&] { return form() == nullptr; }));
    view()->connectEntry(QStringLiteral("calcom"));
    // The same provider was opened earlier in this test, so an empty value shows that nothing is
    // carried over into the new form.
    ASSERT_TRUE(Testing::waitUntil([&] { return form() != nullptr && form()->value().isEmpty(); }))
        << "a fresh, empty form";
    find("connectField")->forceActiveFocus();
    type(QStringLiteral("nope"));
    click(find("connectButton"));
    // This text passes the form and is refused by the service, so the error arrives later and
    // through the store.
    ASSERT_TRUE(Testing::waitUntil([&] { return store()->lastError().has_value(); }));
    EXPECT_EQ(find("integrationsNotice")->property("line").toString(),
              QStringLiteral("That API key was not accepted."));
    // A refused key keeps the form open, so the user can correct it in place.
    EXPECT_EQ(view()->route(), QStringLiteral("connect"));
    // The field and the form each hold the text, so both are emptied. With "nope" left in the
    // field, the next key would be typed on to it and refused as well.
    find("connectField")->setProperty("text", QString());
    form()->setValue(QString());
    find("connectField")->forceActiveFocus();
    type(QStringLiteral("cal_live_1"));
    click(find("connectButton"));
    ASSERT_TRUE(Testing::waitUntil([&] { return view()->route() == QStringLiteral("list"); }));
    EXPECT_TRUE(find("connectedSection")->isVisible());
}

TEST_F(IntegrationsWindow, TheConnectionPageInEachStateGoesBackOnCtrlBracket)
{
    integrations->seedDemo("usr_demo");
    // Holds back the list's answer, so that the detail page can be opened while its connection is
    // still unknown and "loading" can be seen.
    integrations->slowNext("list", 1500);
    showPage(QStringLiteral("usr_demo"), false);
    view()->openDetail(QStringLiteral("conn_google"));
    ASSERT_TRUE(Testing::waitUntil([&] { return detail() != nullptr; }));
    EXPECT_EQ(detail()->state(), QStringLiteral("loading"));
    back();
    ASSERT_TRUE(Testing::waitUntil([&] { return view()->route() == QStringLiteral("list"); }));
    // The delayed load has to finish first: until the list is known, a connection that doesn't
    // exist can't be told from one not loaded yet.
    ASSERT_TRUE(Testing::waitUntil([&] { return store()->loaded(); }));

    // An id that isn't among the loaded connections must give the "missing" state, and the way
    // back must work from there too.
    view()->openDetail(QStringLiteral("conn_gone"));
    ASSERT_TRUE(Testing::waitUntil([&] { return detail() && detail()->state() == QStringLiteral("missing"); }));
    back();
    ASSERT_TRUE(Testing::waitUntil([&] { return view()->route() == QStringLiteral("list"); }));

    view()->openDetail(QStringLiteral("conn_google"));
    ASSERT_TRUE(Testing::waitUntil([&] { return detail() && detail()->state() == QStringLiteral("shown"); }));
    detail()->toggleTechnical();
    ASSERT_TRUE(Testing::waitUntil([&] { return detail()->technicalOpen(); }));
    // Opening the technical part changes the content's height, so the scroll to the bottom is
    // worked out only after the animation has ended.
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    auto *scroller = find("detailScroller");
    scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
    shoot(QStringLiteral("integrations-google-detail"));

    detail()->askDisconnect();
    // A non-empty confirm() means that the question is open; nothing is deleted until its button
    // is pressed.
    ASSERT_TRUE(Testing::waitUntil([&] { return !detail()->confirm().isEmpty(); }));
    shoot(QStringLiteral("integrations-disconnect-question"));
    click(find("confirmButton"));
    ASSERT_TRUE(Testing::waitUntil([&] { return view()->route() == QStringLiteral("list"); }));
    // One confirmed question must send exactly one delete.
    EXPECT_EQ(count("DELETE", "/v1/integrations/conn_google"), 1);
    EXPECT_FALSE(find("googleSection")->isVisible());

    view()->openDetail(QStringLiteral("conn_jira"));
    // The demo's Jira connection needs reconnecting, and its page says so with a banner. detail()
    // is tested first because the page may not exist yet.
    ASSERT_TRUE(Testing::waitUntil([&] { return detail() && find("reconnectBanner")->isVisible(); }));
    shoot(QStringLiteral("integrations-expired-banner"));
    back();
    ASSERT_TRUE(Testing::waitUntil([&] { return view()->route() == QStringLiteral("list"); }));
}

TEST_F(IntegrationsWindow, TheDisconnectQuestionKeepsTheKeyboard)
{
    integrations->seedDemo("usr_demo");
    showPage(QStringLiteral("usr_demo"));
    view()->openDetail(QStringLiteral("conn_google"));
    ASSERT_TRUE(Testing::waitUntil([&] { return detail() && detail()->state() == QStringLiteral("shown"); }));
    // The helper gets five callables, in this order: ask the question, find its visible card, tell
    // whether it is open, tell that nothing was deleted, tell that the deletion happened. The last
    // two count delete requests, 0 after a cancel and 1 after a confirmation, so a key that
    // deletes by mistake shows up as a request. Each callable looks detail() up again, because a
    // confirmed deletion leaves the page.
    Testing::expectConfirmationKeys(
        window.get(), {[&] { detail()->askDisconnect(); },
                       [&]() -> QQuickItem * {
                           QQuickItem *d = find("disconnectConfirm");
                           return d && d->isVisible() && detail() && !detail()->confirm().isEmpty() ? d : nullptr;
                       },
                       [&] { return detail() && !detail()->confirm().isEmpty(); },
                       [&] { return count("DELETE", "/v1/integrations/conn_google") == 0 && detail() != nullptr; },
                       [&] { return count("DELETE", "/v1/integrations/conn_google") == 1; }});
}
