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

QString repeat(const char *utf8, qsizetype times) { return s(utf8).repeated(times); }

// Turns t1..tn from the other side, each saying its own id.
QList<Turn> numbered(int n)
{
    QList<Turn> out;
    for (int i = 1; i <= n; ++i)
        out << them(QStringLiteral("t%1").arg(i), QStringLiteral("line %1").arg(i));
    return out;
}

QStringList ids(const QList<Turn> &turns)
{
    QStringList out;
    for (const Turn &turn : turns)
        out << turn.id;
    return out;
}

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
    EXPECT_EQ(Loop::sentKey(me("t1", " Hi\nthere ")), s("t1\x1f Hi\nthere "));
}

struct PendingCase {
    std::string name;
    QList<Turn> turns;
    QSet<QString> sent;
    QStringList expected;
};

class ProactivePending : public ::testing::TestWithParam<PendingCase> {};

TEST_P(ProactivePending, ReturnsTheTurnsWithTextNotYetSent)
{
    EXPECT_EQ(ids(Loop::pending(GetParam().turns, GetParam().sent)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProactivePending,
    ::testing::Values(
        PendingCase{"NothingSentAllInOrder", {them("a", "one"), me("b", "two"), mine("c", "three")}, {}, {"a", "b", "c"}},
        PendingCase{"ASentTurnIsNotPending", {them("a", "one"), me("b", "two")}, {s("a\x1fone")}, {"b"}},
        PendingCase{"ATurnThatGrewIsPendingAgain", {them("a", "one more")}, {s("a\x1fone")}, {"a"}},
        PendingCase{"TheKeyIsNotTrimmed", {them("a", "one ")}, {s("a\x1fone")}, {"a"}},
        PendingCase{"TheKeyNeedsTheSeparator", {them("a", "one")}, {s("a one"), s("aone")}, {"a"}},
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
    EXPECT_EQ(Loop::batch(GetParam().turns), GetParam().expected);
}

namespace {

QList<ProactiveTurn> numberedWire(int from, int to)
{
    QList<ProactiveTurn> out;
    for (int i = from; i <= to; ++i)
        out << ProactiveTurn{s("them"), QStringLiteral("line %1").arg(i)};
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
                  {{s("you"), s("mine")}, {s("you"), s("a note")}, {s("them"), s("theirs")}}},
        BatchCase{"WhiteSpaceFoldsToSingleSpaces",
                  {them("a", "  words \n\n  apart\tand\u00a0\u2029far  ")},
                  {{s("them"), s("words apart and far")}}},
        BatchCase{"ALongTurnIsCutTo4000", {them(s("a"), repeat("x", 5000))}, {{s("them"), repeat("x", 4000)}}},
        BatchCase{"TheCutCountsWhatTheUserSees",
                  {them(s("a"), repeat("👍🏽", 4001)), them(s("b"), repeat("e\u0301", 4000))},
                  {{s("them"), repeat("👍🏽", 4000)}, {s("them"), repeat("e\u0301", 4000)}}},
        BatchCase{"FoldingComesBeforeTheCut",
                  {them(s("a"), repeat("x", 3999) + s("     y"))},
                  {{s("them"), repeat("x", 3999) + u' '}}},
        BatchCase{"ABlankTurnIsSentEmpty", {them("a", " \n ")}, {{s("them"), QString()}}}),
    Testing::caseName<BatchCase>);

struct TriggerCase {
    std::string name;
    QList<Turn> turns;
    std::optional<QString> expected;
};

class ProactiveTrigger : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(ProactiveTrigger, IsWhatTheOtherSideSaidLast)
{
    EXPECT_EQ(Loop::trigger(GetParam().turns), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveTrigger,
    ::testing::Values(
        TriggerCase{"SkipsTheUserAndABlankTurn",
                    {them("a", "first"), them("b", "Can you  ship\nit?"), them("c", "   "), me("d", "yes")},
                    s("Can you ship it?")},
        TriggerCase{"OnlyTheUsersTurnsGiveNothing", {me("a", "hello"), mine("b", "note")}, std::nullopt},
        TriggerCase{"NoTurnsGiveNothing", {}, std::nullopt},
        TriggerCase{"IsNotCut", {them(s("a"), repeat("x", 5000))}, repeat("x", 5000)}),
    Testing::caseName<TriggerCase>);

struct AddingCase {
    std::string name;
    int existing;
    QStringList cards;
    QStringList dropped;
};

class ProactiveAdding : public ::testing::TestWithParam<AddingCase> {};

namespace {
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
    const Loop::Added added = Loop::adding(card(s("new"), ProactiveCard::Kind::answer), cards);
    const auto idsOf = [](const QList<ProactiveCard> &list) {
        QStringList out;
        for (const ProactiveCard &card : list)
            out << card.id;
        return out;
    };
    EXPECT_EQ(idsOf(added.cards), GetParam().cards);
    EXPECT_EQ(idsOf(added.dropped), GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProactiveAdding,
                         ::testing::Values(AddingCase{"ToNone", 0, {"new"}, {}},
                                           AddingCase{"ToTwo", 2, {"a", "b", "new"}, {}},
                                           AddingCase{"AFourthDropsTheOldest", 3, {"b", "c", "new"}, {"a"}},
                                           AddingCase{"ALongerListDropsInOrder", 5, {"d", "e", "new"}, {"a", "b", "c"}}),
                         Testing::caseName<AddingCase>);

TEST(ProactiveLoop, NextContextIsTheNewestTwelveTurnsWithText)
{
    QList<Turn> turns = numbered(20);
    for (int i : {2, 7, 11, 16, 19})
        turns[i - 1].text = s(i % 2 ? " \n" : "");
    // 15 with text: 1, 3-6, 8-10, 12-15, 17, 18, 20; the newest 12 start at 5.
    QStringList expected;
    for (int i : {5, 6, 8, 9, 10, 12, 13, 14, 15, 17, 18, 20})
        expected << QStringLiteral("line %1").arg(i);
    EXPECT_EQ(texts(Loop::nextContext(turns)), expected);

    const QList<ProactiveTurn> folded =
        Loop::nextContext({me(s("a"), s(" so\n far ")), them(s("b"), repeat("x", 4100))});
    EXPECT_EQ(folded, (QList<ProactiveTurn>{{s("you"), s("so far")}, {s("them"), repeat("x", 4000)}}));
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
ProactiveNextPair pair(const char *they, const char *you) { return {s(they), s(you)}; }
} // namespace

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
    qint64 ageMs;
    bool expired;
};

class ProactiveExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(ProactiveExpiry, OnlyUnopenedOffersOfTheirLifetimeExpire)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    const ExpiryCase &c = GetParam();
    // The card under test between two fresh offers, so order and ids show.
    const QList<ProactiveCard> cards{card(s("fresh1"), ProactiveCard::Kind::offer, now),
                                     card(s("card"), c.kind, now.addMSecs(-c.ageMs), c.opened),
                                     card(s("old"), ProactiveCard::Kind::offer, now.addSecs(-60))};
    const QStringList expected = c.expired ? QStringList{s("card"), s("old")} : QStringList{s("old")};
    EXPECT_EQ(Loop::expired(cards, now, Loop::offerLifetimeSeconds), expected);
}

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
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    void TearDown() override { QLocale::setDefault(saved); }
    QLocale saved;
};

TEST_P(ProactiveEcho, SeventyPercentOfTheWordsInOneOtherText)
{
    const EchoCase &c = GetParam();
    EXPECT_EQ(Loop::isEcho(c.text, c.others, c.minWords), c.echo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveEcho,
    ::testing::Values(
        EchoCase{"SevenOfTenIsAnEcho", s("a b c d e f g x y z"), {s("g f e d c b a")}, 1, true},
        EchoCase{"SixOfTenIsNot", s("a b c d e f x y z w"), {s("a b c d e f")}, 1, false},
        EchoCase{"RepeatsCountEachTime", s("so so so fine"), {s("so")}, 1, true},
        EchoCase{"OneWordEqualToTheirs", s("Right."), {s("that's right")}, 1, true},
        EchoCase{"EachOtherTextIsJudgedAlone", s("a b c d"), {s("a b"), s("c d")}, 1, false},
        EchoCase{"AnOtherWithoutWordsIsSkipped", s("we agree"), {s("…"), s("We agree!")}, 1, true},
        EchoCase{"NoOthersIsNoEcho", s("hello"), {}, 1, false},
        EchoCase{"NoLettersOrDigitsIsNeverAnEcho", s("?! … -- ' '"), {s("?! … -- ' '")}, 1, false},
        EchoCase{"FewerThanMinWordsIsNot", s("hello there"), {s("hello there")}, 3, false},
        EchoCase{"CaseDoesNotMatterInAnyLocale", s("TITLE INDIA"), {s("title india")}, 1, true},
        EchoCase{"ATypographicApostropheSplits", s("it’s"), {s("s it")}, 1, true},
        EchoCase{"TheAsciiApostropheJoins", s("it's"), {s("s it")}, 1, false},
        EchoCase{"DigitsAreWordsAndAHyphenSplits", s("555 0199 ok now"), {s("555-0199 ok")}, 1, true},
        EchoCase{"LettersBeyondTheBmpAreLetters", s("𐐀𐐁 𐐂"), {s("𐐨𐐩 𐐪")}, 1, true},
        EchoCase{"NumbersBeyondTheBmpAreNumbers", s("𝟏𝟐"), {s("𝟏𝟐")}, 1, true},
        EchoCase{"AnAccentIsTheSameWordComposedOrNot", s("café crème"), {s("cafe\u0301 cre\u0300me")}, 1, true},
        EchoCase{"ACombiningMarkStaysInItsWord", s("x\u0301yz"), {s("x yz")}, 1, false}),
    Testing::caseName<EchoCase>);

TEST(ProactiveLoop, ATimeoutIsToldApartByItsType)
{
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
    EXPECT_EQ(kindOf(std::make_exception_ptr(APIError::transport(s("The request timed out.")))), 2);
    // It carries no words of its own: a failure line falls back to the caller's.
    EXPECT_EQ(words(std::make_exception_ptr(ProactiveTimeout{}), s("Spotter took too long.")),
              s("Spotter took too long."));
}
