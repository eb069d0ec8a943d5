// The e-mail dialog, the send-to panel and the Jira dialog drawn offscreen
// in each of their states (send-shots/ in the notes tests' build folder).

#include "SendingFixture.h"

#include "Features/Notes/Send/EmailSummary.h"
#include "Features/Notes/Send/SendToJiraDialogState.h"
#include "Features/Notes/Send/SendToPanelState.h"
#include "Features/Notes/ViewHost.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

const QByteArray kImports = "import QtQuick\nimport Velto.NoteSending\n";
const QSize kSize(900, 760);

// Draws a real QML component over a real state object. Tests swap the state behind a loaded
// component instead of loading it again, and a picture is taken at each stage.
class SendViewsRender : public SendingTest {
protected:
    // Runs after each test here, so a binding that warns in any state drawn fails the test even
    // when its checks passed.
    void TearDown() override { EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString(); }
    // The QML text declares a typed `given` property and binds the component's state to it.
    // Setting `given` on the root later therefore puts another state behind the same view.
    bool load(const char *qml, QObject *given)
    {
        return host.load(qml, kSize, {{"given", QVariant::fromValue(given)}});
    }
    void shoot(const char *name) { ASSERT_FALSE(host.shoot(QString::fromLatin1(name) + ".png").isNull()) << name; }
    // False for an item that does not exist as well as for a hidden one, so a name expected to be
    // invisible should also be expected visible somewhere, or a typo goes unnoticed.
    bool visible(const char *name) { return host.one(name) && host.one(name)->isVisible(); }

    ViewHost host{kImports, QStringLiteral("send-shots")};
};

} // namespace

TEST_F(SendViewsRender, EmailDialog)
{
    // Delays the participants instead of failing them: the three chips still arrive below, and
    // meanwhile the loading state can be checked and drawn.
    sending->fail(Route::participants, {0, std::nullopt, 400});
    auto model = EmailSummaryModel::create(kNote, api());
    EmailSummaryDialogState dialog(model, {});
    ASSERT_TRUE(load("EmailSummaryDialog { property EmailSummaryDialogState given: null; mail: given }", &dialog));
    dialog.appear();
    EXPECT_TRUE(visible("findingPeople"));
    EXPECT_FALSE(host.one("sendSummary")->isEnabled());
    shoot("email-loading");

    ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    EXPECT_FALSE(visible("findingPeople"));
    EXPECT_EQ(host.all("addressChip").size(), 3);
    dialog.setDraft("zed@example.org");
    dialog.add();
    // The button counts chosen recipients, not chips: three people were found, yet with the added
    // address the count is 2.
    EXPECT_EQ(host.one("sendSummary")->property("text").toString(), "Send to 2");
    EXPECT_TRUE(visible("addedChip"));
    shoot("email-chips");

    dialog.setDraft("not an address");
    dialog.add();
    EXPECT_TRUE(visible("emailError"));
    shoot("email-error");
}

TEST_F(SendViewsRender, SendPanel)
{
    // Again a delay and not an error, long enough to see the fetching row before the empty list
    // arrives.
    sending->fail(Route::actions, {0, std::nullopt, 400});
    SendToPanelState empty(kNote, 0, api(), {&clock, &opener}, {});
    ASSERT_TRUE(load("SendToPanel { property SendToPanelState given: null; panel: given }", &empty));
    empty.appear();
    EXPECT_TRUE(visible("noItems"));
    EXPECT_FALSE(visible("sendJira"));
    EXPECT_TRUE(visible("fetching"));
    shoot("panel-no-items-fetching");
    ASSERT_TRUE(waitUntil([&] { return empty.loaded(); }));
    EXPECT_FALSE(visible("fetching"));

    // Seeded after the first panel has loaded its empty list. The three demo receipts and the
    // pending one make the 4 rows awaited below.
    sending->seedDemo(kNote, clock.now());
    sending->addAction(kNote, {{"id", "act_new"}, {"provider", "atlassian"}, {"status", "pending"}});
    SendToPanelState panel(kNote, 3, api(), {&clock, &opener}, {});
    // Cast to QObject *, the type load() hands over as well, so the typed property accepts it.
    host.root()->setProperty("given", QVariant::fromValue<QObject *>(&panel));
    panel.appear();
    ASSERT_TRUE(waitUntil([&] { return panel.receiptsModel()->rowCount() == 4; }));
    EXPECT_TRUE(visible("sendJira"));
    // host.all() also returns hidden items: each receipt has its button, and the loop then counts
    // those that show.
    EXPECT_EQ(host.all("openReceipt").size(), 4);
    int openable = 0;
    for (QQuickItem *b : host.all("openReceipt"))
        openable += b->isVisible() ? 1 : 0;
    EXPECT_EQ(openable, 1) << "only the web address";
    EXPECT_TRUE(host.one("receiptSpinner") != nullptr);
    shoot("panel-receipts");
    // One receipt is still pending, so the panel is waiting for its next read. This ends the wait
    // before the panel goes out of scope.
    panel.disappear();
}

TEST_F(SendViewsRender, TheJiraRowShowsItsOpenAndDoneCountsWhole)
{
    SendToPanelState panel(kNote, 6, api(), {&clock, &opener}, {});
    panel.setDoneCount(1);
    ASSERT_TRUE(load("SendToPanel { property SendToPanelState given: null; panel: given }", &panel));
    panel.appear();
    QQuickItem *line = host.one("jiraLine");
    ASSERT_TRUE(line && line->isVisible());
    EXPECT_EQ(line->property("text").toString(), "Create 6 issues, one per action item (5 open, 1 done)");
    // The text property keeps the full string even when the line is drawn cut off with an
    // ellipsis, so the comparison above cannot tell; `truncated` can.
    EXPECT_FALSE(line->property("truncated").toBool());
    shoot("panel-open-and-done");
    panel.disappear();
}

TEST_F(SendViewsRender, JiraDialogStates)
{
    // Declared before the dialog states, which hold a bare pointer to it, so that it is destroyed
    // after them.
    auto store = makeStore();
    const auto make = [&](int items) {
        return std::make_unique<SendToJiraDialogState>(kNote, items, store.get(), api(),
                                                       SendToJiraDialogState::Callbacks{});
    };
    const char *qml = "SendToJiraDialog { property SendToJiraDialogState given: null; jira: given }";

    // Holds back the list of connections, which keeps the dialog looking for Jira while it is
    // drawn. No connection has been put in yet, so the search ends at the way to the integrations.
    integrations->slowNext("list", 400);
    auto looking = make(3);
    ASSERT_TRUE(load(qml, looking.get()));
    looking->appear();
    EXPECT_TRUE(visible("lookingForJira"));
    shoot("jira-looking");
    ASSERT_TRUE(waitUntil([&] { return !looking->loading(); }));
    EXPECT_TRUE(visible("goToIntegrations"));
    shoot("jira-not-connected");

    connectJira({{"jiraProjectKey", "ENG"}});
    // The store keeps what it last loaded, so it must have read the new connection before the next
    // dialog is built on it.
    runTask(store->refresh());
    // Never told to appear: the item count of 0 alone leads to this view.
    auto none = make(0);
    host.root()->setProperty("given", QVariant::fromValue<QObject *>(none.get()));
    EXPECT_TRUE(visible("jiraNoItems"));
    shoot("jira-no-items");

    // Slows the projects only, so the form and its type picker are drawn first and the project
    // picker follows.
    integrations->slowNext("resources", 400);
    auto form = make(3);
    host.root()->setProperty("given", QVariant::fromValue<QObject *>(form.get()));
    form->appear();
    EXPECT_TRUE(visible("jiraForm"));
    EXPECT_TRUE(visible("typePicker"));
    shoot("jira-form-loading");
    ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
    EXPECT_TRUE(visible("projectPicker"));
    // Preselected from the jiraProjectKey in the connection's config.
    EXPECT_EQ(host.one("projectPicker")->property("value").toString(), "ENG");
    shoot("jira-form");

    // Refuses the send itself; the form was loaded before, so the error appears on a filled form.
    sending->fail(Route::jira, {400, QStringLiteral("jira_not_connected"), 0});
    form->send();
    ASSERT_TRUE(waitUntil([&] { return !form->sending(); }));
    EXPECT_TRUE(visible("jiraError"));
    shoot("jira-error");
}
