// The Jira dialog's state over the stand-in and a real integrations store:
// what it shows, the picks and their fallbacks, the send with its codes,
// and, end to end, the new receipt's spinner turning into the check mark.

#include "SendingFixture.h"

#include "Features/Notes/Send/SendToJiraDialogState.h"
#include "Features/Notes/Send/SendToPanelState.h"
#include "Support/ModelRoles.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

// The store lives in the fixture and is shared by a test's dialogs, which get a plain pointer to
// it.
class SendToJira : public SendingTest {
protected:
    // The store is built on first use and then kept. A connection changed later is seen after
    // reload(), not by making another dialog. The result has not appeared yet, which is enough to
    // read texts that depend on the store alone.
    std::unique_ptr<SendToJiraDialogState> makeDialog(int items = 3)
    {
        if (!store)
            store = makeStore();
        return std::make_unique<SendToJiraDialogState>(
            kNote, items, store.get(), api(),
            SendToJiraDialogState::Callbacks{[this] { ++integrationsAsked; }, [this](int n) { sent << n; },
                                             [this] { ++closed; }, [this](const QString &why) { failed << why; }});
    }
    // Appears and waits until loading ends. EXPECT is used because the fatal ASSERT macros cannot
    // stand in a function that returns a value.
    std::unique_ptr<SendToJiraDialogState> loadedDialog(int items = 3)
    {
        auto dialog = makeDialog(items);
        dialog->appear();
        EXPECT_TRUE(waitUntil([&] { return !dialog->loading(); }));
        return dialog;
    }
    /// Reads the store again, after any read already under way (one started
    /// by a send), which a new refresh would only join.
    void reload()
    {
        ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
        runTask(store->refresh());
    }
    void setOptions(const QString &type, const QJsonArray &items)
    {
        server.on("GET", "/v1/integrations/conn_jira/resources/" + type,
                  Standin::Reply::json(QJsonObject{{"items", items}}));
    }

    std::unique_ptr<IntegrationsStore> store;
    int integrationsAsked = 0;
    QList<int> sent;
    int closed = 0;
    // Failures told to the page; one shown in the open dialog does not land here.
    QStringList failed;
};

QStringList labels(const QVariantList &options)
{
    QStringList out;
    for (const QVariant &o : options)
        out << o.toMap().value("label").toString();
    return out;
}

} // namespace

TEST_F(SendToJira, WhatItShows)
{
    // Looking while the store loads, then not connected.
    integrations->slowNext("list", 300);
    auto dialog = makeDialog();
    dialog->appear();
    EXPECT_EQ(dialog->state(), "looking");
    ASSERT_TRUE(waitUntil([&] { return !dialog->loading(); }));
    EXPECT_EQ(dialog->state(), "notConnected");
    dialog->goToIntegrations();
    EXPECT_EQ(integrationsAsked, 1);

    // A connection that appears while the dialog is open shows the form.
    connectJira();
    reload();
    EXPECT_EQ(dialog->state(), "form");
    // Needs no loading of its own: the shared store already holds the connection, so the missing
    // items decide the state at once.
    EXPECT_EQ(makeDialog(0)->state(), "noItems");

    // A failing refresh finds no connection.
    store = nullptr;
    integrations->failNext("list", Standin::Reply::json(QJsonObject{}, 500));
    auto failed = loadedDialog();
    // The service still has the connection, but its list could not be read, so the dialog treats
    // Jira as not connected.
    EXPECT_EQ(failed->state(), "notConnected");
}

TEST_F(SendToJira, TheIntroAndTheButtonCountItems)
{
    connectJira();
    EXPECT_EQ(loadedDialog(1)->intro(), "Creates 1 issue, one per action item, in engines.atlassian.net.");
    EXPECT_EQ(makeDialog(1)->sendLabel(), "Send 1 item");
    EXPECT_EQ(makeDialog(3)->sendLabel(), "Send 3 items");
    // A connection without a site name, for which the intro falls back to "your Jira site".
    connectJira({}, nullptr);
    reload();
    EXPECT_EQ(makeDialog(3)->intro(), "Creates 3 issues, one per action item, in your Jira site.");
    auto mixed = makeDialog(3);
    // The open count is what is left of the items, 3 - 3 = 0. Until a done count is set, the intro
    // has no bracketed part, as the check above shows.
    mixed->setDoneCount(3);
    EXPECT_EQ(mixed->intro(), "Creates 3 issues, one per action item (0 open, 3 done), in your Jira site.");
}

TEST_F(SendToJira, ProjectAndIssueTypeFallbacks)
{
    // The second text goes in brackets unless it is empty or equals the label. The comparison
    // minds case: "WEB" is added to "Web", a second "Web" is not. Entries may carry name and
    // description in place of label and subtitle.
    setOptions("projects", {QJsonObject{{"id", "WEB"}, {"label", "Web"}, {"subtitle", "WEB"}},
                            QJsonObject{{"id", "W2"}, {"label", "Web"}, {"subtitle", "Web"}},
                            QJsonObject{{"id", "W3"}, {"name", "Web"}, {"description", ""}},
                            QJsonObject{{"id", "OPS"}, {"name", "Operations"}, {"description", "Ops team"}}});
    setOptions("issueTypes",
               {QJsonObject{{"id", "Bug"}, {"name", "Bug"}}, QJsonObject{{"id", "Story"}, {"name", "Story"}}});
    connectJira();
    auto dialog = loadedDialog();
    EXPECT_EQ(labels(dialog->projectOptions()), (QStringList{"Web (WEB)", "Web", "Web", "Operations (Ops team)"}));
    EXPECT_EQ(dialog->projectKey(), "WEB") << "the first project without a saved key";
    // The loaded list holds just Bug and Story, yet the default stays Task; a type is not taken
    // from the list without a pick.
    EXPECT_EQ(dialog->issueType(), "Task") << "never the first loaded type";
    EXPECT_EQ(labels(dialog->typeOptions()), (QStringList{"Bug", "Story"}));
    dialog->pickProject("OPS");
    dialog->pickType("Story");
    EXPECT_EQ(dialog->projectKey(), "OPS");
    EXPECT_EQ(dialog->issueType(), "Story");

    struct Case {
        QJsonObject config;
        const char *key, *type;
    };
    // A saved key wins even when it is not among the loaded projects, as with ABC. An empty text,
    // a number or a null counts as nothing saved, so the first project and Task are used.
    const QList<Case> saved{
        {{{"jiraProjectKey", "ABC"}, {"jiraIssueType", "Bug"}}, "ABC", "Bug"},
        {{{"jiraProjectKey", ""}, {"jiraIssueType", 7}}, "WEB", "Task"}, // no text
        {{{"jiraIssueType", QJsonValue()}}, "WEB", "Task"},
    };
    // A new dialog for each case, so that no earlier pick hides the saved values.
    for (const Case &c : saved) {
        connectJira(c.config);
        reload();
        auto d = loadedDialog();
        EXPECT_EQ(d->projectKey(), c.key);
        EXPECT_EQ(d->issueType(), c.type);
    }
}

TEST_F(SendToJira, FailedOptionListsLeaveTheSavedKeyAndTask)
{
    connectJira({{"jiraProjectKey", "ABC"}});
    // Queued twice because the dialog reads two lists, projects and issue types, and each failure
    // is used up by one read.
    integrations->failNext("resources", Standin::Reply::json(QJsonObject{}, 500));
    integrations->failNext("resources", Standin::Reply::json(QJsonObject{}, 500));
    auto dialog = loadedDialog();
    EXPECT_TRUE(dialog->projectOptions().isEmpty());
    // With no types loaded the picker still offers the default, so the type being sent can be
    // seen.
    EXPECT_EQ(labels(dialog->typeOptions()), QStringList{"Task"});
    EXPECT_TRUE(dialog->canSend()) << "the saved key is sent though no projects loaded";
    dialog->send();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(requests("POST", "/jira").first().body, R"({"projectKey":"ABC","issueType":"Task"})");
    // The note id's space and slash are escaped as %20 and %2F, so the id stays one path segment.
    EXPECT_EQ(requests("POST", "/jira").first().rawPath, "/v1/integrations/notes/note%201%2Fa/jira");

    // Nothing to send with: no pick, no saved key, no projects.
    connectJira();
    reload();
    integrations->failNext("resources", Standin::Reply::json(QJsonObject{}, 500));
    auto empty = loadedDialog();
    EXPECT_EQ(empty->projectKey(), "");
    EXPECT_FALSE(empty->canSend());
}

TEST_F(SendToJira, FailuresAreWordedAndTheDialogStays)
{
    connectJira();
    auto dialog = loadedDialog();
    struct Case {
        Fault fault;
        QString shown;
    };
    // Two codes have wording of their own. An unknown code and a missing message give the general
    // line, and a message that is already a sentence is shown unchanged.
    const QList<Case> cases{
        {{400, QStringLiteral("jira_not_connected"), 0},
         "Jira is not connected any more. Connect it again on the Integrations page."},
        {{400, QStringLiteral("no_action_items"), 0}, "This note has no action items to send."},
        {{400, QStringLiteral("jira_down"), 0}, "Couldn't send to Jira. Try again."},
        {{502, QStringLiteral("Jira answered slowly."), 0}, "Jira answered slowly."},
        {{500, std::nullopt, 0}, "Couldn't send to Jira. Try again."},
    };
    for (const Case &c : cases) {
        sending->fail(Route::jira, c.fault);
        dialog->send();
        // Sending must begin within the call, or the wait further down would pass before anything
        // had happened.
        ASSERT_TRUE(dialog->sending());
        EXPECT_EQ(dialog->error(), "") << "a new press clears the line";
        dialog->send(); // ignored while one runs
        ASSERT_TRUE(waitUntil([&] { return !dialog->sending(); }));
        EXPECT_EQ(dialog->error(), c.shown);
        // The form stays usable after a failure, which is also what lets the next case send from
        // the same dialog.
        EXPECT_TRUE(dialog->canSend());
    }
    // Send is pressed twice per case, ten times in all, but five requests go out: the second press
    // of each pair is ignored.
    EXPECT_EQ(requests("POST", "/jira").size(), cases.size());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(failed.isEmpty()) << "the dialog said it";
}

TEST_F(SendToJira, AFailureAfterTheDialogClosedIsToldToThePage)
{
    connectJira();
    // The first round keeps the closed dialog's state object, the second destroys it; the failure
    // has to reach the page both ways.
    for (const bool dropped : {false, true}) {
        // The list belongs to the fixture, so without this the second round's wait would end on
        // the first round's message.
        failed.clear();
        auto dialog = loadedDialog();
        sending->fail(Route::jira, {502, QStringLiteral("Jira answered slowly."), 200});
        dialog->send();
        ASSERT_TRUE(dialog->sending());
        // Closed from the page (Escape, a click beside it) while it sends,
        // and perhaps gone with the page.
        dialog->disappear();
        if (dropped)
            dialog.reset();
        ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
        // The same wording the dialog would have shown, and told once.
        EXPECT_EQ(failed, QStringList{"Jira answered slowly."});
    }
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SendToJira, ASentPushReportsTheCountClosesAndOutlivesTheDialog)
{
    connectJira();
    auto dialog = loadedDialog(3);
    // Taken before the send, as the baseline that shows a new read of the integrations afterwards.
    const qsizetype listReads = requests("GET", "/v1/integrations").size();
    // The service's count when it gives one.
    dialog->send();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(sent, QList<int>{3});
    // The store is read again, not awaited.
    EXPECT_TRUE(waitUntil([&] { return requests("GET", "/v1/integrations").size() > listReads; }));

    // Without a count, the item count; closed mid-way, it still reports.
    sending->answerWithoutCount();
    sending->fail(Route::jira, {0, std::nullopt, 200});
    // Five items here against three before, so the reported number can only come from this
    // dialog's own item count.
    auto second = loadedDialog(5);
    second->send();
    second->close();
    second.reset();
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 2; }));
    EXPECT_EQ(sent.last(), 5);
    // One from the first dialog, one from close() on the second, and one more when its send
    // finishes after the dialog is gone.
    EXPECT_EQ(closed, 3);
}

TEST_F(SendToJira, EndToEndTheNewReceiptsSpinnerTurnsIntoTheCheckMark)
{
    connectJira({{"jiraProjectKey", "ENG"}});
    auto dialog = loadedDialog(2);
    dialog->send();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));

    // The panel runs on the test's clock, so its waits between polls pass only when the test
    // advances it.
    SendToPanelState panel(kNote, 2, api(), {&clock, &opener}, {});
    panel.appear();
    ASSERT_TRUE(waitUntil([&] { return panel.receiptsModel()->rowCount() == 1; }));
    // Reads the row again on every call, so each check sees the receipt as it is after the latest
    // poll.
    const auto receipt = [&] {
        return Testing::rowMaps(*panel.receiptsModel(), {"mark", "title", "line", "openable"}).first().toMap();
    };
    EXPECT_EQ(receipt().value("mark"), "busy");
    EXPECT_EQ(receipt().value("title"), QString::fromUtf8("Jira \u00B7 ENG-101"));
    // One poll per step. The prefixes cannot be mixed up, since "Sending" does not start with
    // "Sent".
    for (const char *line : {"Sending", "Sent"}) {
        // The panel must already be asleep before the clock moves; a sleep begun after the advance
        // would still have its full wait ahead and the poll would not come.
        ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 1; }));
        clock.advance(SendToPanelState::pollWait);
        ASSERT_TRUE(waitUntil([&] { return receipt().value("line").toString().startsWith(QString::fromUtf8(line)); }))
            << line;
    }
    EXPECT_EQ(receipt().value("mark"), "sent");
    EXPECT_TRUE(receipt().value("openable").toBool());
    // A receipt that is done ends the polling, so no further sleep is waiting.
    EXPECT_EQ(clock.pendingSleeps(), 0);
}
