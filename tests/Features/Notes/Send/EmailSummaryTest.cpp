// The e-mail summary's model and dialog state over the stand-in: who is
// chosen at first, the recipients' order, the address check, the send and
// its failures, and a send that outlives its dialog.

#include "SendingFixture.h"

#include "Features/Notes/Send/EmailSummary.h"
#include "Support/ModelRoles.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

QJsonObject person(const char *name, QStringList emails)
{
    return {{"name", name}, {"suggestedEmails", QJsonArray::fromStringList(emails)}};
}

// The callbacks write into the fixture, not the dialog, so a test can drop the dialog and still
// see what a running send reports.
class EmailSummary : public SendingTest {
protected:
    // Participants and faults for the first read must be set before this call, since it starts
    // that read and waits for it to end.
    void open()
    {
        model = EmailSummaryModel::create(kNote, api());
        dialog = std::make_unique<EmailSummaryDialogState>(
            model, EmailSummaryDialogState::Callbacks{[this](int n) { sent << n; }, [this] { ++closed; }});
        dialog->appear();
        ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    }
    // Goes through the draft as the text field would, so trimming, the address check and the
    // clearing of the draft all take part.
    void type(const QString &text)
    {
        dialog->setDraft(text);
        dialog->add();
    }

    std::shared_ptr<EmailSummaryModel> model;
    std::unique_ptr<EmailSummaryDialogState> dialog;
    QList<int> sent;
    int closed = 0;
};

} // namespace

TEST_F(EmailSummary, SingleSuggestionsAreChosenAndRecipientsComeSortedThenAdded)
{
    // One address, none, one, and two: a sole suggestion is chosen at once, while Mary's two leave
    // the choice to the user.
    sending->setParticipants(kNote, {person("Grace", {"grace@x.org"}), person("Charles", {}),
                                     person("Mary", {"mary@x.org", "m@x.org"}), person("Bea", {"Bea@x.org"})});
    open();
    // The note id went as one segment.
    ASSERT_EQ(requests("GET", "/participants").size(), 1);
    EXPECT_EQ(requests("GET", "/participants").first().rawPath, "/v1/notes/note%201%2Fa/participants");

    const QAbstractListModel &people = *dialog->peopleModel();
    ASSERT_EQ(people.rowCount(), 4);
    EXPECT_EQ(role(people, 1, "noEmail"), true);
    const QString marysFirst = role(people, 2, "addresses").toStringList().at(0);
    EXPECT_FALSE(role(people, 2, "selectedAddresses").toStringList().contains(marysFirst));
    EXPECT_EQ(model->selected(), (QSet<QString>{"grace@x.org", "Bea@x.org"}));
    // "B" (U+0042) sorts before "g" (U+0067), so the order does not follow the participants'
    // order, where Grace comes first.
    EXPECT_EQ(model->recipients(), (QStringList{"Bea@x.org", "grace@x.org"})) << "code-point order: upper case first";
    EXPECT_EQ(dialog->sendLabel(), "Send to 2");

    // Chips toggle per address; added ones follow in the order added, once.
    dialog->toggle("m@x.org");
    // The spaces and the tab around the address are trimmed before it is stored.
    type("  zed@x.org\t");
    type("grace@x.org"); // also a chosen suggestion: listed once
    type("alpha@x.org");
    type("zed@x.org"); // the same text adds nothing
    EXPECT_EQ(model->extras(), (QStringList{"zed@x.org", "grace@x.org", "alpha@x.org"}));
    // Chosen suggestions come first, sorted, then the added ones. Grace is in both groups and
    // keeps her place among the suggestions.
    EXPECT_EQ(model->recipients(), (QStringList{"Bea@x.org", "grace@x.org", "m@x.org", "zed@x.org", "alpha@x.org"}));
    // Without the suggestion, the added entry is what keeps this address, so it moves from the
    // sorted part to its place among the added ones, before alpha.
    dialog->toggle("grace@x.org"); // dropped as a suggestion, kept as added
    dialog->removeExtra("zed@x.org");
    EXPECT_EQ(model->recipients(), (QStringList{"Bea@x.org", "m@x.org", "grace@x.org", "alpha@x.org"}));
}

TEST_F(EmailSummary, TheAddressCheck)
{
    open();
    struct Case {
        QString typed;
        bool accepted;
    };
    const QList<Case> cases{
        {"a@b.c", true},
        {"  Ada@Example.org ", true},
        {"ADA@example.org", true}, // another case is another entry
        {"ada@example", false},
        {"ada lovelace@example.org", false},
        {"ada\u2003x@example.org", false}, // Unicode white space inside
        {"@example.org", false},
        {"ada@@example.org", false},
    };
    for (const Case &c : cases) {
        // The entries pile up in one model over the cases, so acceptance is judged by growth of
        // exactly one and not by the total.
        const qsizetype before = model->extras().size();
        type(c.typed);
        EXPECT_EQ(model->extras().size() == before + 1, c.accepted) << c.typed.toStdString();
        if (c.accepted) {
            EXPECT_EQ(dialog->error(), "") << c.typed.toStdString();
            EXPECT_EQ(dialog->draft(), "");
        } else {
            EXPECT_EQ(dialog->error(), "That doesn't look like an email address") << c.typed.toStdString();
            // Compared with the raw input: a refused address is not trimmed or cleared, so the
            // user can correct it.
            EXPECT_EQ(dialog->draft(), c.typed) << "the typed text stays";
        }
    }
    // Case is kept as typed and counts when entries are compared, so the two spellings of Ada's
    // address both stay.
    EXPECT_EQ(model->extras(), (QStringList{"a@b.c", "Ada@Example.org", "ADA@example.org"}));
}

TEST_F(EmailSummary, SendsTheRecipientsAndReportsTheCount)
{
    open();
    EXPECT_EQ(dialog->canSend(), true);
    type("zed@x.org");
    dialog->send();
    // The single summary and the single count checked below prove that this press sent nothing.
    dialog->send(); // a second press while it runs does nothing
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(sent, QList<int>{2});
    ASSERT_EQ(sending->summaries().size(), 1);
    EXPECT_EQ(sending->summaries().first(), (QStringList{"grace@example.com", "zed@x.org"}));
    EXPECT_EQ(requests("POST", "/send-summary").first().body, R"({"emails":["grace@example.com","zed@x.org"]})");

    // An answer without a count counts every recipient.
    sending->answerWithoutCount();
    // Adds a third recipient to grace and zed, so the fallback must report 3. The dialog can be
    // used again because its close is just a callback here; the fixture still owns it.
    dialog->toggle("mary@somerville.org");
    dialog->send();
    ASSERT_TRUE(waitUntil([&] { return closed == 2; }));
    EXPECT_EQ(sent, (QList<int>{2, 3}));
}

TEST_F(EmailSummary, NothingChosenCannotBeSent)
{
    sending->setParticipants(kNote, {person("Charles", {})});
    open();
    EXPECT_EQ(dialog->sendLabel(), "Send summary");
    EXPECT_FALSE(dialog->canSend());
    dialog->send();
    // The model refuses by itself too, with an empty result, so the rule does not rest on the
    // dialog's disabled button.
    EXPECT_FALSE(runTask(model->send()).has_value());
    EXPECT_TRUE(requests("POST", "/send-summary").isEmpty());
}

TEST_F(EmailSummary, AFailedSendKeepsTheChoiceAndSaysWhy)
{
    struct Case {
        Fault fault;
        QString shown;
    };
    // A message that reads as a sentence is shown as it is; a bare code such as mail_down, or no
    // message, gives the general line.
    const QList<Case> cases{
        {{500, QStringLiteral("The mail server is resting."), 0}, "The mail server is resting."},
        {{500, QStringLiteral("mail_down"), 0}, "Couldn't send the summary"},
        {{500, std::nullopt, 0}, "Couldn't send the summary"},
    };
    open();
    type("zed@x.org");
    // One dialog takes every failure in turn, so each round also shows that the one before left
    // the recipients in place and sending possible.
    for (const Case &c : cases) {
        sending->fail(Route::sendSummary, c.fault);
        dialog->send();
        // The flag must be up as soon as send() returns; otherwise the wait below would end at
        // once and the error would be read too early.
        ASSERT_TRUE(model->sending());
        ASSERT_TRUE(waitUntil([&] { return !model->sending(); }));
        EXPECT_EQ(dialog->error(), c.shown);
        EXPECT_EQ(model->recipients(), (QStringList{"grace@example.com", "zed@x.org"}));
        EXPECT_TRUE(sent.isEmpty());
        EXPECT_EQ(closed, 0);
    }
}

TEST_F(EmailSummary, AFailedParticipantsReadIsQuiet)
{
    sending->fail(Route::participants, {500, QStringLiteral("Something broke on our side."), 0});
    open();
    EXPECT_TRUE(model->people().isEmpty());
    EXPECT_EQ(dialog->error(), "");
    // With no suggestions to choose from, a typed address alone is enough to send.
    type("zed@x.org");
    EXPECT_TRUE(dialog->canSend());
}

TEST_F(EmailSummary, ASendClosedMidwayStillCompletesAndReports)
{
    open();
    // No error status: this send succeeds, but runs long enough for the dialog to be closed first.
    sending->fail(Route::sendSummary, {0, std::nullopt, 300});
    dialog->send();
    ASSERT_TRUE(model->sending());
    // Escape: the page drops the dialog; the send goes on.
    dialog->close();
    dialog.reset();
    // Taken before the test gives up its own reference, so that afterwards the running send is
    // what keeps the model alive.
    const std::weak_ptr<EmailSummaryModel> alive = model;
    model.reset();
    EXPECT_FALSE(alive.expired()) << "the send holds its model";
    ASSERT_TRUE(waitUntil([&] { return !sent.isEmpty(); }));
    // One recipient, the suggestion chosen at the start; nothing was typed.
    EXPECT_EQ(sent, QList<int>{1});
    EXPECT_EQ(closed, 2) << "closed by Escape, then once more after the send";
    // Waited for, since the send may let go of its model a little after it has reported.
    EXPECT_TRUE(waitUntil([&] { return alive.expired(); }));
}
