// The send-to panel over the stand-in, on the fake clock: the loading row,
// the receipts' lines and marks, reading again every 3 s exactly while a
// receipt is unsettled and never after the panel has gone, and "Open".

#include "SendingFixture.h"

#include "Features/Notes/Send/SendToPanelState.h"
#include "Support/ModelRoles.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Each test drives a panel state directly and looks at it from three sides: the two counters below
// for its callbacks, the server's recorded requests for its reads, and the clock's pending sleeps
// for its waits. Time moves here only when a test advances the clock.
class SendToPanel : public SendingTest {
protected:
    // The callbacks capture the fixture and the deps point at its clock and opener, so a panel
    // must go before the fixture does; the tests keep theirs as locals.
    std::unique_ptr<SendToPanelState> makePanel(int items = 3)
    {
        return std::make_unique<SendToPanelState>(kNote, items, api(), SendToPanelState::Deps{&clock, &opener},
                                                  SendToPanelState::Callbacks{[this] { ++jira; },
                                                                              [this] { ++closed; }});
    }
    // Counts over the whole recording, whichever panel asked. A test with several panels clears
    // the recording or takes a baseline first.
    qsizetype reads() const { return requests("GET", "/actions").size(); }
    /// Lets the clock run past the next wait and the read it starts end.
    void nextRead(std::unique_ptr<SendToPanelState> &panel, qsizetype expected)
    {
        // The sleep has to be registered before the clock moves: an advance made too early would
        // not count towards it, and the read would never come due. 2999 ms then proves nothing is
        // read early, and 1 ms more makes the full 3000.
        ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 1; }));
        clock.advance(std::chrono::milliseconds(2999));
        EXPECT_EQ(reads(), expected - 1) << "not before 3 s";
        clock.advance(std::chrono::milliseconds(1));
        // The server having the request does not mean the panel has the answer, so callers that
        // expect a changed row wait for it themselves.
        ASSERT_TRUE(waitUntil([&] { return reads() == expected; }));
        Q_UNUSED(panel);
    }
    // Has no createdAt, so its line is the bare status word without an age, such as "Queued".
    QJsonObject action(const char *id, const char *status)
    {
        return {{"id", id}, {"provider", "atlassian"}, {"status", status}};
    }

    int jira = 0;
    int closed = 0;
};

// Builds the maps afresh from the model at each call, so it can be polled inside waitUntil. The
// index must be below the row count.
QVariantMap row(SendToPanelState &panel, int i)
{
    return rowMaps(*panel.receiptsModel(), {"mark", "title", "line", "openable"}).at(i).toMap();
}

} // namespace

TEST_F(SendToPanel, ReceiptLinesAndMarks)
{
    // Seeded with the fake clock's time, so ages such as "5 min ago" come out the same on each
    // run. It gives the first three rows expected below; the two added here follow them.
    sending->seedDemo(kNote, clock.now());
    // Without a provider the title falls back to "the integration", and a date that cannot be
    // parsed leaves the age off the line.
    sending->addAction(kNote, {{"id", "act_odd"}, {"status", "needs_confirmation"}, {"createdAt", "not a date"}});
    sending->addAction(
        kNote, {{"id", "act_bare"}, {"provider", "atlassian"}, {"status", "success"}, {"externalUrl", "https://"}});
    auto panel = makePanel();
    // Already fetching before appear(), so the loading row is there from the first frame.
    EXPECT_TRUE(panel->fetching());
    panel->appear();
    ASSERT_TRUE(waitUntil([&] { return panel->loaded(); }));
    EXPECT_FALSE(panel->fetching());
    // The note id "note 1/a" holds a space and a slash; escaped as %20 and %2F it stays a single
    // path segment.
    EXPECT_EQ(requests("GET", "/actions").first().rawPath, "/v1/integrations/notes/note%201%2Fa/actions");

    struct Expected {
        const char *mark, *title, *line;
        bool openable;
    };
    const QList<Expected> expected{
        {"sent", "Jira \u00B7 ENG-12", "Sent \u00B7 5 min ago", true},
        {"failed", "Jira", "The project OPS does not accept new issues. \u00B7 3 h ago", false},
        {"sent", "Jira \u00B7 ENG-9", "Sent", false}, // a file address: no "Open"
        {"busy", "the integration", "Confirm", false},
        {"sent", "Jira", "Sent", false}, // no host
    };
    // Fatal, because the loop below indexes the model by the length of the expected list.
    ASSERT_EQ(panel->receiptsModel()->rowCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(row(*panel, i).value("mark"), expected[i].mark) << i;
        EXPECT_EQ(row(*panel, i).value("title"), QString::fromUtf8(expected[i].title)) << i;
        EXPECT_EQ(row(*panel, i).value("line"), QString::fromUtf8(expected[i].line)) << i;
        EXPECT_EQ(row(*panel, i).value("openable"), expected[i].openable) << i;
    }

    // "Open" only for the web page; the file address goes nowhere.
    panel->open("act_file");
    // Opened after the file address, and the whole list is compared: had "act_file" reached the
    // opener, the list would not equal this one address.
    panel->open("act_sent");
    ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://engines.atlassian.net/browse/ENG-12")});
}

TEST_F(SendToPanel, TheJiraRowAndItsPlurals)
{
    EXPECT_EQ(makePanel(1)->jiraLine(), "Create 1 issue, one per action item");
    EXPECT_EQ(makePanel(4)->jiraLine(), "Create 4 issues, one per action item");
    // Some already done: the count adds up with the note's "5 open".
    auto mixed = makePanel(6);
    mixed->setDoneCount(1);
    // 6 items less 1 done leaves the 5 open.
    EXPECT_EQ(mixed->jiraLine(), "Create 6 issues, one per action item (5 open, 1 done)");
    auto none = makePanel(0);
    none->chooseJira();
    EXPECT_EQ(jira, 0) << "no Jira row without action items";
    auto some = makePanel(2);
    some->chooseJira();
    some->close();
    // One call in all: the panel without items added nothing, and this one added the first.
    EXPECT_EQ(jira, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(SendToPanel, SettledOrEmptyOrFailedListsAreReadOnce)
{
    struct Case {
        const char *name;
        std::function<void()> script;
    };
    const QList<Case> cases{
        {"empty", [] {}},
        {"settled", [&] { sending->addAction(kNote, action("a1", "failed")); }},
        {"failed",
         [&] {
             sending->fail(Route::actions, {500, std::nullopt, 0});
         }},
    };
    for (const Case &c : cases) {
        // The cases share one server, so the recording starts anew for reads() to count this panel
        // alone.
        server.clearRequests();
        c.script();
        auto panel = makePanel();
        panel->appear();
        ASSERT_TRUE(waitUntil([&] { return panel->loaded(); })) << c.name;
        // Checked once loaded() is true, which a failed read also brings about: no sleep pending
        // means no further read is planned.
        EXPECT_EQ(clock.pendingSleeps(), 0) << c.name;
        EXPECT_EQ(reads(), 1) << c.name;
    }
}

TEST_F(SendToPanel, UnsettledReceiptsAreReadEvery3sUntilSettledAndNeverAfterClosing)
{
    sending->addAction(kNote, action("a1", "pending"));
    sending->addAction(kNote, action("a2", "success"));
    auto panel = makePanel();
    panel->appear();
    ASSERT_TRUE(waitUntil([&] { return panel->loaded(); }));
    EXPECT_EQ(row(*panel, 0).value("mark"), "busy");
    EXPECT_EQ(row(*panel, 0).value("line"), "Queued");
    // The number is the total so far: appear() made read 1, so the first wait ends in read 2.
    nextRead(panel, 2);
    ASSERT_TRUE(waitUntil([&] { return row(*panel, 0).value("line") == "Sending"; }));
    // A failed read in between keeps the list and the polling.
    sending->fail(Route::actions, {500, std::nullopt, 0});
    nextRead(panel, 3);
    EXPECT_EQ(row(*panel, 0).value("line"), "Sending");
    nextRead(panel, 4);
    ASSERT_TRUE(waitUntil([&] { return row(*panel, 0).value("mark") == "sent"; }));
    EXPECT_EQ(clock.pendingSleeps(), 0) << "all settled: no further read";

    // Closing while a receipt runs stops the reads.
    sending->addAction(kNote, action("a3", "running"));
    auto second = makePanel();
    second->appear();
    // The first panel has settled and sleeps no more, so this one pending sleep belongs to the
    // second panel.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 1; }));
    const qsizetype before = reads();
    second->disappear();
    // Ten times the 3 s wait, so a wait that outlived the panel would come due. Handling the
    // posted events then lets a read started by it show up.
    clock.advance(std::chrono::seconds(30));
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), before);
    EXPECT_EQ(clock.pendingSleeps(), 0);
}
