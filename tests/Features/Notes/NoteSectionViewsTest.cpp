// What the section chrome and the rows of a note show: the current-row
// rule, the time chip, the tabs, takeaways, topic starts, the action item's
// ring, subline and owner-and-due runs, and the undo offer on a fake clock.

#include "Design/Theme.h"
#include "Features/Notes/NoteSectionViews.h"
#include "Features/Notes/UndoOffer.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtGui/QKeySequence>
#include <QtTest/QSignalSpy>

#include <memory>

using namespace Velto;
using namespace std::chrono_literals;
using Design::Theme;
using Velto::Testing::waitUntil;

namespace {
// Typed empty optionals for the case tables below, where a plain 0 would be a known moment at the
// very start of the recording.
const std::optional<qint64> none;
const std::optional<QString> noText;

// The text colour at the strength the done case of OwnerAndDue expects for each of its runs, the
// separator included.
QColor faintDone()
{
    return Theme::alpha(Theme::text(), 0.28);
}
} // namespace

TEST(CurrentRow, OnlyAnExactlyEqualKnownStartIsCurrent)
{
    struct Case {
        std::optional<qint64> start, position;
        bool current;
    };
    // Equality alone decides: one millisecond either side of 5000 is not current, two absent
    // values do not match each other, and 0 is a known start, not a missing one.
    const Case cases[] = {
        {none, none, false}, {5000, none, false}, {none, 5000, false}, {5000, 5000, true},
        {5000, 5001, false}, {5001, 5000, false}, {0, 0, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isCurrentRow(c.start, c.position), c.current);
        // The views hand numbers as doubles and absent values as undefined
        // or null.
        const QVariant start = c.start ? QVariant(double(*c.start)) : QVariant();
        // The start goes in as a double and the position as a qint64, so 5000.0 has to match 5000
        // across the two number types. An absent start becomes an invalid QVariant and an absent
        // position a null pointer, so both forms of absence are passed in.
        const QVariant position = c.position ? QVariant(*c.position) : QVariant::fromValue(nullptr);
        EXPECT_EQ(NoteRowLooks::isCurrent(start, position), c.current);
    }
}

TEST(CurrentRowObject, NotifiesOnlyWhenTheRowTurnsCurrentOrStops)
{
    CurrentRow row;
    // The spy is in place before the start is set, so a signal sent for a start that has no
    // position yet would push the count above two.
    QSignalSpy flips(&row, &CurrentRow::currentChanged);
    row.setStartMs(5000.0);
    // The second 5000 and the 5500 are there to send nothing: each leaves the row's answer as the
    // position before it did.
    for (const double ms : {4750.0, 5000.0, 5000.0, 5250.0, 5500.0})
        row.setCurrentMs(ms);
    EXPECT_EQ(flips.size(), 2) << "on at 5000, off at 5250";
    row.setCurrentMs(5000.0);
    EXPECT_TRUE(row.current());
    row.setCurrentMs(QVariant()); // the player let go of the note
    EXPECT_FALSE(row.current());
    // The row is made current again first, so that losing its start, not its position, is what
    // ends it this time.
    row.setCurrentMs(5000.0);
    row.setStartMs(QVariant::fromValue(nullptr));
    EXPECT_FALSE(row.current());
}

TEST(MomentChipLook, RoomFadeTintAndHelpFollowTheRowAndThePointer)
{
    // Without a moment: no room, whatever the row says.
    for (const bool flag : {false, true}) {
        const ChipLook look = chipLook(none, flag, flag, flag);
        EXPECT_FALSE(look.room);
        EXPECT_TRUE(look.clock.isEmpty());
    }
    struct Case {
        bool shown, current, hovering;
        double opacity;
        bool lit;
    };
    const Case cases[] = {
        {false, false, false, 0, false}, // hidden, keeps its room
        {true, false, false, 1, false},  // the row is hovered
        {false, true, false, 1, true},   // current: shows lit with the pointer away
        {true, false, true, 1, true},    // the pointer over the chip itself
        {true, true, true, 1, true},
    };
    for (const Case &c : cases) {
        const ChipLook look = chipLook(65000, c.shown, c.current, c.hovering);
        EXPECT_TRUE(look.room);
        // The expected opacity is 1 when the row's hover or the current row calls for the chip,
        // and stays 1 when both do, as in the last case.
        EXPECT_EQ(look.opacity(), c.opacity);
        // Only the row's hover fades; becoming current changes at once.
        EXPECT_EQ(look.fade, c.shown ? 1 : 0);
        EXPECT_EQ(look.pinned, c.current);
        // Lit means current or with the pointer on the chip itself. Hovering elsewhere on the row
        // shows the chip but leaves it in the plain fill with tertiary text.
        EXPECT_EQ(look.tint, c.lit ? Theme::alpha(Theme::primary(), 0.22) : Theme::fill());
        EXPECT_EQ(look.textColor, c.lit ? Theme::text() : Theme::tertiary());
    }
    EXPECT_EQ(chipLook(65000, false, false, false).clock, "1:05");
    EXPECT_EQ(chipLook(65000, false, false, false).help, "Play from 1:05");
    // 3723 s is 1 h, 2 min and 3 s. With an hour in front the minutes are padded to two digits,
    // while the 65 s above read 1:05 with a bare minute.
    EXPECT_EQ(chipLook(3723000, false, false, false).clock, "1:02:03");
    EXPECT_EQ(chipLook(3723000, false, false, false).help, "Play from 1:02:03");

    // The map form takes the moment as a QVariant: an invalid one counts as no moment even with
    // all three flags on, and the double 65000.0 reads as the same 65 s as the integer above.
    const QVariantMap map = NoteRowLooks::chip(QVariant(), true, true, true);
    EXPECT_FALSE(map.value("room").toBool());
    EXPECT_EQ(NoteRowLooks::chip(65000.0, false, true, false).value("clock").toString(), "1:05");
}

TEST(NoteTabsLook, LabelsValuesCountsHelpTextsAndAnUnknownSelection)
{
    const QString key = QKeySequence(Qt::CTRL | Qt::Key_T).toString(QKeySequence::NativeText);
    // The help texts expected below are put together from this key, so a mismatch ends the test
    // here instead of failing case after case.
    ASSERT_EQ(tabSwitchKey(), key);
    // U+2318 is the Command key's sign, which Qt writes for Ctrl on macOS, so this expectation is
    // one for the other desktops.
    EXPECT_FALSE(key.contains(QChar(0x2318))) << "the key reads as this desktop writes it";
    const QString summaryOther = "AI Summary (" + key + ")";
    const QString transcriptOther = "Transcript (" + key + ")";
    struct Case {
        QString selection;
        qint64 count;
        bool summary, transcript;
        QString summaryHelp, transcriptHelp, countText;
        int index;
    };
    // A tab's help is its bare label while it is selected and gains the key while it is not, so an
    // unknown selection puts the key on both. The count is written only above zero: 12 gives "12",
    // while 0 and -2 give an empty text. The match is exact, so "notes" in lower case selects
    // nothing.
    const Case cases[] = {
        {"Notes", 0, true, false, "AI Summary", transcriptOther, "", 0},
        {"Transcript", 12, false, true, summaryOther, "Transcript", "12", 1},
        // The label is not the value; any other value selects neither tab.
        {"AI Summary", 3, false, false, summaryOther, transcriptOther, "3", -1},
        {"notes", 1, false, false, summaryOther, transcriptOther, "1", -1},
        {"", -2, false, false, summaryOther, transcriptOther, "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.toStdString());
        const QList<NoteTab> tabs = noteTabs(c.selection, c.count, key);
        // Both entries are indexed below, so a list of another length has to stop the test before
        // that.
        ASSERT_EQ(tabs.size(), 2);
        EXPECT_EQ(tabs[0].value, "Notes");
        EXPECT_EQ(tabs[0].label, "AI Summary");
        EXPECT_EQ(tabs[0].count, "") << "the summary tab never shows a count";
        EXPECT_EQ(tabs[1].value, "Transcript");
        EXPECT_EQ(tabs[1].label, "Transcript");
        EXPECT_EQ(tabs[1].count, c.countText);
        EXPECT_EQ(tabs[0].selected, c.summary);
        EXPECT_EQ(tabs[1].selected, c.transcript);
        EXPECT_EQ(tabs[0].help, c.summaryHelp);
        EXPECT_EQ(tabs[1].help, c.transcriptHelp);
        EXPECT_EQ(tabs[0].textColor, c.summary ? Theme::text() : Theme::secondary());
        EXPECT_EQ(tabs[1].textColor, c.transcript ? Theme::text() : Theme::secondary());
        // The index follows the order of noteTabs: 0 for the summary, 1 for the transcript and -1
        // when neither is selected.
        EXPECT_EQ(NoteRowLooks::selectedTab(c.selection), c.index);
        // No key is passed here, yet the help must equal the text built from the key above. That
        // works because the map form uses this desktop's key, which the first assertion tied to
        // the expected one.
        EXPECT_EQ(NoteRowLooks::tabs(c.selection, int(c.count)).at(1).toMap().value("help").toString(),
                  c.transcriptHelp);
    }
}

TEST(TakeawayLook, ASplitLineHasASemiboldLeadOverTheRest)
{
    // The dash and the spaces around it belong to neither part.
    const TakeawayLook split = takeawayLook(QStringLiteral("Budget \u2014 approved for Q3"));
    EXPECT_EQ(split.lead, "Budget");
    EXPECT_EQ(split.rest, "approved for Q3");
    EXPECT_EQ(split.leadWeight, QFont::DemiBold);
    EXPECT_EQ(split.leadOpacity, 1.0);

    // Three lines that must stay whole. The second has a colon followed by a space and more words
    // and still does not split, as it opens with a web address; the third has nothing but a space
    // after its colon, and both its outer spaces have to survive.
    for (const QString &line : {QStringLiteral("Ship it on Friday"), QStringLiteral("https://x.test: a link"),
                                QStringLiteral(" Ends with a colon: ")}) {
        const TakeawayLook whole = takeawayLook(line);
        EXPECT_EQ(whole.lead, line) << "the whole line, untrimmed";
        // The rest is absent here, not an empty string; that is how a caller tells a whole line
        // from a split one.
        EXPECT_FALSE(whole.rest);
        EXPECT_EQ(whole.leadWeight, QFont::Normal);
        EXPECT_EQ(whole.leadOpacity, 0.9);
    }
    // A colon with a space after it splits a line as the dash does, and the map reports this in
    // its own flag.
    const QVariantMap map = NoteRowLooks::takeaway(QStringLiteral("Owner: Ada"));
    EXPECT_TRUE(map.value("split").toBool());
    EXPECT_EQ(map.value("lead").toString(), "Owner");
    EXPECT_EQ(map.value("rest").toString(), "Ada");
}

TEST(TopicStarts, AShortOrNullStartListLeavesThosePointsWithoutAMoment)
{
    // Gaps keep their place in the list: the null and the unset entry at 1 and 2 do not move 4000
    // away from index 3. An int and a double both come back as whole milliseconds.
    const QVariantList starts{1000, QVariant::fromValue(nullptr), QVariant(), 4000.0};
    EXPECT_EQ(NoteRowLooks::startAt(starts, 0), QVariant(qint64(1000)));
    EXPECT_FALSE(NoteRowLooks::startAt(starts, 1).isValid());
    EXPECT_FALSE(NoteRowLooks::startAt(starts, 2).isValid());
    EXPECT_EQ(NoteRowLooks::startAt(starts, 3), QVariant(qint64(4000)));
    EXPECT_FALSE(NoteRowLooks::startAt(starts, 4).isValid()) << "past the end of the list";
    EXPECT_FALSE(NoteRowLooks::startAt(QVariant(), 0).isValid());
}

TEST(OwnerAndDue, RunsColoursAndWeights)
{
    const int regular = QFont::Normal, medium = QFont::Medium;
    const QString dot = QStringLiteral(" \u00B7 ");
    struct Case {
        const char *name;
        std::optional<QString> assignee;
        bool mine;
        std::optional<QString> due;
        bool today, done;
        QList<TextRun> runs;
    };
    // Being mine lifts the name to the secondary colour and medium weight, and being due today
    // lifts the due label to the full text colour and medium weight; the dot gets neither. The
    // flag decides, not the spelling, and the name is shown as given, "ME" included. The dot
    // appears only between two runs, so a name or a due label alone has none.
    const Case cases[] = {
        {"mine, due today",
         "You",
         true,
         "Today",
         true,
         false,
         {{"You", Theme::secondary(), medium}, {dot, Theme::tertiary(), regular}, {"Today", Theme::text(), medium}}},
        {"someone else, due later",
         "Ada",
         false,
         "Fri",
         false,
         false,
         {{"Ada", Theme::tertiary(), regular}, {dot, Theme::tertiary(), regular}, {"Fri", Theme::tertiary(), regular}}},
        {"done: faint colours, weights kept",
         "ME",
         true,
         "Today",
         true,
         true,
         {{"ME", faintDone(), medium}, {dot, faintDone(), regular}, {"Today", faintDone(), medium}}},
        {"due without an assignee: no separator",
         noText,
         false,
         "Mar 5",
         false,
         false,
         {{"Mar 5", Theme::tertiary(), regular}}},
        {"an empty assignee counts as none",
         QString(),
         false,
         "Tomorrow",
         false,
         false,
         {{"Tomorrow", Theme::tertiary(), regular}}},
        {"assignee without a due label: nothing after it",
         "Grace",
         false,
         noText,
         false,
         false,
         {{"Grace", Theme::tertiary(), regular}}},
        {"neither", noText, false, noText, false, false, {}},
    };
    // Whole lists are compared, so an extra, missing or swapped run fails a case just as a wrong
    // colour does.
    for (const Case &c : cases)
        EXPECT_EQ(ownerAndDueRuns(c.assignee, c.mine, c.due, c.today, c.done), c.runs) << c.name;
}

TEST(ActionItemLook, SublineRingAndTextFollowTheItem)
{
    // Error before the offer before the owner line.
    EXPECT_EQ(sublineFor(true, true, true, false), Subline::Error);
    // The flags are, in order: an error to show, a done item, an undo offer standing, and an owner
    // line with nothing in it. An error shows even when the owner line is empty.
    EXPECT_EQ(sublineFor(true, false, false, true), Subline::Error);
    EXPECT_EQ(sublineFor(false, true, true, false), Subline::Undo);
    EXPECT_EQ(sublineFor(false, false, true, false), Subline::Owner) << "no offer on an open item";
    EXPECT_EQ(sublineFor(false, true, false, false), Subline::Owner);
    // With no error, no offer and nothing to write about owner or due date, the row has no subline
    // at all.
    EXPECT_EQ(sublineFor(false, true, false, true), Subline::None);

    struct RingCase {
        bool done, pending, hovering;
        QColor disc, outline;
        QString glyph, help;
    };
    const QColor clear(Qt::transparent);
    // Hovering brightens the outline of an open ring from 0.3 to 0.65 and changes nothing on a
    // done one. A pending change puts the spinner in place of the glyph, while disc, outline and
    // help still follow the done flag. The help names what a click would do, so an open item reads
    // "Mark done".
    const RingCase rings[] = {
        {false, false, false, clear, QColor::fromRgbF(1, 1, 1, 0.3f), "", "Mark done"},
        {false, false, true, clear, QColor::fromRgbF(1, 1, 1, 0.65f), "", "Mark done"},
        {true, false, false, Theme::primary(), Theme::primary(), "check", "Mark open"},
        {true, false, true, Theme::primary(), Theme::primary(), "check", "Mark open"},
        {false, true, false, clear, QColor::fromRgbF(1, 1, 1, 0.3f), "spinner", "Mark done"},
        {true, true, false, Theme::primary(), Theme::primary(), "spinner", "Mark open"},
    };
    for (const RingCase &r : rings) {
        const RingLook look = ringLook(r.done, r.pending, r.hovering);
        EXPECT_EQ(look.disc, r.disc);
        EXPECT_EQ(look.outline, r.outline);
        EXPECT_EQ(look.glyph, r.glyph);
        EXPECT_EQ(look.help, r.help);
    }

    // The view's map: only "done" exactly is done.
    struct ItemCase {
        QVariant status;
        QVariant error;
        bool showUndo;
        bool done;
        QString subline;
    };
    // The offer flag is on for "Done" and for the missing status as well, to show that both count
    // as open and fall back to the owner line. The error beats an offer that would otherwise show.
    const ItemCase items[] = {
        {"done", QVariant(), true, true, "undo"},
        {"done", QVariant(), false, true, "owner"},
        {"Done", QVariant(), true, false, "owner"},
        {QVariant(), QVariant(), true, false, "owner"},
        {"done", QStringLiteral("Couldn't save the change."), true, true, "error"},
        {"open", QVariant::fromValue(nullptr), false, false, "owner"},
    };
    for (const ItemCase &c : items) {
        // The assignee keeps the owner line from being empty, so "owner" is what remains in these
        // cases when neither an error nor an offer applies.
        QVariantMap item{{"text", "Send the deck"}, {"assignee", "you"}, {"isMine", true}};
        // An unset status is left out of the map, so that case is about a missing key and not
        // about a null value under it.
        if (c.status.isValid())
            item.insert("status", c.status);
        const QVariantMap look = NoteRowLooks::actionItem(item, c.error, c.showUndo);
        EXPECT_EQ(look.value("done").toBool(), c.done) << c.status.toString().toStdString();
        EXPECT_EQ(look.value("struck").toBool(), c.done);
        EXPECT_EQ(look.value("textOpacity").toDouble(), c.done ? 0.42 : 0.9);
        EXPECT_EQ(look.value("subline").toString(), c.subline);
        // An unset error and a null pointer both give an empty text, and neither makes the subline
        // an error.
        EXPECT_EQ(look.value("errorText").toString(), c.error.isNull() ? QString() : c.error.toString());
        EXPECT_EQ(NoteRowLooks::isDone(item), c.done);
    }
    // Without an assignee or a due label there are no runs, and the map names the missing subline
    // with an empty string.
    const QVariantMap bare = NoteRowLooks::actionItem(QVariantMap{{"text", "Alone"}}, QVariant(), false);
    EXPECT_EQ(bare.value("subline").toString(), "");
    EXPECT_TRUE(bare.value("runs").toList().isEmpty());
    EXPECT_EQ(NoteRowLooks::actionItem(QVariant(), QVariant(), false).value("subline").toString(), "")
        << "no item yet draws an empty row";
}

TEST(ActionItemMap, CarriesTheItemAndItsDerivedTexts)
{
    // Locale, zone and instant are fixed, so that whether 2026-03-04 reads as "Today" does not
    // depend on the day or the machine the test runs on.
    DateLabels::Context context;
    context.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    context.zone = QTimeZone::utc();
    context.now = QDateTime(QDate(2026, 3, 4), QTime(15, 0), QTimeZone::utc()); // a Wednesday

    ActionItem item;
    item.text = "Send <b>the</b> deck";
    item.assignee = "You";
    item.dueDate = "2026-03-04";
    item.status = "open";
    item.startMs = 61000;
    const QVariantMap map = actionItemMap(item, context);
    // Markup goes into the map as typed, neither escaped nor stripped.
    EXPECT_EQ(map.value("text").toString(), item.text);
    EXPECT_EQ(map.value("assignee").toString(), "You");
    // Nothing set on the item says whose it is, so this has to come from the assignee "You".
    EXPECT_TRUE(map.value("isMine").toBool());
    EXPECT_EQ(map.value("dueLabel").toString(), "Today");
    EXPECT_TRUE(map.value("dueIsToday").toBool());
    EXPECT_EQ(map.value("startMs").toLongLong(), 61000);
    EXPECT_FALSE(map.contains("dueHint"));

    ActionItem bare;
    bare.text = "Think";
    bare.dueHint = "next sprint";
    const QVariantMap other = actionItemMap(bare, context);
    // An unset field gets no key at all, so a missing start cannot be read as 0 and taken for the
    // beginning of the recording.
    EXPECT_FALSE(other.contains("assignee"));
    EXPECT_FALSE(other.contains("status"));
    EXPECT_FALSE(other.contains("startMs"));
    EXPECT_FALSE(other.value("isMine").toBool());
    // With no due date to turn into a label, the hint serves as the label, word for word.
    EXPECT_EQ(other.value("dueLabel").toString(), "next sprint");
    // Passing one function's map to the other checks that the keys written are the keys read. The
    // hint comes out as a single run, with no dot, since there is no assignee.
    const QVariantMap look = NoteRowLooks::actionItem(other, QVariant(), false);
    ASSERT_EQ(look.value("runs").toList().size(), 1);
    EXPECT_EQ(look.value("runs").toList().first().toMap().value("text").toString(), "next sprint");
}

TEST(ParticipantRows, KeepOrderAndGiveARoleOnlyWhenKnown)
{
    // Zoe stays ahead of Ada, so the rows follow the input and are not sorted by name. A role that
    // is not known leaves out its key.
    const QVariantList rows = participantRows({{"Zoe", std::nullopt}, {"Ada", QString("CFO")}, {"Bo", QString()}});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value("name").toString(), "Zoe");
    EXPECT_FALSE(rows[0].toMap().contains("role"));
    EXPECT_EQ(rows[1].toMap().value("role").toString(), "CFO");
    EXPECT_EQ(rows[2].toMap().value("name").toString(), "Bo");
}

// The undo offer on the fake clock.
class UndoOfferTest : public ::testing::Test {
protected:
    // The offer gets the fake clock before any test calls setDone, so no wait can start on another
    // clock.
    void SetUp() override { offer->setClock(&clock); }
    /// Cancelled sleeps leave the clock from the event loop.
    bool settled(int sleeps)
    {
        // The count must match exactly, so a sleep left over holds this back just as a missing one
        // does.
        return waitUntil([&] { return clock.pendingSleeps() == sleeps; });
    }

    // Declared before the offer and therefore destroyed after it, so the clock outlives whatever
    // still waits on it.
    Platform::Sim::FakeClock clock;
    // Held by pointer so that a test can destroy the offer while its time is still running.
    std::unique_ptr<UndoOffer> offer = std::make_unique<UndoOffer>();
};

TEST_F(UndoOfferTest, AnItemFirstSeenDoneOffersNothing)
{
    // Going from unknown to done is not a tick: an offer needs an item that was known to be open.
    // With nothing pending on the clock, no timer was started either, and hearing "done" again
    // changes nothing.
    offer->setDone(QVariant()); // not known yet
    offer->setDone(true);
    EXPECT_FALSE(offer->shown());
    EXPECT_EQ(clock.pendingSleeps(), 0);
    offer->setDone(true);
    EXPECT_FALSE(offer->shown());
}

TEST_F(UndoOfferTest, BecomingDoneOffersUndoForFourSecondsOfContinuousTime)
{
    // The item has to be known as open first. The spy comes after this, so its two signals are the
    // offer appearing and the offer ending.
    offer->setDone(false);
    QSignalSpy shown(offer.get(), &UndoOffer::shownChanged);
    offer->setDone(true);
    EXPECT_TRUE(offer->shown());
    // The two steps close in on the limit: the offer still stands at 3999 ms and is gone at 4000
    // ms.
    clock.advance(3999ms);
    EXPECT_TRUE(offer->shown());
    clock.advance(1ms);
    EXPECT_FALSE(offer->shown());
    EXPECT_EQ(shown.size(), 2);

    // Time asleep counts.
    offer->setDone(false);
    offer->setDone(true);
    // Makes sure that exactly the sleep of this second offer is on the clock before the system
    // sleep begins.
    ASSERT_TRUE(settled(1));
    clock.systemSleep(4s);
    EXPECT_FALSE(offer->shown());
}

TEST_F(UndoOfferTest, ReopeningHidesAtOnceAndASecondTickGetsAFreshOffer)
{
    offer->setDone(false);
    offer->setDone(true);
    clock.advance(1s);
    offer->setDone(false); // "Undo"
    EXPECT_FALSE(offer->shown());
    ASSERT_TRUE(settled(0)) << "reopening cancels the withdrawal";
    clock.advance(1s);
    offer->setDone(true); // ticked again, 2 s after the first
    EXPECT_TRUE(offer->shown());
    // Counted from the first tick, the item was reopened at 1 s and ticked again at 2 s, so this
    // lands at 4.5 s. The first offer would have ended at 4 s; the second is due at 6 s, which the
    // last 1.5 s reach exactly.
    clock.advance(2s + 500ms); // past where the first offer would have ended
    EXPECT_TRUE(offer->shown()) << "the first timer cut the second offer short";
    clock.advance(1500ms);
    EXPECT_FALSE(offer->shown());
}

TEST_F(UndoOfferTest, ACancelledTimerChangesNothingAndTheRowGoingAwayEndsIt)
{
    offer->setDone(false);
    offer->setDone(true);
    // The event loop gets no turn between these calls, so the first sleep may still be on the
    // clock, already cancelled, when the second offer starts. Waiting for a count of one lets it
    // finish, and its end must not touch the new offer.
    offer->setDone(false);
    offer->setDone(true);
    EXPECT_TRUE(offer->shown());
    ASSERT_TRUE(settled(1));
    EXPECT_TRUE(offer->shown()) << "the cancelled withdrawal ended and hid the offer";
    offer.reset(); // the row goes away mid-offer
    // Destroying the offer has to take its sleep off the clock; one left behind would wake in the
    // advance below with its offer gone.
    ASSERT_TRUE(settled(0));
    clock.advance(10s); // nothing left to wake
}

TEST_F(UndoOfferTest, AWrappedClockServesAsWell)
{
    Platform::Sim::FakeClock other;
    NoteClock wrapped(other);
    // Replaces the clock from SetUp while no offer is running, so the whole wait takes place on
    // the new one.
    offer->setClock(&wrapped);
    offer->setDone(false);
    offer->setDone(true);
    // The fixture's clock runs past the four seconds first, which would end an offer still tied to
    // it. Then 4 s on the other clock alone have to be enough.
    clock.advance(5s);
    EXPECT_TRUE(offer->shown()) << "waits on the wrapped clock, not another";
    other.advance(4s);
    EXPECT_FALSE(offer->shown());
}
