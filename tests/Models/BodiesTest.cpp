/*
 * Pins the JSON at the edge of the API in both directions. Request bodies are built from their
 * structs and compared with the exact bytes expected, while response records are decoded from
 * literal text, including text that must be refused. The encoding cases are a table fed to a
 * single parameterized test; a new body type needs only another row.
 */
#include "Models/Bodies.h"

#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

using namespace Velto;

struct BodyCase {
    const char *name;
    // Held already encoded as an ordered object, so rows of different body types fit in one table.
    // A QJsonObject would not do, as it sorts its keys.
    Json::OrderedObject body;
    QByteArray expected;
    // GoogleTest finds this by argument-dependent lookup and prints the name when a case fails,
    // instead of dumping the struct's bytes. The names may contain spaces because they are not
    // used to form test names.
    friend void PrintTo(const BodyCase &c, std::ostream *os) { *os << c.name; }
};

class BodyEncoding : public ::testing::TestWithParam<BodyCase> {};

// The comparison is byte for byte, so a changed key order or added whitespace fails just as a
// wrong value does.
TEST_P(BodyEncoding, WritesTheDeclaredKeysInOrder)
{
    EXPECT_EQ(GetParam().body.toJson(), GetParam().expected) << GetParam().name;
}

// The table separates leaving a key out from sending null. An unset optional in a body such as
// OnboardingBody or NewTaskBody is omitted, so an empty onboarding gives {}. In TaskEdit and
// SummaryChange the chosen alternative names the field, so an empty Priority still writes
// {"priority":null} to clear it. False is a value and is written, and empty lists or maps stay as
// [] or {} under their key. GrantBody takes only an email and adds the viewer role itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyEncoding,
    ::testing::Values(
        BodyCase{"exchange", ExchangeBody{QStringLiteral("c1")}.toJson(), R"({"code":"c1"})"},
        BodyCase{"empty", EmptyBody{}.toJson(), "{}"}, BodyCase{"onboarding none", OnboardingBody{}.toJson(), "{}"},
        BodyCase{"onboarding completed", OnboardingBody{std::nullopt, std::nullopt, true}.toJson(),
                 R"({"completed":true})"},
        BodyCase{"onboarding all", OnboardingBody{QStringLiteral("pm"), QStringLiteral("web"), false}.toJson(),
                 R"({"role":"pm","source":"web","completed":false})"},
        BodyCase{"rename", RenameNoteBody{QStringLiteral("Q3")}.toJson(), R"({"title":"Q3"})"},
        BodyCase{"context", NoteContextBody{true}.toJson(), R"({"workspaceVisible":true})"},
        BodyCase{"task status", TaskStatusBody{QStringLiteral("done")}.toJson(), R"({"status":"done"})"},
        BodyCase{"edit status", TaskEdit{TaskEdit::Status{QStringLiteral("open")}}.toJson(), R"({"status":"open"})"},
        BodyCase{"edit priority clear", TaskEdit{TaskEdit::Priority{}}.toJson(), R"({"priority":null})"},
        BodyCase{"edit priority", TaskEdit{TaskEdit::Priority{QStringLiteral("high")}}.toJson(),
                 R"({"priority":"high"})"},
        BodyCase{"edit due clear", TaskEdit{TaskEdit::DueDate{}}.toJson(), R"({"dueDate":null})"},
        BodyCase{"new task bare", NewTaskBody{QStringLiteral("n1"), QStringLiteral("Do it")}.toJson(),
                 R"({"noteId":"n1","text":"Do it"})"},
        BodyCase{"new task full",
                 NewTaskBody{QStringLiteral("n1"), QStringLiteral("t"), QStringLiteral("ann"),
                             QStringLiteral("2024-05-01"), QStringLiteral("low")}
                     .toJson(),
                 R"({"noteId":"n1","text":"t","assignee":"ann","dueDate":"2024-05-01","priority":"low"})"},
        BodyCase{"share", ShareBody{false}.toJson(), R"({"includeAudio":false})"},
        BodyCase{"grant", GrantBody{QStringLiteral("a@b.c")}.toJson(), R"({"email":"a@b.c","role":"viewer"})"},
        BodyCase{"send none", SendSummaryBody{}.toJson(), R"({"emails":[]})"},
        BodyCase{"send two", SendSummaryBody{{QStringLiteral("a@b"), QStringLiteral("c@d")}}.toJson(),
                 R"({"emails":["a@b","c@d"]})"},
        BodyCase{"jira", JiraBody{QStringLiteral("OPS"), QStringLiteral("Task")}.toJson(),
                 R"({"projectKey":"OPS","issueType":"Task"})"},
        BodyCase{"generate", GenerateSummaryBody{QStringLiteral("brief"), true}.toJson(),
                 R"({"shapeRef":"brief","regenerate":true})"},
        BodyCase{"label clear", SummaryChange{SummaryChange::Label{}}.toJson(), R"({"label":null})"},
        BodyCase{"pinned false", SummaryChange{SummaryChange::Pinned{false}}.toJson(), R"({"pinned":false})"},
        BodyCase{"invite", InviteBody{QStringLiteral("a@b"), QStringLiteral("admin")}.toJson(),
                 R"({"email":"a@b","role":"admin"})"},
        BodyCase{"role", RoleBody{QStringLiteral("member")}.toJson(), R"({"role":"member"})"},
        BodyCase{"connect none", ConnectBody{}.toJson(), "{}"},
        BodyCase{"connect server", ConnectBody{std::nullopt, QStringLiteral("https://x")}.toJson(),
                 R"({"serverUrl":"https://x"})"},
        BodyCase{"config empty", ConfigBody{}.toJson(), R"({"config":{}})"},
        BodyCase{"config", ConfigBody{{{QStringLiteral("calendarId"), QStringLiteral("c9")}}}.toJson(),
                 R"({"config":{"calendarId":"c9"}})"},
        BodyCase{"enabled", EnabledBody{true}.toJson(), R"({"enabled":true})"}));

TEST(ResponseRecords, DecodeStrictly)
{
    // An explicit null and a missing key both decode to nullopt: onboardingRole is null here and
    // the third field is not mentioned at all.
    const auto state = Json::decode<OnboardingState>(R"({"onboarded":false,"onboardingRole":null})");
    EXPECT_EQ(state, (OnboardingState{false, std::nullopt, std::nullopt}));
    // The flag onboarded is required, so its absence throws instead of defaulting to false.
    EXPECT_THROW(Json::decode<OnboardingState>(R"({"onboardingRole":"pm"})"), Json::DecodingError);

    const auto exchange = Json::decode<ExchangeResponse>(R"({"token":"t","user":{"id":"u","email":"e@x"}})");
    EXPECT_EQ(exchange.token, QStringLiteral("t"));
    EXPECT_EQ(exchange.user.email, QStringLiteral("e@x"));
    // Strictness reaches into nested records: a missing user fails, and so does a user without an
    // email.
    EXPECT_THROW(Json::decode<ExchangeResponse>(R"({"token":"t"})"), Json::DecodingError);
    EXPECT_THROW(Json::decode<ExchangeResponse>(R"({"token":"t","user":{"id":"u"}})"), Json::DecodingError);

    const auto audio = Json::decode<AudioURL>(R"({"url":"https://s/a.m4a","expiresAt":1704067200000})");
    // The value does not fit in 32 bits, so the field has to hold a 64-bit integer.
    EXPECT_EQ(audio.expiresAt, 1704067200000);
    // A fractional number is refused rather than rounded to 1 or 2.
    EXPECT_THROW(Json::decode<AudioURL>(R"({"url":"u","expiresAt":1.5})"), Json::DecodingError);
}
