// The proactive records' JSON coding and the card's equality, as tables.

#include "Core/Json/JsonDecode.h"
#include "Features/Spotter/ProactiveRecords.h"

#include "Support/Utf8.h"
#include "Support/CaseName.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

using namespace Velto;
using Action = ProactiveDecision::Action;
using CardPhase = ProactiveCard::Phase;

namespace {

using Testing::u8;

// Writes the object out and parses it again, so comparisons see a QJsonObject, which disregards
// key order. Text that does not parse becomes an empty object here and therefore fails against the
// non-empty expectations below.
QJsonObject written(const Json::OrderedObject &object)
{
    return QJsonDocument::fromJson(object.toJson()).object();
}

} // namespace

TEST(ProactiveRecords, RequestsWriteExactlyTheirKeys)
{
    // Without a title the key must be left out, not written as null. Comparing the raw bytes shows
    // that, and also holds the writer to compact output without spaces.
    const ProactiveWatchBody untitled{u8("M-1"), std::nullopt};
    EXPECT_EQ(untitled.toJson().toJson(), QByteArray(R"({"meetingId":"M-1"})"));
    EXPECT_EQ(written(ProactiveWatchBody{u8("M-1"), u8("Weekly")}.toJson()),
              (QJsonObject{{"meetingId", "M-1"}, {"title", "Weekly"}}));

    // The same two turns go out under "turns" in one body and under "context" in the other, so one
    // expected array serves both. A QJsonArray compares position by position, so the order of the
    // turns counts.
    const QList<ProactiveTurn> turns{{u8("them"), u8("Why now?")}, {u8("you"), u8("Because.")}};
    const QJsonArray wireTurns{QJsonObject{{"who", "them"}, {"text", "Why now?"}},
                               QJsonObject{{"who", "you"}, {"text", "Because."}}};
    EXPECT_EQ(
        written(ProactiveHeardBody{u8("M-1"), turns, true, false}.toJson()),
        (QJsonObject{{"meetingId", "M-1"}, {"turns", wireTurns}, {"userIsSpeaking", true}, {"askedBefore", false}}));
    EXPECT_EQ(written(ProactiveNextBody{turns, u8("Say yes.")}.toJson()),
              (QJsonObject{{"context", wireTurns}, {"answer", "Say yes."}}));
    EXPECT_EQ(written(ProactiveOutcomeBody{u8("fire_1"), true}.toJson()),
              (QJsonObject{{"fireId", "fire_1"}, {"actedOn", true}}));
    // Turns and pairs read back what they write.
    for (const ProactiveTurn &turn : turns)
        EXPECT_EQ(ProactiveTurn::fromJson(written(turn.toJson())), turn);
    const ProactiveNextPair pair{u8("And then?"), u8("Then we ship.")};
    EXPECT_EQ(ProactiveNextPair::fromJson(written(pair.toJson())), pair);
    EXPECT_EQ(qHash(pair), qHash(ProactiveNextPair{u8("And then?"), u8("Then we ship.")}));
}

struct DecisionCase {
    std::string name;
    const char *json;
    std::optional<ProactiveDecision> decoded; ///< none: the answer fails as a whole
};

class ProactiveDecisionDecoding : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(ProactiveDecisionDecoding, ReadsStrictly)
{
    const DecisionCase &c = GetParam();
    if (!c.decoded) {
        EXPECT_THROW(Json::decode<ProactiveDecision>(c.json), Json::DecodingError);
        return;
    }
    EXPECT_EQ(Json::decode<ProactiveDecision>(c.json), *c.decoded);
}

// A key that is null counts as missing for the optional fields, and an unknown key such as "extra"
// is passed over. A value of the wrong type is not softened to none: "fireId":7 fails the answer
// although fireId may be left out. The first row also pins the defaults, since a bare silent
// action has to equal ProactiveDecision{}.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveDecisionDecoding,
    ::testing::Values(DecisionCase{"OnlySilent", R"({"action":"silent"})", ProactiveDecision{}},
                      DecisionCase{"NullOptionals", R"({"action":"offer","confidence":null,"reason":null})",
                                   ProactiveDecision{Action::offer, std::nullopt, std::nullopt, std::nullopt}},
                      DecisionCase{
                          "EveryFieldAndAnUnknownKey",
                          R"({"action":"answer","confidence":0.8,"reason":"They asked","fireId":"f1","extra":[1]})",
                          ProactiveDecision{Action::answer, 0.8, u8("They asked"), u8("f1")}},
                      DecisionCase{"AnIntegerConfidenceIsADouble", R"({"action":"offer","confidence":1})",
                                   ProactiveDecision{Action::offer, 1.0, std::nullopt, std::nullopt}},
                      DecisionCase{"ActionInOtherLetterCase", R"({"action":"Answer"})", std::nullopt},
                      DecisionCase{"ActionAnotherWord", R"({"action":"speak"})", std::nullopt},
                      DecisionCase{"ActionANumber", R"({"action":1})", std::nullopt},
                      DecisionCase{"ActionMissing", R"({"reason":"x"})", std::nullopt},
                      DecisionCase{"ConfidenceAString", R"({"action":"offer","confidence":"high"})", std::nullopt},
                      DecisionCase{"FireIdANumber", R"({"action":"offer","fireId":7})", std::nullopt}),
    Testing::caseName<DecisionCase>);

TEST(ProactiveRecords, AnswersFailWholeOnAMissingRequiredKey)
{
    // An empty list is a valid answer, while a missing "pairs" key throws further down, so a
    // caller can tell an answer without suggestions from one that is malformed.
    EXPECT_EQ(Json::decode<ProactiveNext>(R"({"pairs":[],"more":true})").pairs, QList<ProactiveNextPair>());
    EXPECT_EQ(Json::decode<ProactiveNext>(R"({"pairs":[{"theyMightSay":"a","youCouldSay":"b"}]})").pairs,
              (QList<ProactiveNextPair>{{u8("a"), u8("b")}}));
    EXPECT_THROW(Json::decode<ProactiveNext>("{}"), Json::DecodingError);
    // The first pair is complete and the second lacks "youCouldSay". The exception leaves no
    // partial list behind, so one bad pair costs the whole answer.
    EXPECT_THROW(Json::decode<ProactiveNext>(
                     R"({"pairs":[{"theyMightSay":"a","youCouldSay":"b"},{"theyMightSay":"c"}]})"),
                 Json::DecodingError);

    // The meeting's id is required even when watching is false, and the text "yes" is not
    // converted to a bool.
    EXPECT_EQ(Json::decode<ProactiveWatch>(R"({"watching":false,"meetingId":"M"})"), (ProactiveWatch{false, u8("M")}));
    EXPECT_THROW(Json::decode<ProactiveWatch>(R"({"watching":true})"), Json::DecodingError);
    EXPECT_THROW(Json::decode<ProactiveWatch>(R"({"watching":"yes","meetingId":"M"})"), Json::DecodingError);
}

struct CardCase {
    std::string name;
    std::function<void(ProactiveCard &)> change;
    bool equal;
};

class ProactiveCardEquality : public ::testing::TestWithParam<CardCase> {};

TEST_P(ProactiveCardEquality, ComparesEveryField)
{
    ProactiveCard card;
    card.id = u8("C1");
    card.fireId = u8("fire_1");
    card.reason = u8("They asked");
    card.trigger = u8("Why?");
    card.createdAt = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    card.phase = CardPhase::failed(u8("Velto could not answer."));
    // Two different pairs are needed, because one row swaps next[0] with next[1] and the swap has
    // to make a difference.
    card.next = {{u8("a"), u8("b")}, {u8("c"), u8("d")}};
    ProactiveCard other = card;
    GetParam().change(other);
    EXPECT_EQ(card == other, GetParam().equal);
}

// Several rows lean on the card's defaults, which the test body leaves alone: kind must not start
// as answer, confidence must not start at 0.5, and opened and nextLoaded must start false. A
// changed default would turn such a row into a copy that still compares equal. The two fireId rows
// differ in kind: QString() leaves the optional set to an empty string, reset() leaves it without
// a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProactiveCardEquality,
    ::testing::Values(
        CardCase{"ACopy", [](ProactiveCard &) {}, true},
        CardCase{"FailedWithTheSameSentence",
                 [](ProactiveCard &c) { c.phase = CardPhase::failed(u8("Velto could not answer.")); }, true},
        CardCase{"FailedWithAnotherSentence",
                 [](ProactiveCard &c) { c.phase = CardPhase::failed(u8("Velto took too long to answer.")); }, false},
        CardCase{"DoneIsNeverFailed", [](ProactiveCard &c) { c.phase = CardPhase::done(); }, false},
        CardCase{"AMissingFireIdIsNotEmpty", [](ProactiveCard &c) { c.fireId = QString(); }, false},
        CardCase{"NoFireId", [](ProactiveCard &c) { c.fireId.reset(); }, false},
        CardCase{"PairsInAnotherOrder", [](ProactiveCard &c) { std::swap(c.next[0], c.next[1]); }, false},
        CardCase{"Opened", [](ProactiveCard &c) { c.opened = true; }, false},
        CardCase{"PairsLoaded", [](ProactiveCard &c) { c.nextLoaded = true; }, false},
        CardCase{"AnotherKind", [](ProactiveCard &c) { c.kind = ProactiveCard::Kind::answer; }, false},
        CardCase{"AnotherConfidence", [](ProactiveCard &c) { c.confidence = 0.5; }, false},
        CardCase{"MoreAnswer", [](ProactiveCard &c) { c.answer += u' '; }, false}),
    Testing::caseName<CardCase>);

TEST(ProactiveCard, PhasesOtherThanFailedCarryNoSentence)
{
    EXPECT_EQ(CardPhase::thinking(), CardPhase::thinking());
    EXPECT_NE(CardPhase::thinking(), CardPhase::writing());
    EXPECT_EQ(CardPhase::failed(u8("x")), CardPhase::failed(u8("x")));
    // Even with no sentence a failed phase differs from done, so the comparison has to look at the
    // phase itself and not just at its text.
    EXPECT_NE(CardPhase::failed(QString()), CardPhase::done());
    EXPECT_TRUE(CardPhase::failed(u8("x")).isFailed());
    EXPECT_FALSE(CardPhase::done().isFailed());
}
