/*
 * Checks decoding of JSON text into C++ values, where a type joins in by offering a static
 * fromJson that reads its fields with required and optional. Failures surface as a DecodingError
 * whose path is built up through nested objects and lists. Numbers get their own tests because
 * digits must survive exactly and an integer that does not fit its target must fail.
 */
#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velto::Json;

namespace {

struct Person {
    QString id;
    std::optional<int> age;
    std::optional<bool> active;
    static Person fromJson(const QJsonObject &o)
    {
        // Braced initialisers run from left to right, so with several bad fields the error names
        // the first one in this order.
        return Person{required<QString>(o, QStringLiteral("id")), optional<int>(o, QStringLiteral("age")),
                      optional<bool>(o, QStringLiteral("active"))};
    }
};

struct Team {
    QString name;
    QList<Person> members;
    static Team fromJson(const QJsonObject &o)
    {
        return Team{required<QString>(o, QStringLiteral("name")),
                    required<QList<Person>>(o, QStringLiteral("members"))};
    }
};

struct Case {
    const char *body;
    bool ok;
    // Empty when the body as a whole is at fault and no key can be named.
    const char *errorPath; // the key a failure names
};

// GoogleTest finds this by argument lookup and uses it to show the parameter, so it has to stay in
// the same namespace as Case.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.body;
}

class PersonDecoding : public ::testing::TestWithParam<Case> {};

TEST_P(PersonDecoding, FollowsTheRequiredAndOptionalRules)
{
    const Case c = GetParam();
    if (c.ok) {
        EXPECT_NO_THROW(decode<Person>(c.body)) << c.body;
        return;
    }
    try {
        decode<Person>(c.body);
        // Reached when a body that should fail decodes after all; without it such a row would pass
        // unnoticed.
        ADD_FAILURE() << "decoded " << c.body;
    } catch (const DecodingError &e) {
        EXPECT_EQ(e.path(), QString::fromLatin1(c.errorPath)) << c.body << " -> " << e.what();
    }
}

// An absent or null field is fine when optional, but null fails a required one. Nothing is
// converted: "3" is no integer, 1 is no bool and 3.5 is not rounded. 1e12 is whole but exceeds the
// int maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Table, PersonDecoding,
    ::testing::Values(Case{R"({"id":"a"})", true, ""}, Case{R"({"id":"a","age":null,"active":null})", true, ""},
                      Case{R"({"id":"a","age":3,"active":true,"extra":[1]})", true, ""},
                      Case{R"({"age":3})", false, "id"}, Case{R"({"id":null})", false, "id"},
                      Case{R"({"id":7})", false, "id"}, Case{R"({"id":"a","age":"3"})", false, "age"},
                      Case{R"({"id":"a","age":3.5})", false, "age"}, Case{R"({"id":"a","age":1e12})", false, "age"},
                      Case{R"({"id":"a","active":"yes"})", false, "active"},
                      Case{R"({"id":"a","active":1})", false, "active"}, Case{R"(["id"])", false, ""},
                      Case{R"({"id":"a")", false, ""}, Case{"", false, ""}));

TEST(JsonDecode, NestedFailuresNameTheirWholePath)
{
    try {
        decode<Team>(R"({"name":"x","members":[{"id":"a"},{"id":"b","age":"old"}]})");
        FAIL();
    } catch (const DecodingError &e) {
        // List indexes count from 0, so the second member is members[1].
        EXPECT_EQ(e.path(), QStringLiteral("members[1].age"));
    }
    const Team team = decode<Team>(R"({"name":"x","members":[{"id":"a"},{"id":"b","age":40}]})");
    ASSERT_EQ(team.members.size(), 2);
    EXPECT_EQ(team.members[1].age, 40);
}

TEST(JsonDecode, LargeIntegersKeepEveryDigit)
{
    EXPECT_EQ(decode<qint64>("1736900000123"), 1736900000123LL);
    // This is -(2^53 + 1), which a double cannot hold; a detour through one would give ...992.
    EXPECT_EQ(decode<qint64>("-9007199254740993"), -9007199254740993LL);
    EXPECT_EQ(decode<QString>(R"("plain")"), QStringLiteral("plain"));
    EXPECT_THROW(decode<qint64>("null"), DecodingError);
}

// Integers past the range of the target are decoding errors, never a number
// wrapped around to the other end.
TEST(JsonDecode, IntegersOutOfRangeFail)
{
    EXPECT_EQ(decode<qint64>("9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(decode<qint64>("-9223372036854775807"), std::numeric_limits<qint64>::min() + 1);
    // The first is one past the qint64 maximum, and the second is 2^64, which would wrap to 0. The
    // last is an array, so it fails by its type.
    for (const char *body : {"9223372036854775808", "18446744073709551616", "-9223372036854775809",
                             "-9223372036854776000", "1e30", "-1e30", "1e308", "[1e19]"}) {
        EXPECT_THROW(decode<qint64>(body), DecodingError) << body;
        EXPECT_THROW(decode<int>(body), DecodingError) << body;
    }
    // 2^31 is one past the largest int, while -2^31 below is still in range.
    EXPECT_THROW(decode<int>("2147483648"), DecodingError);
    EXPECT_EQ(decode<int>("-2147483648"), std::numeric_limits<int>::min());
}

} // namespace
