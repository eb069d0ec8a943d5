// The proactive loop's rules as tables: new turns and their keys, the heard
// batch's folding and cuts, the trigger, the cards kept, the follow-up
// context and pairs, the offers' expiry and the echo test.

#include "Backend/APIError.h"
#include "Features/Spotter/ProactiveLoop.h"
#include "SpotterTurns.h"
#include "Support/CaseName.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

using namespace Velto;
using namespace Velto::Testing;
namespace Loop = Velto::ProactiveLoop;

namespace {

// The count is of copies of the whole decoded string, not of QChars. One "👍🏽" is four UTF-16
// units, so 4000 copies make a string of length 16000, and size() on such a result is not the
// number of visible characters.
QString repeat(const char *utf8, qsizetype times)
{
    return u8(utf8).repeated(times);
}

// Turns t1..tn from the other side, each saying its own id.
QList<Turn> numbered(int n)
{
    // Numbering starts at 1, so turn "t5" sits at index 4. The batch cases and the context test
    // count on both the ids and the "line N" texts following this order.
    QList<Turn> out;
    for (int i = 1; i <= n; ++i)
        out << them(QStringLiteral("t%1").arg(i), QStringLiteral("line %1").arg(i));
    return out;
}

// Keeps order and repeats, so comparing the result also catches a reordered, lost or doubled turn.
QStringList ids(const QList<Turn> &turns)
{
    QStringList out;
    for (const Turn &turn : turns)
        out << turn.id;
    return out;
}

// Leaves the speaker out, so a test that cares who spoke has to compare whole ProactiveTurn values
// instead.
QStringList texts(const QList<ProactiveTurn> &turns)
{
    QStringList out;
    for (const ProactiveTurn &turn : turns)
        out << turn.text;
    return out;
}

} // namespace

TEST(ProactiveLoop, SentKeyIsTheIdTheSeparatorAndTheTextAsStored)
{
    // The leading space, the inner newline and the trailing space all have to survive. Were the
    // key trimmed or folded, a turn whose white space changed would still look sent.
    EXPECT_EQ(Loop::sentKey(me("t1", " Hi\nthere ")), u8("t1\x1f Hi\nthere "));
}

// The sent set holds full keys in the form sentKey builds, while the expected list holds bare turn
// ids.
struct PendingCase {
    std::string name;
    QList<Turn> turns;
    QSet<QString> sent;
    QStringList expected;
};

class ProactivePending : public ::testing::TestWithParam<PendingCase> {};

TEST_P(ProactivePending, ReturnsTheTurnsWithTextNotYetSent)
{
    // Since the key includes the text, a turn that keeps its id but gains words no longer matches
    // its old key and comes back as pending.
    EXPECT_EQ(ids(Loop::pending(GetParam().turns, GetParam().sent)), GetParam().expected);
}

// In these literals the \x1f escape ends only because "o" is not a hex digit; a text starting with
// 0-9 or a-f would be swallowed into it and needs a split literal. The blank row covers wide,
// line-separator and no-break spaces, but a zero-width space is not white space and so counts as
// text. Equal turns within one call are both returned, because only the sent set filters them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactivePending,
    ::testing::Values(
        PendingCase{
            "NothingSentAllInOrder", {them("a", "one"), me("b", "two"), mine("c", "three")}, {}, {"a", "b", "c"}},
        PendingCase{"ASentTurnIsNotPending", {them("a", "one"), me("b", "two")}, {u8("a\x1fone")}, {"b"}},
        PendingCase{"ATurnThatGrewIsPendingAgain", {them("a", "one more")}, {u8("a\x1fone")}, {"a"}},
        PendingCase{"TheKeyIsNotTrimmed", {them("a", "one ")}, {u8("a\x1fone")}, {"a"}},
        PendingCase{"TheKeyNeedsTheSeparator", {them("a", "one")}, {u8("a one"), u8("aone")}, {"a"}},
        PendingCase{"BlankTurnsAreSkipped",
                    {them("a", " \n\t"), me("b", "\u3000\u2028\u00a0"), them("c", "\u200b")},
                    {},
                    {"c"}},
        PendingCase{"TwoEqualTurnsAreBothReturned", {them("a", "one"), them("a", "one")}, {}, {"a", "a"}}),
    Testing::caseName<PendingCase>);

struct BatchCase {
    std::string name;
    QList<Turn> turns;
    QList<ProactiveTurn> expected;
};

class ProactiveBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ProactiveBatch, SendsTheNewestTurnsFoldedAndCut)
{
    // Compares speaker and text together, in order. The input here is not filtered first, so what
    // happens to blank turns is up to batch itself.
    EXPECT_EQ(Loop::batch(GetParam().turns), GetParam().expected);
}

namespace {

// The expected form of what numbered() makes, with both ends included: 6 to 25 is twenty turns.
QList<ProactiveTurn> numberedWire(int from, int to)
{
    QList<ProactiveTurn> out;
    for (int i = from; i <= to; ++i)
        out << ProactiveTurn{u8("them"), QStringLiteral("line %1").arg(i)};
    return out;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveBatch,
    ::testing::Values(
        BatchCase{"TheNewestTwentyOldestFirst", numbered(25), numberedWire(6, 25)},
        BatchCase{"TwentyOrFewerAreAllSent", numbered(3), numberedWire(1, 3)},
        BatchCase{"EachSideByItsSpeaker",
                  {me("a", "mine"), mine("b", "a note"), them("c", "theirs")},
                  {{u8("you"), u8("mine")}, {u8("you"), u8("a note")}, {u8("them"), u8("theirs")}}},
        BatchCase{"WhiteSpaceFoldsToSingleSpaces",
                  {them("a", "  words \n\n  apart\tand\u00a0\u2029far  ")},
                  {{u8("them"), u8("words apart and far")}}},
        BatchCase{"ALongTurnIsCutTo4000", {them(u8("a"), repeat("x", 5000))}, {{u8("them"), repeat("x", 4000)}}},
        BatchCase{"TheCutCountsWhatTheUserSees",
                  {them(u8("a"), repeat("👍🏽", 4001)), them(u8("b"), repeat("e\u0301", 4000))},
                  {{u8("them"), repeat("👍🏽", 4000)}, {u8("them"), repeat("e\u0301", 4000)}}},
        BatchCase{"FoldingComesBeforeTheCut",
                  {them(u8("a"), repeat("x", 3999) + u8("     y"))},
                  {{u8("them"), repeat("x", 3999) + u' '}}},
        BatchCase{"ABlankTurnIsSentEmpty", {them("a", " \n ")}, {{u8("them"), QString()}}}),
    Testing::caseName<BatchCase>);

struct TriggerCase {
    std::string name;
    QList<Turn> turns;
    // Holds no value when the other side has said nothing with text, which is distinct from an
    // empty string.
    std::optional<QString> expected;
};

class ProactiveTrigger : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(ProactiveTrigger, IsWhatTheOtherSideSaidLast)
{
    EXPECT_EQ(Loop::trigger(GetParam().turns), GetParam().expected);
}

// In the first row the search passes over "d", which is the user's, and "c", which is blank, and
// stops at "b", whose double space and newline fold to single spaces. Unlike batch, the trigger
// keeps all 5000 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveTrigger,
    ::testing::Values(TriggerCase{"SkipsTheUserAndABlankTurn",
                                  {them("a", "first"), them("b", "Can you  ship\nit?"), them("c", "   "),
                                   me("d", "yes")},
                                  u8("Can you ship it?")},
                      TriggerCase{"OnlyTheUsersTurnsGiveNothing", {me("a", "hello"), mine("b", "note")}, std::nullopt},
                      TriggerCase{"NoTurnsGiveNothing", {}, std::nullopt},
                      TriggerCase{"IsNotCut", {them(u8("a"), repeat("x", 5000))}, repeat("x", 5000)}),
    Testing::caseName<TriggerCase>);

// The existing cards are given as a number only; the test names them "a", "b", "c" and so on,
// oldest first.
struct AddingCase {
    std::string name;
    int existing;
    QStringList cards;
    QStringList dropped;
};

class ProactiveAdding : public ::testing::TestWithParam<AddingCase> {};

namespace {
// The defaults give an unopened card with an invalid creation time, enough for tests that look
// only at ids and order.
ProactiveCard card(const QString &id, ProactiveCard::Kind kind, const QDateTime &createdAt = {}, bool opened = false)
{
    ProactiveCard made;
    made.id = id;
    made.kind = kind;
    made.createdAt = createdAt;
    made.opened = opened;
    return made;
}
} // namespace

TEST_P(ProactiveAdding, KeepsTheNewestThree)
{
    QList<ProactiveCard> cards;
    for (int i = 0; i < GetParam().existing; ++i)
        cards << card(QString(QChar(u'a' + i)), ProactiveCard::Kind::offer);
    // The new card goes to the end of the list, and the cards pushed out come from the front.
    const Loop::Added added = Loop::adding(card(u8("new"), ProactiveCard::Kind::answer), cards);
    const auto idsOf = [](const QList<ProactiveCard> &list) {
        QStringList out;
        for (const ProactiveCard &card : list)
            out << card.id;
        return out;
    };
    EXPECT_EQ(idsOf(added.cards), GetParam().cards);
    EXPECT_EQ(idsOf(added.dropped), GetParam().dropped);
}

// With five existing cards the new one makes six, so three must go: "a", "b" and "c", reported
// oldest first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveAdding,
    ::testing::Values(AddingCase{"ToNone", 0, {"new"}, {}}, AddingCase{"ToTwo", 2, {"a", "b", "new"}, {}},
                      AddingCase{"AFourthDropsTheOldest", 3, {"b", "c", "new"}, {"a"}},
                      AddingCase{"ALongerListDropsInOrder", 5, {"d", "e", "new"}, {"a", "b", "c"}}),
    Testing::caseName<AddingCase>);

TEST(ProactiveLoop, NextContextIsTheNewestTwelveTurnsWithText)
{
    QList<Turn> turns = numbered(20);
    // Indexes are one less than the turn numbers. Odd turns get white space and even ones an empty
    // text, so both kinds of blank are covered.
    for (int i : {2, 7, 11, 16, 19})
        turns[i - 1].text = u8(i % 2 ? " \n" : "");
    // 15 with text: 1, 3-6, 8-10, 12-15, 17, 18, 20; the newest 12 start at 5.
    QStringList expected;
    // Blank turns have to be removed before the twelve are counted. Taking the newest twelve first
    // would give turns 9 to 20, of which only nine have text.
    for (int i : {5, 6, 8, 9, 10, 12, 13, 14, 15, 17, 18, 20})
        expected << QStringLiteral("line %1").arg(i);
    EXPECT_EQ(texts(Loop::nextContext(turns)), expected);

    // The second check covers what texts() hides: the speaker. It also shows the same folding and
    // 4000-character cut as in batch.
    const QList<ProactiveTurn> folded =
        Loop::nextContext({me(u8("a"), u8(" so\n far ")), them(u8("b"), repeat("x", 4100))});
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(folded, (QList<ProactiveTurn>{{u8("you"), u8("so far")}, {u8("them"), repeat("x", 4000)}}));
}

struct PairsCase {
    std::string name;
    QList<ProactiveNextPair> pairs;
    QList<ProactiveNextPair> expected;
};

class ProactivePairs : public ::testing::TestWithParam<PairsCase> {};

TEST_P(ProactivePairs, KeepsTheFirstThreeWhole)
{
    EXPECT_EQ(Loop::nextPairs(GetParam().pairs), GetParam().expected);
}

namespace {
ProactiveNextPair pair(const char *they, const char *you)
{
    return {u8(they), u8(you)};
}
} // namespace

// Blank pairs are dropped before the limit applies. Of six pairs the first two each lack a side,
// so 3, 4 and 5 remain; limiting first would leave only 3. Blankness is judged on white space, yet
// the texts that pass keep theirs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactivePairs,
    ::testing::Values(
        PairsCase{"FiveGiveTheFirstThree",
                  {pair("1", "a"), pair("2", "b"), pair("3", "c"), pair("4", "d"), pair("5", "e")},
                  {pair("1", "a"), pair("2", "b"), pair("3", "c")}},
        PairsCase{"ABlankSideDropsThePairEvenFirst",
                  {pair("1", " \n"), pair("", "b"), pair("3", "c"), pair("4", "d"), pair("5", "e"), pair("6", "f")},
                  {pair("3", "c"), pair("4", "d"), pair("5", "e")}},
        PairsCase{"TextsAreKeptUntrimmed", {pair(" Why now? ", "\nBecause.\n")}, {pair(" Why now? ", "\nBecause.\n")}},
        PairsCase{"NoneGiveNone", {}, {}}),
    Testing::caseName<PairsCase>);

struct ExpiryCase {
    std::string name;
    ProactiveCard::Kind kind;
    bool opened;
    // Age before the test's fixed now; a negative value puts the creation time in the future.
    qint64 ageMs;
    bool expired;
};

class ProactiveExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(ProactiveExpiry, OnlyUnopenedOffersOfTheirLifetimeExpire)
{
    // A fixed instant in UTC keeps the ages exact, whatever the machine's clock or time zone.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    const ExpiryCase &c = GetParam();
    // The card under test between two fresh offers, so order and ids show.
    const QList<ProactiveCard> cards{card(u8("fresh1"), ProactiveCard::Kind::offer, now),
                                     card(u8("card"), c.kind, now.addMSecs(-c.ageMs), c.opened),
                                     card(u8("old"), ProactiveCard::Kind::offer, now.addSecs(-60))};
    // "old" was made 60 seconds ago, past the 45-second lifetime, so it is expected in every case;
    // "fresh1" has age zero and never is. The result follows the order of the cards, so "card"
    // comes before "old".
    const QStringList expected = c.expired ? QStringList{u8("card"), u8("old")} : QStringList{u8("old")};
    EXPECT_EQ(Loop::expired(cards, now, Loop::offerLifetimeSeconds), expected);
}

// The first two rows pin the edge: 45,000 ms has expired and 44,999 ms has not, so rounding the
// age up to whole seconds would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveExpiry,
    ::testing::Values(ExpiryCase{"AnOfferExactlyItsLifetimeOld", ProactiveCard::Kind::offer, false, 45'000, true},
                      ExpiryCase{"AnOfferJustYounger", ProactiveCard::Kind::offer, false, 44'999, false},
                      ExpiryCase{"AnOpenedOffer", ProactiveCard::Kind::offer, true, 3'600'000, false},
                      ExpiryCase{"AnAnswerOfAnyAge", ProactiveCard::Kind::answer, false, 3'600'000, false},
                      ExpiryCase{"AnOfferFromTheFuture", ProactiveCard::Kind::offer, false, -5'000, false}),
    Testing::caseName<ExpiryCase>);

struct EchoCase {
    std::string name;
    QString text;
    QStringList others;
    qsizetype minWords;
    bool echo;
};

// Run under a Turkish default locale: a locale-aware lower-casing turns
// "I" into a dotless "ı" there and would miss the echo of "TITLE".
class ProactiveEcho : public ::testing::TestWithParam<EchoCase> {
protected:
    void SetUp() override
    {
        // Must run before setDefault, since a default-constructed QLocale is a copy of the current
        // default.
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    // The default locale is shared by the whole process, so leaving it Turkish would leak into
    // later tests.
    void TearDown() override { QLocale::setDefault(saved); }
    QLocale saved;
};

TEST_P(ProactiveEcho, SeventyPercentOfTheWordsInOneOtherText)
{
    const EchoCase &c = GetParam();
    EXPECT_EQ(Loop::isEcho(c.text, c.others, c.minWords), c.echo);
}

// Seven of ten words meets the limit exactly; six does not. Repeats count each time: "so so so
// fine" matches three of four, where distinct words would give one of two. Others are not pooled:
// "a b" and "c d" each cover half of "a b c d". "it’s" splits into "it" and "s", both found in "s
// it", while "it's" stays one word and matches nothing. The phone row matches 555, 0199 and ok,
// three of four. The Deseret rows need lower-casing by code point, as each letter is a surrogate
// pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveEcho,
    ::testing::Values(
        EchoCase{"SevenOfTenIsAnEcho", u8("a b c d e f g x y z"), {u8("g f e d c b a")}, 1, true},
        EchoCase{"SixOfTenIsNot", u8("a b c d e f x y z w"), {u8("a b c d e f")}, 1, false},
        EchoCase{"RepeatsCountEachTime", u8("so so so fine"), {u8("so")}, 1, true},
        EchoCase{"OneWordEqualToTheirs", u8("Right."), {u8("that's right")}, 1, true},
        EchoCase{"EachOtherTextIsJudgedAlone", u8("a b c d"), {u8("a b"), u8("c d")}, 1, false},
        EchoCase{"AnOtherWithoutWordsIsSkipped", u8("we agree"), {u8("…"), u8("We agree!")}, 1, true},
        EchoCase{"NoOthersIsNoEcho", u8("hello"), {}, 1, false},
        EchoCase{"NoLettersOrDigitsIsNeverAnEcho", u8("?! … -- ' '"), {u8("?! … -- ' '")}, 1, false},
        EchoCase{"FewerThanMinWordsIsNot", u8("hello there"), {u8("hello there")}, 3, false},
        EchoCase{"CaseDoesNotMatterInAnyLocale", u8("TITLE INDIA"), {u8("title india")}, 1, true},
        EchoCase{"ATypographicApostropheSplits", u8("it’s"), {u8("s it")}, 1, true},
        EchoCase{"TheAsciiApostropheJoins", u8("it's"), {u8("s it")}, 1, false},
        EchoCase{"DigitsAreWordsAndAHyphenSplits", u8("555 0199 ok now"), {u8("555-0199 ok")}, 1, true},
        EchoCase{"LettersBeyondTheBmpAreLetters", u8("𐐀𐐁 𐐂"), {u8("𐐨𐐩 𐐪")}, 1, true},
        EchoCase{"NumbersBeyondTheBmpAreNumbers", u8("𝟏𝟐"), {u8("𝟏𝟐")}, 1, true},
        EchoCase{"AnAccentIsTheSameWordComposedOrNot", u8("café crème"), {u8("cafe\u0301 cre\u0300me")}, 1, true},
        EchoCase{"ACombiningMarkStaysInItsWord", u8("x\u0301yz"), {u8("x yz")}, 1, false}),
    Testing::caseName<EchoCase>);

TEST(ProactiveLoop, ATimeoutIsToldApartByItsType)
{
    // The narrower handler has to come first, because one for std::exception placed above it would
    // take any type derived from that. Other thrown types would escape the lambda and fail the
    // test.
    const auto kindOf = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const ProactiveTimeout &) {
            return 1;
        } catch (const std::exception &) {
            return 2;
        }
    };
    EXPECT_EQ(kindOf(std::make_exception_ptr(ProactiveTimeout{})), 1);
    // An error whose message speaks of a timeout still counts as an ordinary one, so callers must
    // go by the type and not the words.
    EXPECT_EQ(kindOf(std::make_exception_ptr(APIError::transport(u8("The request timed out.")))), 2);
    // It carries no words of its own: a failure line falls back to the caller's.
    EXPECT_EQ(words(std::make_exception_ptr(ProactiveTimeout{}), u8("Spotter took too long.")),
              u8("Spotter took too long."));
}
