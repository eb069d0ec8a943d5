/*
 * Checks what the share dialog would show and do, without drawing it: address checking, people
 * rows, the two switches, the confirmation question, the footer message and the copied label. A
 * test makes a state over a shared model, lets it appear and load from the test sharing service,
 * then calls its actions and reads its getters. Answers arrive asynchronously and are awaited with
 * waitUntil, while labels and messages time out on a clock the test advances by hand. A fault
 * given to sharing->fail is used up by the next request to that route, so it is set just before
 * the action it is meant for.
 */
#include "SharingFixture.h"

#include "Features/Notes/Sharing/NoteShareDialogState.h"
#include "Support/ModelRoles.h"

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

namespace {

/// The people rows as the dialog's delegates read them.
QVariantList sharedRows(NoteShareDialogState &state)
{
    // A role has to be listed here to be tested: QVariantMap gives an invalid value for a missing
    // key, which reads as an empty string or false.
    return rowMaps(*state.rowsModel(), {"key", "initials", "lit", "name", "line", "role", "removable", "tip"});
}

} // namespace

// Holds the clipboard and the latest model. The states are locals of the tests, so they are gone
// before the clipboard they point to.
class ShareDialogTest : public SharingTest {
protected:
    // Each call puts a new model in `model`. An earlier state keeps the model it was made with,
    // but the member no longer refers to that one.
    std::unique_ptr<NoteShareDialogState> makeState(std::optional<User> me = ada(), bool hasVideo = false)
    {
        model = makeModel();
        return std::make_unique<NoteShareDialogState>(model, hasVideo, std::move(me),
                                                      NoteShareDialogState::Deps{&clipboard, &clock});
    }
    // Waits on the member `model`, so `state` must be the one makeState() returned last.
    void appearAndLoad(NoteShareDialogState &state)
    {
        state.appear();
        ASSERT_TRUE(waitUntil([&] { return model->loaded(); }));
    }

    Platform::Sim::SimClipboard clipboard;
    std::shared_ptr<NoteShareModel> model;
};

TEST(ShareDialogRules, TheAddressCheckTrimsBlanksAndReadsUnicodeSpace)
{
    // nullopt means refused. An address needs one @ with text before it, no white space inside,
    // and a dot after the @ with a character on both sides. "a@b." fails because its only dot is
    // last and "a@.b" because it is first, while "a@b..c" passes on its first dot, which has b
    // before it and a dot after.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("  ada@example.com\t"), QStringLiteral("ada@example.com")},
        {QStringLiteral("\u00A0ada@example.com\u2003"), QStringLiteral("ada@example.com")},
        {QStringLiteral("a@b.c."), QStringLiteral("a@b.c.")}, // an earlier dot meets the rule
        {QStringLiteral("a@b..c"), QStringLiteral("a@b..c")},
        {QStringLiteral("a@b"), std::nullopt},
        {QStringLiteral("a@b."), std::nullopt},
        {QStringLiteral("a@.b"), std::nullopt},
        {QStringLiteral("@b.c"), std::nullopt},
        {QStringLiteral("a@@b.c"), std::nullopt},
        {QStringLiteral("a b@c.de"), std::nullopt},
        {QStringLiteral("a\u2003b@c.de"), std::nullopt}, // an em space inside is white space too
        {QStringLiteral("a\u00A0b@c.de"), std::nullopt},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(NoteShareDialogState::checkedAddress(typed), expected) << typed.toStdString();
}

TEST(ShareDialogRules, AGrantsSecondLineJoinsWhatApplies)
{
    const auto grant = [](std::optional<QString> name, std::optional<bool> account) {
        return NoteGrant{QStringLiteral("g"), QStringLiteral("m@x.io"), name, QStringLiteral("viewer"), account};
    };
    // The address is on this line only when a name takes the first one, and the invitation words
    // only when the account flag is false. An unknown flag adds nothing, and an empty name counts
    // as no name.
    EXPECT_EQ(NoteShareDialogState::line(grant(QStringLiteral("Mary"), false)),
              QStringLiteral("m@x.io \u00B7 Invited, hasn't signed up yet"));
    EXPECT_EQ(NoteShareDialogState::line(grant(QStringLiteral("Mary"), true)), "m@x.io");
    EXPECT_EQ(NoteShareDialogState::line(grant(std::nullopt, false)), "Invited, hasn't signed up yet");
    EXPECT_EQ(NoteShareDialogState::line(grant(QString(), std::nullopt)), "");
    EXPECT_EQ(NoteShareDialogState::line(grant(std::nullopt, true)), "");
}

TEST_F(ShareDialogTest, RowsStartWithTheOwnerAndFollowThePeople)
{
    seed();
    User nameless = ada();
    // With an empty name, both the owner's title and the initials are taken from the address.
    nameless.name = QString();
    auto state = makeState(nameless);
    appearAndLoad(*state);
    const QVariantList rows = sharedRows(*state);
    // The owner plus three grants. The owner's row shifts the people by one, so row 2 is the
    // second grant.
    ASSERT_EQ(rows.size(), 4);
    const QVariantMap owner = rows.at(0).toMap();
    EXPECT_EQ(owner["name"], "ada@example.com (you)");
    EXPECT_EQ(owner["line"], "Owner");
    EXPECT_EQ(owner["initials"], "AE");
    EXPECT_TRUE(owner["lit"].toBool());
    EXPECT_FALSE(owner["removable"].toBool());
    const QVariantMap mary = rows.at(2).toMap();
    EXPECT_EQ(mary["name"], "Mary Somerville");
    EXPECT_EQ(mary["initials"], "MS");
    EXPECT_EQ(mary["role"], "Viewer");
    EXPECT_EQ(mary["line"], QStringLiteral("mary.somerville@example.org \u00B7 Invited, hasn't signed up yet"));
    EXPECT_EQ(mary["tip"], "Remove Mary Somerville");
    EXPECT_TRUE(mary["removable"].toBool());
    EXPECT_EQ(rows.at(3).toMap()["name"], "caroline@example.org");

    // Without a signed-in user the list starts with the first grant.
    auto anonymous = makeState(std::nullopt);
    appearAndLoad(*anonymous);
    EXPECT_EQ(sharedRows(*anonymous).at(0).toMap()["key"], "grant_grace");
}

TEST_F(ShareDialogTest, SendingChecksTrimsAndEmptiesTheFieldOnlyOnSuccess)
{
    auto state = makeState();
    appearAndLoad(*state);
    state->setEmail(QStringLiteral(" \t "));
    // Blanks alone count as empty. send() checks this itself as well, so calling it past a
    // disabled button sends nothing and shows no error.
    EXPECT_FALSE(state->canSend());
    state->send();
    EXPECT_TRUE(requests("POST").isEmpty());
    EXPECT_EQ(state->message(), "");

    state->setEmail(QStringLiteral("not an address"));
    // Any text that is not blank enables sending. The address is checked only in send(), which
    // lets the dialog say what is wrong with it.
    EXPECT_TRUE(state->canSend());
    state->send();
    EXPECT_EQ(state->message(), "Enter a valid email address");
    EXPECT_EQ(state->email(), "not an address");
    EXPECT_TRUE(requests("POST").isEmpty());

    sharing->fail(Route::grant, {.status = 500, .message = QStringLiteral("Sharing is paused for this workspace.")});
    state->setEmail(QStringLiteral("  Hypatia@Example.org "));
    state->send();
    // Both halves are needed: sending() would also be false if no request had gone out.
    ASSERT_TRUE(waitUntil([&] { return !model->sending() && requests("POST").size() == 1; }));
    EXPECT_EQ(state->message(), "Sharing is paused for this workspace.");
    EXPECT_EQ(state->email(), "  Hypatia@Example.org "); // kept for correction

    // The fault is used up, so the same text now succeeds. sending() is already true when send()
    // returns, which blocks a second press.
    state->send();
    EXPECT_TRUE(state->sending());
    EXPECT_FALSE(state->canSend());
    ASSERT_TRUE(waitUntil([&] { return state->email().isEmpty(); }));
    // The blanks are trimmed but the capitals go out as typed; the lower-case address in the
    // notice is the one the service stored.
    EXPECT_EQ(requests("POST").at(1).body, R"({"email":"Hypatia@Example.org","role":"viewer"})");
    // The error came first and is still shown; its wait clears both.
    EXPECT_EQ(model->notice(), "Shared with hypatia@example.org");
}

TEST_F(ShareDialogTest, TheLinkSwitchShowsTheModelAndCopiesANewLink)
{
    auto state = makeState();
    EXPECT_FALSE(state->linkEnabled()); // nothing loaded yet
    // Before the first load a toggle is dropped and no link is made.
    state->toggleLink(true);
    EXPECT_TRUE(requests("POST").isEmpty());
    appearAndLoad(*state);
    EXPECT_TRUE(state->linkEnabled());
    EXPECT_EQ(state->linkSubtitle(), "Off. Only invited people can open this note.");
    EXPECT_EQ(state->linkStatus(), "Link access is off");

    // A failed turn-on leaves the clipboard and the switch alone.
    clipboard.setPlainText(QStringLiteral("earlier"));
    sharing->fail(Route::mint, {.status = 500});
    state->toggleLink(true);
    ASSERT_TRUE(waitUntil([&] { return state->message() == "Couldn't create link"; }));
    EXPECT_FALSE(state->linkOn());
    EXPECT_EQ(clipboard.text, "earlier");
    EXPECT_EQ(clipboard.writes, 1);

    // The delay holds the request open so that the switches can be read while it runs.
    sharing->fail(Route::mint, {.delayMs = 100});
    state->toggleLink(true);
    EXPECT_FALSE(state->linkOn()); // the click does not move it
    EXPECT_FALSE(state->linkEnabled());
    EXPECT_FALSE(state->includeEnabled());
    // copied() turns true only after the link was made and its address put on the clipboard, so
    // one wait covers both.
    ASSERT_TRUE(waitUntil([&] { return state->copied(); }));
    EXPECT_TRUE(state->linkOn());
    EXPECT_EQ(state->linkSubtitle(), "Anyone who has this link can view.");
    EXPECT_EQ(state->linkStatus(), "Link access is active");
    EXPECT_EQ(clipboard.text, state->address());
    EXPECT_TRUE(state->address().startsWith("https://app.velto.test/base/share/shr_"));
    EXPECT_FALSE(state->audioOn()); // made without the recording
    // The label lasts 1500 ms: it is still there at 1499 and gone one later.
    clock.advance(1499ms);
    EXPECT_TRUE(state->copied());
    clock.advance(1ms);
    EXPECT_FALSE(state->copied());
}

TEST_F(ShareDialogTest, TurningOffAsksFirstAndEscapeClosesOnlyTheQuestion)
{
    seed();
    auto state = makeState();
    appearAndLoad(*state);
    EXPECT_TRUE(state->escapes());
    state->toggleLink(false);
    EXPECT_TRUE(state->asking());
    EXPECT_FALSE(state->escapes());
    EXPECT_TRUE(state->linkOn()); // still on while the question is open
    EXPECT_EQ(state->question()["title"], "Turn off link access?");
    EXPECT_EQ(state->question()["confirm"], "Turn off");
    // An open question is not a running request, so the include switch stays usable.
    EXPECT_TRUE(state->includeEnabled());

    state->dismissQuestion();
    EXPECT_FALSE(state->asking());
    EXPECT_TRUE(state->escapes());
    EXPECT_TRUE(requests("DELETE").isEmpty());
    EXPECT_TRUE(state->linkOn());

    state->toggleLink(false);
    // The id is read while the question is open, because dismissing it comes before confirming.
    const int id = state->question()["id"].toInt();
    // The question dialog closes itself, then confirms.
    state->dismissQuestion();
    // The id still finds its action after the question was dismissed. Dropping the action in
    // dismissQuestion() would break this order.
    state->confirmQuestion(id);
    // The request is seen before the model has finished with it; waiting for working() to end as
    // well lets the links settle before they are read.
    ASSERT_TRUE(waitUntil([&] { return requests("DELETE").size() == 1 && !model->working(); }));
    // The first live link went; the demo's second live link is live now (kept as specified).
    EXPECT_TRUE(state->linkOn());
    EXPECT_TRUE(state->audioOn());
    state->confirmQuestion(id); // once only
    EXPECT_EQ(requests("DELETE").size(), 1);
}

TEST_F(ShareDialogTest, CopiedLabelsHaveIndependentWaits)
{
    seed();
    auto state = makeState();
    appearAndLoad(*state);
    state->copyLink();
    EXPECT_TRUE(state->copied());
    clock.advance(1000ms);
    state->copyLink();
    // 1000 + 500 ms is the end of the first copy's 1500 ms. It clears the label although the
    // second copy is only 500 ms old.
    clock.advance(500ms); // the first copy's wait ends
    EXPECT_FALSE(state->copied());
    EXPECT_EQ(clipboard.writes, 2);
    EXPECT_EQ(clipboard.text, QStringLiteral("https://app.velto.test/base/share/shr_live_team"));
}

TEST_F(ShareDialogTest, TheFooterClearsBothMessagesAfterItsWait)
{
    seed();
    auto state = makeState();
    appearAndLoad(*state);
    // Set directly on the model: the state reads its message from there, so no request is needed.
    model->setNotice(QStringLiteral("Access removed"));
    EXPECT_EQ(state->message(), "Access removed");
    // A notice alone stays for 2500 ms.
    clock.advance(2499ms);
    EXPECT_EQ(state->message(), "Access removed");
    clock.advance(1ms);
    EXPECT_EQ(state->message(), "");

    // An error and a notice together: the error shows, 5 s, then both go.
    model->setNotice(QStringLiteral("Shared with a@b.co"));
    model->setError(QStringLiteral("Couldn't remove access"));
    EXPECT_EQ(state->message(), "Couldn't remove access");
    clock.advance(4999ms);
    EXPECT_EQ(state->message(), "Couldn't remove access");
    clock.advance(1ms);
    EXPECT_FALSE(model->error());
    EXPECT_FALSE(model->notice());

    // A message replaced early runs its own full wait.
    model->setNotice(QStringLiteral("First"));
    // "First" would end at 2500 ms and "Second", set at 2000, ends at 4500. Still seeing "Second"
    // at 4000 shows that the first wait did not clear it.
    clock.advance(2000ms);
    model->setNotice(QStringLiteral("Second"));
    clock.advance(2000ms);
    EXPECT_EQ(state->message(), "Second");
    clock.advance(500ms);
    EXPECT_EQ(state->message(), "");
}

TEST_F(ShareDialogTest, ARemovalHidesItsTrashAndFinishesAfterTheDialogWent)
{
    seed();
    auto state = makeState();
    appearAndLoad(*state);
    state->askRemove(QStringLiteral("grant_grace"));
    EXPECT_EQ(state->question()["title"], "Remove Grace Hopper?");
    EXPECT_EQ(state->question()["line"], "They'll lose access to this note immediately.");
    // Keeps the removal running while its row is read below.
    sharing->fail(Route::revokeGrant, {.delayMs = 150});
    state->confirmQuestion(state->question()["id"].toInt());
    // Row 1 is grant_grace, after the owner. The row stays until the service answers, but it can't
    // be removed a second time.
    EXPECT_FALSE(sharedRows(*state).at(1).toMap()["removable"].toBool());
    EXPECT_EQ(sharedRows(*state).at(1).toMap()["role"], "Viewer");

    // The dialog closes; its work still lands on the model.
    std::weak_ptr<NoteShareModel> weak = model;
    state->disappear();
    state.reset();
    model.reset();
    ASSERT_FALSE(weak.expired());
    ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
    EXPECT_EQ(sharing->grants(kNote).size(), 2);
}

TEST_F(ShareDialogTest, ATurnOnStartedBeforeClosingStillCopiesItsLink)
{
    auto state = makeState();
    appearAndLoad(*state);
    sharing->fail(Route::mint, {.delayMs = 100});
    state->toggleLink(true);
    state->disappear();
    // The state is gone before the answer arrives, so the copying must not depend on it; the
    // clipboard belongs to the fixture and is still there.
    state.reset();
    ASSERT_TRUE(waitUntil([&] { return clipboard.writes == 1; }));
    EXPECT_TRUE(clipboard.text.value_or(QString()).contains("/share/shr_"));
}

TEST_F(ShareDialogTest, TheIncludeSwitchNamesTheRecordingAndFollowsTheLiveLink)
{
    seed();
    auto state = makeState(ada(), true);
    // The label depends only on the hasVideo flag, so it can be read before loading.
    EXPECT_EQ(state->includeLabel(), "Include video recording");
    EXPECT_EQ(makeState()->includeLabel(), "Include audio recording");
    // makeState() above already replaced `model`, so a new state is made to match the member
    // before loading.
    state = makeState();
    appearAndLoad(*state);
    // The first live link in the seed does not include audio, which leaves the switch something to
    // change.
    EXPECT_FALSE(state->audioOn());
    state->setAudio(true);
    EXPECT_FALSE(state->audioOn()); // the model's reload moves it
    ASSERT_TRUE(waitUntil([&] { return state->audioOn(); }));
}
