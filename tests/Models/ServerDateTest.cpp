/*
 * Checks a date type that reads either milliseconds or ISO text and stores seconds since the
 * epoch. Decoding never rejects a value: unreadable input gives an absent date, so one bad date
 * cannot cost the record around it. The later tests cover conversion to QDateTime, equality and
 * hashing.
 */
#include "Models/ServerDate.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Velto;

namespace {
// QJsonDocument holds an object or an array at its root, so a bare number or string has to be
// wrapped under a key first.
ServerDate decodeValue(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("{\"t\":") + json + "}");
    return ServerDate::fromJsonValue(doc.object().value(QStringLiteral("t")));
}
// In seconds, while numbers in the JSON are milliseconds: 1704067200000 / 1000.
constexpr double k2024 = 1704067200.0; // 2024-01-01T00:00:00Z
} // namespace

struct DateCase {
    const char *json;
    std::optional<double> seconds;
    // GoogleTest finds this by argument lookup and prints the JSON instead of the raw bytes of the
    // struct.
    friend void PrintTo(const DateCase &c, std::ostream *os) { *os << c.json; }
};

class ServerDateDecoding : public ::testing::TestWithParam<DateCase> {};

TEST_P(ServerDateDecoding, ReadsEveryFormOrGivesAnAbsentDate)
{
    const auto &c = GetParam();
    EXPECT_EQ(decodeValue(c.json).seconds, c.seconds) << c.json;
}

// Numbers keep their fraction (half a millisecond adds 0.0005 s), but text loses its fraction of a
// second. Offsets are applied, so 02:00 at +02:00 is midnight UTC, and text without a zone is read
// as UTC. Spaces, tabs and no-break spaces around the text are trimmed, yet a trailing line feed
// makes it absent. The accepted range reaches 8.64e15 ms on both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerDateDecoding,
    ::testing::Values(
        DateCase{"1704067200000", k2024}, DateCase{"1704067200000.0", k2024},
        DateCase{"1704067200000.5", k2024 + 0.0005}, DateCase{"null", std::nullopt},
        DateCase{"\"1704067200000\"", std::nullopt}, DateCase{"\"2024-01-01T00:00:00Z\"", k2024},
        DateCase{"\"2024-01-01T00:00:00.123456Z\"", k2024}, DateCase{"\"2024-01-01T00:00:00\"", k2024},
        DateCase{"\"2024-01-01T02:00:00+02:00\"", k2024}, DateCase{"\"2024-01-01T02:00:00+0200\"", k2024},
        DateCase{"\"2023-12-31T19:00:00.5-05:00\"", k2024}, DateCase{"\" \\t2024-01-01T00:00:00Z\\u00a0\"", k2024},
        DateCase{"\"2024-01-01T00:00:00Z\\n\"", std::nullopt},
        // A line feed after the zone fails whatever the zone's form.
        DateCase{"\"2024-01-01T02:00:00+02:00\\n\"", std::nullopt},
        DateCase{"\"2024-01-01T02:00:00+0200\\n\"", std::nullopt}, DateCase{"\"2024-01-01T00:00:00\\n\"", std::nullopt},
        DateCase{"\"2024-01-01T00:00:00.5+02:00\\n\"", std::nullopt},
        // Far outside any calendar: absent, not an overflowed conversion.
        DateCase{"8.64e15", 8.64e12}, DateCase{"-8.64e15", -8.64e12}, DateCase{"8.64e15001", std::nullopt},
        DateCase{"1e300", std::nullopt}, DateCase{"-1e300", std::nullopt},
        DateCase{"9223372036854775808", std::nullopt}, DateCase{"\"2024-01-01T00:00:00z\"", std::nullopt},
        DateCase{"\"2024-01-01\"", std::nullopt}, DateCase{"\"2024-01-01T00:00Z\"", std::nullopt},
        DateCase{"\"2024-02-30T00:00:00Z\"", std::nullopt}, DateCase{"true", std::nullopt},
        DateCase{"false", std::nullopt}, DateCase{"{}", std::nullopt}, DateCase{"[1]", std::nullopt}));

namespace {
struct Stamped {
    QString id;
    std::optional<ServerDate> createdAt;
    static Stamped fromJson(const QJsonObject &o)
    {
        return {Json::required<QString>(o, QStringLiteral("id")),
                Json::optional<ServerDate>(o, QStringLiteral("createdAt"))};
    }
};
} // namespace

TEST(ServerDateInRecords, AnUnreadableDateNeverFailsTheRecord)
{
    // The two kinds of missing date stay apart: an unreadable value gives a ServerDate that is
    // present but invalid, null gives an empty optional.
    const Stamped odd = Json::decode<Stamped>(R"({"id":"a","createdAt":{"x":1}})");
    ASSERT_TRUE(odd.createdAt.has_value());
    EXPECT_FALSE(odd.createdAt->isValid());
    EXPECT_FALSE(Json::decode<Stamped>(R"({"id":"a","createdAt":null})").createdAt.has_value());
    const Stamped good = Json::decode<Stamped>(R"({"id":"a","createdAt":"2024-01-01T00:00:00Z"})");
    EXPECT_EQ(good.createdAt->date(), QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(ServerDateRange, AFarOutValueHasNoDate)
{
    // Values built directly skip the decoder's range check, so date() has to guard itself: -9.3e15
    // s would be -9.3e18 ms, below what qint64 can hold. The limit itself, -8.64e12 s, still
    // converts.
    EXPECT_FALSE(ServerDate{1e300}.date().isValid());
    EXPECT_FALSE(ServerDate{-9.3e15}.date().isValid());
    EXPECT_EQ(ServerDate{-8.64e12}.date(), QDateTime::fromMSecsSinceEpoch(qint64(-8.64e15), Qt::UTC));
}

TEST(ServerDateEquality, AbsentEqualsAbsentOnly)
{
    EXPECT_EQ(ServerDate{}, ServerDate{});
    // Zero is a real moment, the epoch, and must not be confused with an absent date, either in
    // equality or in the hash.
    EXPECT_NE(ServerDate{}, ServerDate{0.0});
    EXPECT_EQ(ServerDate{k2024}, ServerDate{k2024});
    EXPECT_NE(qHash(ServerDate{}), qHash(ServerDate{0.0}));
}
