/*
 * Checks how a Spotter request body is put together, from tidying one text to the finished message
 * and context. One suite gives raw text and a limit to trimmed(), one turns conversation turns
 * into labelled lines that fit a given room, and one runs build(), whose context joins such
 * results under headings. These three are tables of cases; a last test sends oversized input
 * through build() to check its limits together.
 */
#include "Features/Spotter/SpotterText.h"
#include "SpotterTurns.h"

#include "Models/TextUnits.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Fixes the id and the last flag, which the cases do not vary. Notes come before useScreen here
// but after it in the struct, so a case can give a prompt and notes and leave the screen on by
// default.
SpotterMode mode(const char *name, const char *prompt = "", const char *notes = "", bool useScreen = true)
{
    return SpotterMode{u8("m"), u8(name), u8(prompt), useScreen, u8(notes), false};
}

} // namespace

struct TidyCase {
    const char *name;
    const char *text;
    // Counted in graphemes, not UTF-16 units: with a limit of 2 the thumbs-up case keeps two emoji
    // of four units each.
    qsizetype limit;
    const char *expected;
};

class SpotterTidy : public ::testing::TestWithParam<TidyCase> {};

TEST_P(SpotterTidy, KeepsDistinctCollapsedLinesWithinTheLimit)
{
    EXPECT_EQ(SpotterText::trimmed(u8(GetParam().text), GetParam().limit), u8(GetParam().expected));
}

// Line breaks count toward the limit. With a limit of 6, "abc" and "de" make 3 + 1 + 2 = 6 and
// both stay, while "abc" and "defgh" would make 9, so the text ends at "abc"; the later "i" would
// fit but is not tried. The string with every line break is written in pieces because a hex escape
// takes in all hex digits after it, so "\x0b" directly before "c" would be read as one longer
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpotterTidy,
    ::testing::Values(TidyCase{"RunsOfSpaceCollapse", "  Total \t due:\u00a0\u3000 42  ", 100, "Total due: 42"},
                      TidyCase{"BlankLinesGo", "one\n\n \t \r\n\ntwo", 100, "one\ntwo"},
                      TidyCase{"RepeatsKeepTheFirst", "Inbox\nHello\n Inbox \nHello\nBye", 100, "Inbox\nHello\nBye"},
                      TidyCase{"EveryLineBreakSplits",
                               "a\rb\x0b"
                               "c\x0c"
                               "d\u0085e\u2028f\u2029g",
                               100, "a\nb\nc\nd\ne\nf\ng"},
                      TidyCase{"AFirstLineTooLongIsCut", "abcdefghij\nk", 6, "abcdef"},
                      TidyCase{"ALaterLineThatCrossesEndsTheText", "abc\ndefgh\ni", 6, "abc"},
                      TidyCase{"ALineThatFitsExactlyStays", "abc\nde", 6, "abc\nde"},
                      TidyCase{"CharactersAreWhatTheUserSees", "👍🏽👍🏽👍🏽\né", 2, "👍🏽👍🏽"},
                      TidyCase{"OnlyBlanksGiveNothing", " \n\t\n\u2028 ", 100, ""},
                      TidyCase{"NoRoomGivesNothing", "abc", 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct ConversationCase {
    const char *name;
    QList<Turn> turns;
    // Ids of turns already sent with an earlier question. An empty set means there was no such
    // question, so no marker is expected although every turn is unseen.
    QSet<QString> seen;
    qsizetype room;
    QStringList expected;
};

class SpotterConversation : public ::testing::TestWithParam<ConversationCase> {};

TEST_P(SpotterConversation, WritesLabelledLinesMarksNewTurnsAndDropsTheOldest)
{
    EXPECT_EQ(SpotterRequest::conversation(GetParam().turns, GetParam().seen, GetParam().room), GetParam().expected);
}

const QString marker = QString::fromLatin1(SpotterRequest::newTurnsMarker);

// The marker is 28 characters and costs 29 with its line break, and "Them: bb" costs 9, so a room
// of 38 holds just those two and "Me: aaaa" goes. Without a marker the two turns cost 18: a room
// of 17 loses the older one, and 8 is too small even for the newest. A blank turn writes no line,
// so the marker waits for the next unseen turn with text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpotterConversation,
    ::testing::Values(
        ConversationCase{
            "FirstQuestionHasNoMarker", {me("1", "hi"), them("2", "yo")}, {}, 100, {u8("Me: hi"), u8("Them: yo")}},
        ConversationCase{"MarkerBeforeTheFirstUnseenTurn",
                         {me("1", "hi"), them("2", "yo"), me("3", "ok")},
                         {u8("1")},
                         100,
                         {u8("Me: hi"), marker, u8("Them: yo"), u8("Me: ok")}},
        ConversationCase{"AllSeenHasNoMarker",
                         {me("1", "hi"), them("2", "yo")},
                         {u8("1"), u8("2")},
                         100,
                         {u8("Me: hi"), u8("Them: yo")}},
        ConversationCase{"ABlankTurnCarriesNoMarker",
                         {me("1", "hi"), them("2", " \n\t"), mine("3", "ok")},
                         {u8("1")},
                         100,
                         {u8("Me: hi"), marker, u8("Me: ok")}},
        ConversationCase{
            "LineBreaksInsideATurnMakeOneLine", {them("1", "\n so \n\n  then \t")}, {}, 100, {u8("Them: so then")}},
        // "Me: aaaa" and "Them: bb" cost 9 each.
        ConversationCase{"TheOldestGoesFirst", {me("1", "aaaa"), them("2", "bb")}, {}, 17, {u8("Them: bb")}},
        ConversationCase{"TheNewestStaysWhileItFitsAlone", {me("1", "aaaa"), them("2", "bb")}, {}, 9, {u8("Them: bb")}},
        ConversationCase{"NothingFitsNothingIsSent", {me("1", "aaaa"), them("2", "bb")}, {}, 8, {}},
        ConversationCase{
            "TheMarkerIsDroppedLikeALine", {me("1", "aaaa"), them("2", "bb")}, {u8("1")}, 38, {marker, u8("Them: bb")}},
        ConversationCase{"NoRoomNoLines", {me("1", "hi")}, {}, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct BuildCase {
    const char *name;
    SpotterMode mode;
    // No value when no screen text was read; a text of blanks gives the same context.
    std::optional<QString> screen;
    QList<Turn> turns;
    QSet<QString> seen;
    QString typed;
    QString message;
    QString context;
};

class SpotterBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(SpotterBuild, ComposesTheMessageAndTheContext)
{
    const BuildCase &c = GetParam();
    const SpotterBody body = SpotterRequest::build(c.mode, c.screen, c.turns, c.seen, c.typed, u8("Europe/Paris"));
    EXPECT_EQ(body.message, c.message);
    EXPECT_EQ(body.context, c.context);
    EXPECT_EQ(body.tz, u8("Europe/Paris"));
    EXPECT_TRUE(body.ephemeral);
}

const QString standing = QString::fromLatin1(SpotterRequest::standingRequest);

// The prompt follows the mode line directly, while notes, screen and conversation each start after
// an empty line under their own heading. A part that is blank once tidied takes its heading with
// it, but an empty mode name still leaves "Mode: " with its trailing space.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpotterBuild,
    ::testing::Values(
        BuildCase{"NothingTypedAsksTheStandingRequest",
                  mode("General"),
                  {},
                  {},
                  {},
                  u8(" \n\t "),
                  standing,
                  u8("Mode: General")},
        BuildCase{"TheTypedQuestionIsTrimmed",
                  mode("General"),
                  {},
                  {},
                  {},
                  u8("\n\n  What now?  \n"),
                  u8("What now?"),
                  u8("Mode: General")},
        BuildCase{"ANameIsUsedAsStoredEvenEmpty", mode(""), {}, {}, {}, u8("q"), u8("q"), u8("Mode: ")},
        BuildCase{"PromptAndNotesAreTrimmed",
                  mode("Sales", "  Be brief. \n", "\nPrice: 10\n"),
                  {},
                  {},
                  {},
                  u8("q"),
                  u8("q"),
                  u8("Mode: Sales\nBe brief.\n\nMy notes:\nPrice: 10")},
        BuildCase{"ScreenTextIsTidied",
                  mode("General"),
                  u8("Inbox\n\nInbox\n  Hello   there "),
                  {},
                  {},
                  u8("q"),
                  u8("q"),
                  u8("Mode: General\n\nScreen (text read from the front window):\nInbox\nHello there")},
        BuildCase{"AModeWithoutTheScreenLeavesItOut",
                  mode("Mock", "", "", false),
                  u8("Inbox"),
                  {},
                  {},
                  u8("q"),
                  u8("q"),
                  u8("Mode: Mock")},
        BuildCase{"BlankScreenTextLeavesNoHeading",
                  mode("General"),
                  u8(" \n "),
                  {},
                  {},
                  u8("q"),
                  u8("q"),
                  u8("Mode: General")},
        BuildCase{"TheConversationComesLast",
                  mode("General"),
                  u8("Inbox"),
                  {me("1", "hi"), them("2", "yo")},
                  {u8("1")},
                  u8("q"),
                  u8("q"),
                  u8("Mode: General\n\nScreen (text read from the front window):\nInbox\n\nConversation:\nMe: hi\n"
                     "(New since my last question)\nThem: yo")},
        BuildCase{"TurnsWithoutTextAddNoBlock",
                  mode("General"),
                  {},
                  {me("1", "  ")},
                  {},
                  u8("q"),
                  u8("q"),
                  u8("Mode: General")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpotterBuildLimits, CutsEachPartAndKeepsTheNewestTurnsWithinTheBudget)
{
    const QString typed = QString(9000, u'q');
    const QString notes = QString(9000, u'n');
    QStringList screen;
    // The numbers keep the rows distinct; equal rows would be dropped as repeats and the screen
    // text would not reach its limit.
    for (int i = 0; i < 100; ++i)
        screen << QStringLiteral("row %1 ").arg(i) + QString(100, u's');
    QList<Turn> turns;
    // Odd numbers are the other side's turns, so the newest, 39, has to come out labelled "Them:".
    for (int i = 0; i < 40; ++i)
        turns << Turn{QString::number(i),
                      i % 2 ? Turn::Who::other : Turn::Who::you,
                      {},
                      0,
                      QStringLiteral("turn %1 ").arg(i) + QString(500, u't')};

    const SpotterBody body =
        SpotterRequest::build(mode("Notes", "", qPrintable(notes)), screen.join(u'\n'), turns, {}, typed, u8("UTC"));

    EXPECT_EQ(body.message, QString(8000, u'q'));
    const QStringList blocks = body.context->split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 4); // mode head and notes, screen, conversation
    // The mode head and the notes share one limit, so the separator that the split removed is put
    // back and counted too.
    EXPECT_EQ(TextUnits::graphemeCount(blocks[0] + u8("\n\n") + blocks[1]), 8000);
    // The 42 are the screen heading and its line break, which come on top of the 6000 for the
    // text. The block may be shorter, because a row that would cross the limit is left out whole.
    EXPECT_LE(TextUnits::graphemeCount(blocks[2]), 6000 + 42);
    EXPECT_LT(TextUnits::graphemeCount(*body.context), 24000);
    EXPECT_TRUE(blocks[3].endsWith(QStringLiteral("Them: turn 39 ") + QString(500, u't')));
    EXPECT_FALSE(blocks[3].contains(QStringLiteral("turn 0 ")));
}
