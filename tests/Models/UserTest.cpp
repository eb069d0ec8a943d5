/*
 * Checks what a user record shows for itself, its initials and a first name to greet with, and
 * which JSON it can be decoded from. The two display tests build a user from a name and an e-mail
 * address and differ in their fallbacks: a blank name gives empty initials, while the first name
 * moves on to the address and finally to "there". Decoding needs an id and an address, and refuses
 * a wrong type even in an optional field.
 */
#include "Models/User.h"

#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
User named(std::optional<QString> name, QString email = QStringLiteral("ada@example.com"))
{
    User u;
    u.id = QStringLiteral("u1");
    u.email = std::move(email);
    u.name = std::move(name);
    return u;
}
} // namespace

struct InitialsCase {
    std::optional<QString> name;
    QString email;
    QString expected;
    // A missing name prints as "(none)", which keeps it apart from the empty one in a failure
    // message.
    friend void PrintTo(const InitialsCase &c, std::ostream *os)
    {
        *os << c.name.value_or(QStringLiteral("(none)")).toStdString();
    }
};

class UserInitials : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(UserInitials, TakesFirstLettersOfTheFirstTwoWords)
{
    const auto &c = GetParam();
    EXPECT_EQ(named(c.name, c.email).initials(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserInitials,
    ::testing::Values(InitialsCase{QStringLiteral("alpha beta gamma"), QStringLiteral("a@b.c"), QStringLiteral("AB")},
                      InitialsCase{QStringLiteral("  alpha   beta "), QStringLiteral("a@b.c"), QStringLiteral("AB")},
                      InitialsCase{QStringLiteral("plato"), QStringLiteral("a@b.c"), QStringLiteral("P")},
                      // present but empty or blank: no fallback to the e-mail
                      InitialsCase{QStringLiteral(""), QStringLiteral("a@b.c"), QString()},
                      InitialsCase{QStringLiteral("   "), QStringLiteral("a@b.c"), QString()},
                      InitialsCase{std::nullopt, QStringLiteral("zoe@example.com"), QStringLiteral("Z")},
                      // tabs do not split; a whole grapheme; full upper-casing
                      InitialsCase{QStringLiteral("ann\tlee"), QStringLiteral("a@b.c"), QStringLiteral("A")},
                      InitialsCase{QStringLiteral("e\u0301mile zola"), QStringLiteral("a@b.c"),
                                   QStringLiteral("E\u0301Z")},
                      InitialsCase{QStringLiteral("\u00dfa x"), QStringLiteral("a@b.c"), QStringLiteral("SSX")}));

struct FirstNameCase {
    std::optional<QString> name;
    QString email;
    QString expected;
    friend void PrintTo(const FirstNameCase &c, std::ostream *os) { *os << c.expected.toStdString(); }
};

class UserFirstName : public ::testing::TestWithParam<FirstNameCase> {};

// Leading tabs and no-break spaces are skipped before the first word is taken. From an address the
// first non-empty part between at signs is used, so "@@hopper@x" gives hopper.
TEST_P(UserFirstName, FallsBackToTheEmailThenThere)
{
    const auto &c = GetParam();
    EXPECT_EQ(named(c.name, c.email).firstName(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserFirstName,
    ::testing::Values(FirstNameCase{QStringLiteral(" Ada Lovelace"), QStringLiteral("x@y"), QStringLiteral("Ada")},
                      FirstNameCase{QStringLiteral("\t\u00a0Ada"), QStringLiteral("x@y"), QStringLiteral("Ada")},
                      FirstNameCase{QStringLiteral("   "), QStringLiteral("grace@navy.mil"), QStringLiteral("grace")},
                      FirstNameCase{std::nullopt, QStringLiteral("@@hopper@x"), QStringLiteral("hopper")},
                      FirstNameCase{std::nullopt, QString(), QStringLiteral("there")}));

TEST(UserDecoding, RequiresIdAndEmailAndRejectsWrongTypes)
{
    // A null name reads as no name, and the unknown key is ignored.
    const User full = Json::decode<User>(
        R"({"id":"u1","email":"a@b.c","name":null,"onboarded":true,"onboardingRole":"pm","extra":[1]})");
    EXPECT_EQ(full.id, QStringLiteral("u1"));
    EXPECT_FALSE(full.name.has_value());
    // Comparing with a filled optional checks presence and value at once.
    EXPECT_EQ(full.onboarded, std::optional<bool>(true));
    EXPECT_EQ(full.onboardingRole, std::optional<QString>(QStringLiteral("pm")));

    // Null is refused for the required address though it is accepted for the name. The last two
    // bodies have both required keys and fail just because an optional one has the wrong type.
    for (const char *body :
         {R"({"id":"u1"})", R"({"id":"u1","email":null})", R"({"id":7,"email":"a@b.c"})",
          R"({"id":"u1","email":"a@b.c","onboarded":"yes"})", R"({"id":"u1","email":"a@b.c","name":3})"})
        EXPECT_THROW(Json::decode<User>(body), Json::DecodingError) << body;
}
