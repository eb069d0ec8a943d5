/*
 * Decodes literal JSON into the integration records and checks what a missing, null or wrongly
 * typed value does to the rest of the answer. Lenient fields fall back or become empty while their
 * neighbours are still read; strict fields make the whole decode fail. Two parameterised suites
 * cover these rules, one checking the fields of a single connection and one checking only whether
 * a decode succeeds. The remaining tests cover fallback order and status labels.
 */
#include "Models/Integrations/IntegrationRecords.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

using namespace Velto;

namespace {

// Turns a decoding failure into nullopt so that tests can treat failure as a value. Other
// exceptions are not caught and fail the test that raised them.
template <typename T>
std::optional<T> readJson(const char *json)
{
    try {
        return Json::decode<T>(QByteArray(json));
    } catch (const Json::DecodingError &) {
        return std::nullopt;
    }
}

// Wraps one object as {"items":[...]} and decodes the list, so a connection is read the way it
// arrives in a full answer. ASSERT macros can't be used in a function that returns a value, so a
// failed decode is reported with EXPECT and a default Connection is returned for the checks to run
// on.
Connection connection(const char *json)
{
    const auto list = readJson<Connections>((QByteArray("{\"items\":[") + json + "]}").constData());
    EXPECT_TRUE(list.has_value()) << json;
    return list ? list->items.value(0) : Connection{};
}

} // namespace

// The name becomes part of the test name, so it must be unique in the suite and hold only letters,
// digits and underscores.
struct ConnectionCase {
    const char *name;
    const char *json;
    std::function<void(const Connection &)> check;
};

class ConnectionFields : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionFields, ReadsEachFieldUnderItsRule)
{
    // An ASSERT inside check leaves only that lambda, which is enough to protect the dereferences
    // after it.
    GetParam().check(connection(GetParam().json));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ConnectionFields,
    ::testing::Values(
        ConnectionCase{"noStatusIsActive", R"({"id":"c","provider":"google"})",
                       [](const Connection &c) {
                           // A missing status counts as active, and so does one of the wrong type,
                           // as the next case shows with the number 3. An unknown text does not:
                           // weird reads as Error further down.
                           EXPECT_EQ(c.status, "active");
                           EXPECT_EQ(c.statusLabel(), "Connected");
                           EXPECT_FALSE(c.tools);
                           EXPECT_FALSE(c.createdAt);
                       }},
        ConnectionCase{"numberStatusIsActive", R"({"id":"c","provider":"google","status":3})",
                       [](const Connection &c) { EXPECT_EQ(c.statusLabel(), "Connected"); }},
        ConnectionCase{"toolsObjectIsNoTools",
                       R"({"id":"c","provider":"google","tools":{"name":"x"},"accountLabel":"a@b"})",
                       [](const Connection &c) {
                           // A wrongly typed tools value costs only the tools; the account label
                           // beside it is still read.
                           EXPECT_FALSE(c.tools);
                           EXPECT_EQ(c.accountLabel, QString("a@b"));
                       }},
        ConnectionCase{"toolsWithANonObjectIsNoTools", R"({"id":"c","provider":"p","tools":[{"name":"a"},7]})",
                       [](const Connection &c) { EXPECT_FALSE(c.tools); }},
        ConnectionCase{"aBadFeatureStateDropsAllFeatures",
                       R"({"id":"c","provider":"google","status":"expired",
                           "features":{"gmail":{"granted":true},"drive":{"granted":"yes"}}})",
                       [](const Connection &c) {
                           // The features stand or fall together. The text "yes" under drive also
                           // discards the valid gmail entry, but the status is still read.
                           EXPECT_FALSE(c.features);
                           EXPECT_EQ(c.statusLabel(), "Reconnect");
                       }},
        ConnectionCase{
            "featuresRead",
            R"({"id":"c","provider":"google","features":{"gmail":{"granted":true,"enabled":false},"drive":{}}})",
            [](const Connection &c) {
                ASSERT_TRUE(c.features);
                // Comparing with true and false needs a value to be present, so an unset flag
                // would fail here. The empty drive object is valid and leaves granted unset.
                EXPECT_EQ(c.features->value("gmail").granted, true);
                EXPECT_EQ(c.features->value("gmail").enabled, false);
                EXPECT_FALSE(c.features->value("drive").granted);
            }},
        ConnectionCase{"configTextsOnly", R"({"id":"c","provider":"p","config":{"calendarId":"cal","n":4,"z":null}})",
                       [](const Connection &c) {
                           ASSERT_TRUE(c.config);
                           EXPECT_EQ(c.config->value("calendarId").text, QString("cal"));
                           // Looking up a missing key would also give no text, so this line is
                           // what shows that n was kept as a key whose value is not text.
                           EXPECT_TRUE(c.config->contains("n"));
                           EXPECT_FALSE(c.config->value("n").text);
                           EXPECT_FALSE(c.config->value("z").text);
                       }},
        ConnectionCase{"scopesWithANumberAreNone", R"({"id":"c","provider":"p","scopes":["a",1],"status":"revoked"})",
                       [](const Connection &c) {
                           // One number among the scopes discards the whole list, "a" included, so
                           // a partial list is never taken for the full one.
                           EXPECT_FALSE(c.scopes);
                           EXPECT_EQ(c.statusLabel(), "Disconnected");
                       }},
        ConnectionCase{
            "toolNames",
            R"({"id":"c","provider":"p","status":"weird","tools":[{"id":"only"},{},{"name":"n","id":"i","write":true},{"name":5,"id":"i2","write":"x"}]})",
            [](const Connection &c) {
                EXPECT_EQ(c.statusLabel(), "Error");
                ASSERT_TRUE(c.tools);
                ASSERT_EQ(c.tools->size(), 4);
                // The name falls back to the id and then to the word tool. A name of the wrong
                // type counts as missing, so the last entry, with the number 5, becomes i2. The
                // write flag is set only by a real boolean; "x" leaves it unset and doesn't drop
                // the tool.
                EXPECT_EQ(c.tools->at(0).name, "only");
                EXPECT_EQ(c.tools->at(1).name, "tool");
                EXPECT_FALSE(c.tools->at(1).write);
                EXPECT_EQ(c.tools->at(2).name, "n");
                EXPECT_EQ(c.tools->at(2).write, true);
                EXPECT_EQ(c.tools->at(3).name, "i2");
                EXPECT_FALSE(c.tools->at(3).write);
            }},
        ConnectionCase{
            "datesInEveryForm",
            R"({"id":"c","provider":"p","createdAt":1700000000000,"expiresAt":"2025-03-02T10:00:00.5+01:00"})",
            [](const Connection &c) {
                ASSERT_TRUE(c.createdAt);
                // Numbers are milliseconds since the epoch: 1700000000000 is 22:13:20 UTC on 14
                // November 2023.
                EXPECT_EQ(c.createdAt->date(), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
                ASSERT_TRUE(c.expiresAt);
                // The offset is applied, so 10:00 at +01:00 becomes 09:00 UTC, and the half second
                // doesn't appear in the result.
                EXPECT_EQ(c.expiresAt->date(), QDateTime(QDate(2025, 3, 2), QTime(9, 0), Qt::UTC));
            }},
        ConnectionCase{"datesThatAreNoTime", R"({"id":"c","provider":"p","createdAt":"soon","expiresAt":null})",
                       [](const Connection &c) {
                           // Unreadable text gives a date that is present but invalid, while null
                           // gives no date. Code that uses a date has to check both.
                           ASSERT_TRUE(c.createdAt);
                           EXPECT_FALSE(c.createdAt->isValid());
                           EXPECT_FALSE(c.expiresAt);
                       }},
        ConnectionCase{"datesWithoutZoneOrFraction",
                       R"({"id":"c","provider":"p","createdAt":"2025-03-02T10:00:00","expiresAt":true})",
                       [](const Connection &c) {
                           ASSERT_TRUE(c.createdAt);
                           // A time without a zone is read as UTC, not as local time, so the
                           // result doesn't depend on the machine.
                           EXPECT_EQ(c.createdAt->date(), QDateTime(QDate(2025, 3, 2), QTime(10, 0), Qt::UTC));
                           ASSERT_TRUE(c.expiresAt);
                           // A boolean is treated like unreadable text: present, but not a valid
                           // time.
                           EXPECT_FALSE(c.expiresAt->isValid());
                       }}),
    [](const auto &info) { return std::string(info.param.name); });

// Each case decodes a different type, so the call is hidden behind a function that only reports
// whether it succeeded.
struct FailCase {
    const char *name;
    std::function<bool()> decodes;
    bool expected;
};

class WholeAnswers : public ::testing::TestWithParam<FailCase> {};

TEST_P(WholeAnswers, FailOnlyOnStrictFields)
{
    EXPECT_EQ(GetParam().decodes(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WholeAnswers,
    ::testing::Values(
        FailCase{"catalogEntryWithoutAuthKind",
                 [] {
                     return readJson<Catalog>(R"({"items":[{"provider":"a","name":"A","category":"C","blurb":"b"}]})")
                         .has_value();
                 },
                 false},
        FailCase{
            "catalogEntryWithoutOptionals",
            [] {
                return readJson<Catalog>(
                           R"({"items":[{"provider":"a","name":"A","category":"C","blurb":"b","authKind":"oauth"}]})")
                    .has_value();
            },
            true},
        FailCase{
            "catalogFeaturesOfTheWrongType",
            [] {
                // Features of the wrong type fail the whole catalog, whereas in a connection they
                // are merely dropped. The two must not share one reading rule.
                return readJson<Catalog>(
                           R"({"items":[{"provider":"a","name":"A","category":"C","blurb":"b","authKind":"oauth","features":"x"}]})")
                    .has_value();
            },
            false},
        FailCase{"connectionWithoutProvider",
                 [] { return readJson<Connections>(R"({"items":[{"id":"c"}]})").has_value(); }, false},
        FailCase{"connectionIdNumber",
                 [] { return readJson<Connections>(R"({"items":[{"id":1,"provider":"p"}]})").has_value(); }, false},
        FailCase{"connectionsNull", [] { return readJson<Connections>(R"({"items":null})").has_value(); }, false},
        FailCase{"emptyConnectorStatus", [] { return readJson<ConnectorStatus>("{}").has_value(); }, true},
        FailCase{"identityWithoutConnector",
                 [] {
                     // The first identity is complete, but the second has no connector, and that
                     // one entry fails the entire answer.
                     return readJson<ConnectorStatus>(R"({"identities":[{"id":"i","connector":"slack"},{"id":"j"}]})")
                         .has_value();
                 },
                 false},
        FailCase{"identityTeamNameNumber",
                 [] {
                     return readJson<ConnectorStatus>(R"({"identities":[{"id":"i","connector":"slack","teamName":3}]})")
                         .has_value();
                 },
                 false},
        FailCase{"autoJoinText", [] { return readJson<MeetingSettings>(R"({"autoJoin":"yes"})").has_value(); }, false},
        FailCase{"authorizeUrlNull", [] { return readJson<ConnectStart>(R"({"authorizeUrl":null})").has_value(); },
                 true},
        FailCase{"needsConsentText",
                 [] { return readJson<GoogleFeatureAnswer>(R"({"needsConsent":"true"})").has_value(); }, false},
        FailCase{"jiraCountFraction", [] { return readJson<JiraPush>(R"({"count":1.5})").has_value(); }, false},
        FailCase{"resourceWithoutId", [] { return readJson<Resources>(R"({"items":[{"name":"x"}]})").has_value(); },
                 false},
        FailCase{"noteActionWithoutId",
                 [] { return readJson<NoteActions>(R"({"items":[{"status":"success"}]})").has_value(); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The label comes from label, then name, then id; the subtitle comes from subtitle, then
// description, and otherwise stays unset. Null and wrongly typed values are passed over like
// missing ones.
TEST(ResourceOption, LabelAndSubtitleFallBackInOrder)
{
    const auto r = readJson<Resources>(R"({"items":[
        {"id":"a","name":"Name","description":"Desc"},
        {"id":"b"},
        {"id":"c","label":"L","name":"N","subtitle":null,"description":"D"},
        {"id":"d","label":3,"subtitle":"S","description":"D"}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->items.at(0).label, "Name");
    EXPECT_EQ(r->items.at(0).subtitle, QString("Desc"));
    EXPECT_EQ(r->items.at(1).label, "b");
    EXPECT_FALSE(r->items.at(1).subtitle);
    // Here label wins over name, and the null subtitle lets the description through.
    EXPECT_EQ(r->items.at(2).label, "L");
    EXPECT_EQ(r->items.at(2).subtitle, QString("D"));
    // The label is the number 3 and there is no name, so the id is used and the number is not
    // turned into text.
    EXPECT_EQ(r->items.at(3).label, "d");
    EXPECT_EQ(r->items.at(3).subtitle, QString("S"));
}

// A note action needs its id, but the other fields here are lenient, so one odd value doesn't lose
// the list.
TEST(NoteAction, LenientFieldsAndFallbackReference)
{
    const auto a = readJson<NoteActions>(R"({"items":[
        {"id":"a","externalId":"X-1"},
        {"id":"b","externalRef":"R","externalId":"I","provider":4,"status":null,"createdAt":1700000000000},
        {"id":"c","externalRef":5,"externalId":"I2","error":["no"]}]})");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->items.at(0).provider, "");
    EXPECT_EQ(a->items.at(0).status, "pending");
    EXPECT_EQ(a->items.at(0).statusLabel(), "Queued");
    // The external id stands in when there is no usable reference: X-1 where it is missing, I2
    // where it is the number 5. A readable reference wins, as R does over I.
    EXPECT_EQ(a->items.at(0).externalRef, QString("X-1"));
    EXPECT_EQ(a->items.at(1).externalRef, QString("R"));
    EXPECT_EQ(a->items.at(1).provider, "");
    ASSERT_TRUE(a->items.at(1).createdAt);
    EXPECT_EQ(a->items.at(2).externalRef, QString("I2"));
    EXPECT_FALSE(a->items.at(2).error);
}

// Unknown, empty and wrongly capitalised statuses all read as Queued, so a misspelt "Success"
// would look like work still waiting.
TEST(NoteAction, StatusLabelComparesExactly)
{
    const QList<std::pair<QString, QString>> table{{"success", "Sent"},
                                                   {"failed", "Failed"},
                                                   {"error", "Failed"},
                                                   {"running", "Sending"},
                                                   {"needs_confirmation", "Confirm"},
                                                   {"pending", "Queued"},
                                                   {"Success", "Queued"},
                                                   {"", "Queued"}};
    for (const auto &[status, label] : table) {
        NoteAction a;
        a.status = status;
        EXPECT_EQ(a.statusLabel(), label) << status.toStdString();
    }
}

// The fallback here is Error, not a neutral label. An empty status set directly is an Error too,
// although a connection decoded without a status counts as active.
TEST(Connection, StatusLabelComparesExactly)
{
    const QList<std::pair<QString, QString>> table{{"active", "Connected"},
                                                   {"expired", "Reconnect"},
                                                   {"revoked", "Disconnected"},
                                                   {"Active", "Error"},
                                                   {"", "Error"}};
    for (const auto &[status, label] : table) {
        Connection c;
        c.status = status;
        EXPECT_EQ(c.statusLabel(), label) << status.toStdString();
    }
}
