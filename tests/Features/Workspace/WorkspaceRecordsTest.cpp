/*
 * Checks the workspace records and requests by themselves, with no server, store or view. JSON
 * bodies are decoded into the record types to see which are accepted, and then the values derived
 * from those records are tested: shown names, initials, note summaries and card titles. The last
 * test builds endpoints and compares their method, path, body and query without sending them. The
 * decoding cases share one table and one parameterised test, while the other tests loop over small
 * tables of their own or check values directly. No test leaves state behind for another, so their
 * order does not matter.
 */
#include "Backend/Endpoints.h"
#include "Core/Json/JsonDecode.h"
#include "Features/Workspace/Workspace.h"
#include "Models/Initials.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

using namespace Velto;

namespace {

QByteArray json(const char *text)
{
    return QByteArray(text);
}

// Turns success or failure of a decode into a bool and drops the decoded value. Only a
// DecodingError counts as a refusal; any other exception passes through and fails the test, so a
// crash of another kind is not mistaken for strictness.
template <typename T>
bool decodes(const QByteArray &body)
{
    try {
        (void)Json::decode<T>(body);
        return true;
    } catch (const Json::DecodingError &) {
        return false;
    }
}

// Holds a plain function pointer, so that instances of decodes for different record types fit in
// one table. The name becomes part of the test's name, so it must be unique and made only of
// letters, digits and underscores.
struct DecodeCase {
    const char *name;
    bool (*decodes)(const QByteArray &);
    const char *body;
    bool ok;
};

} // namespace

class WorkspaceDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(WorkspaceDecoding, IsStrict)
{
    EXPECT_EQ(GetParam().decodes(json(GetParam().body)), GetParam().ok) << GetParam().body;
}

// Required fields must be present and of the right type, and nothing is converted: "3" is not a
// count and 1.5 is not a whole number. Null is accepted only where a value may be absent, such as
// memberCount or a member's name, and not for a list. One bad element refuses the whole list, as
// in membersOneBad, where the second member has no email.
INSTANTIATE_TEST_SUITE_P(
    Answers, WorkspaceDecoding,
    ::testing::Values(
        DecodeCase{"workspace", decodes<Workspace>, R"({"orgId":"o","name":"N","role":"owner","memberCount":3})", true},
        DecodeCase{"workspaceNullCount", decodes<Workspace>,
                   R"({"orgId":"o","name":"N","role":"owner","memberCount":null})", true},
        DecodeCase{"workspaceNoRole", decodes<Workspace>, R"({"orgId":"o","name":"N"})", false},
        DecodeCase{"workspaceCountAsText", decodes<Workspace>,
                   R"({"orgId":"o","name":"N","role":"a","memberCount":"3"})", false},
        DecodeCase{"members", decodes<WorkspaceMembers>, R"({"members":[{"userId":"u","email":"e","role":"member"}]})",
                   true},
        DecodeCase{"membersNullName", decodes<WorkspaceMembers>,
                   R"({"members":[{"userId":"u","email":"e","name":null,"role":"member"}]})", true},
        DecodeCase{"membersOneBad", decodes<WorkspaceMembers>,
                   R"({"members":[{"userId":"u","email":"e","role":"member"},{"userId":"v","role":"member"}]})", false},
        DecodeCase{"membersMissing", decodes<WorkspaceMembers>, R"({})", false},
        DecodeCase{"membersNull", decodes<WorkspaceMembers>, R"({"members":null})", false},
        DecodeCase{"invitations", decodes<WorkspaceInvitations>,
                   R"({"invitations":[{"id":"i","email":"e","role":"admin"}]})", true},
        DecodeCase{"invitationNoRole", decodes<WorkspaceInvitations>, R"({"invitations":[{"id":"i","email":"e"}]})",
                   false},
        DecodeCase{"seats", decodes<SeatUsage>, R"({"members":1,"pendingInvites":2,"used":3,"limit":4,"available":1})",
                   true},
        DecodeCase{"seatsNoAvailable", decodes<SeatUsage>, R"({"members":1,"pendingInvites":2,"used":3,"limit":4})",
                   false},
        DecodeCase{"seatsLimitAsText", decodes<SeatUsage>,
                   R"({"members":1,"pendingInvites":2,"used":3,"limit":"4","available":1})", false},
        DecodeCase{"seatsFraction", decodes<SeatUsage>,
                   R"({"members":1.5,"pendingInvites":2,"used":3,"limit":4,"available":1})", false},
        DecodeCase{"notesNoTotal", decodes<MemberNotes>, R"({"items":[{"id":"n","createdAt":1,"ownerEmail":"e"}]})",
                   true},
        DecodeCase{
            "notesFull", decodes<MemberNotes>,
            R"({"items":[{"id":"n","title":"T","abstract":"A","summaryBullets":["b"],"durationMs":5,"status":"ready","source":"s","meetingPlatform":"zoom","createdAt":1,"ownerName":"O","ownerEmail":"e"}],"total":9})",
            true},
        DecodeCase{"notesCreatedAtText", decodes<MemberNotes>,
                   R"({"items":[{"id":"n","createdAt":"1","ownerEmail":"e"}]})", false},
        DecodeCase{"notesNoOwnerEmail", decodes<MemberNotes>, R"({"items":[{"id":"n","createdAt":1}]})", false},
        DecodeCase{"notesBadBullet", decodes<MemberNotes>,
                   R"({"items":[{"id":"n","createdAt":1,"ownerEmail":"e","summaryBullets":["a",2]}]})", false},
        DecodeCase{"notesNullItems", decodes<MemberNotes>, R"({"items":null})", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Members and note owners follow the same rule. The name is not trimmed first, so three spaces
// count as a name and are shown as they are.
TEST(WorkspaceRecords, NamesFallBackToTheEmailOnlyWhenAbsentOrEmpty)
{
    struct Case {
        std::optional<QString> name;
        QString shown;
    };
    for (const Case &c :
         {Case{std::nullopt, "e@x.org"}, Case{QString(), "e@x.org"}, Case{"   ", "   "}, Case{"Ada", "Ada"}}) {
        EXPECT_EQ((WorkspaceMember{"u", "e@x.org", c.name, "member"}.displayName()), c.shown);
        MemberNote note;
        note.ownerEmail = "e@x.org";
        note.ownerName = c.name;
        EXPECT_EQ(note.owner(), c.shown);
    }
}

TEST(WorkspaceRecords, InitialsAreTheWorkspaceRuleNotTheAccountOne)
{
    EXPECT_EQ(Initials::of(QStringLiteral("Grace Brewster Hopper"), "g@x.org"), QStringLiteral("GB"));
    EXPECT_EQ(Initials::of(std::nullopt, QStringLiteral("ada.lovelace@example.org")), QStringLiteral("AL"));
    EXPECT_EQ(Initials::of(std::nullopt, QStringLiteral("ada@example.org")), QStringLiteral("AE"));
    EXPECT_EQ(Initials::of(QStringLiteral("   "), QStringLiteral("ada@example.org")), QStringLiteral("?"));
    EXPECT_EQ(Initials::of(QStringLiteral(".@."), QStringLiteral("ada@example.org")), QStringLiteral("?"));
}

// The body leaves out the status, which decoding allows, and the conversion fills in "ready". A
// status that is set passes through unchanged, as the last check shows.
TEST(WorkspaceRecords, AMemberNoteWithoutStatusOpensAsReady)
{
    MemberNote note = Json::decode<MemberNote>(json(
        R"({"id":"n1","title":"T","summaryBullets":["b"],"durationMs":5,"source":"meeting","meetingPlatform":"zoom","createdAt":7,"ownerEmail":"e"})"));
    NoteSummary s = note.asNoteSummary();
    EXPECT_EQ(s.id, QStringLiteral("n1"));
    EXPECT_EQ(s.status, QStringLiteral("ready"));
    EXPECT_EQ(s.title, QStringLiteral("T"));
    EXPECT_EQ(s.durationMs, 5);
    EXPECT_EQ(s.meetingPlatform, QStringLiteral("zoom"));
    EXPECT_EQ(s.createdAt, 7);
    // A member note has nothing to fill these fields with, so they must stay unset and not turn
    // into zeros or empty texts.
    EXPECT_FALSE(s.failureReason || s.meetingType || s.speakerCount || s.openItemsCount);
    note.status = QStringLiteral("transcribing");
    EXPECT_EQ(note.asNoteSummary().status, QStringLiteral("transcribing"));
}

TEST(WorkspaceRecords, CardTitleRules)
{
    struct Case {
        std::optional<QString> title;
        std::optional<QStringList> bullets;
        QString expected;
    };
    // A lead of 65 characters is not cut out as a title; the bullet is then kept whole, with its
    // ": rest".
    const QString longLead = QString(65, u'x');
    for (const Case &c : {
             Case{QStringLiteral("  Weekly sync\t"), std::nullopt, QStringLiteral("Weekly sync")},
             Case{QStringLiteral("   "), QStringList{QStringLiteral("Pricing \u2014 tiers agreed")},
                  QStringLiteral("Pricing")},
             Case{std::nullopt, QStringList{QStringLiteral("Hiring \u2013 two start")}, QStringLiteral("Hiring")},
             Case{std::nullopt, QStringList{QStringLiteral("no separator here")}, QStringLiteral("no separator here")},
             Case{std::nullopt, QStringList{longLead + QStringLiteral(": rest")}, longLead + QStringLiteral(": rest")},
             Case{std::nullopt, QStringList{QStringLiteral("https: //x")}, QStringLiteral("https: //x")},
             Case{std::nullopt, QStringList{QString(), QStringLiteral("Second: x")},
                  QStringLiteral("Untitled recording")},
             Case{std::nullopt, std::nullopt, QStringLiteral("Untitled recording")},
         }) {
        NoteSummary s;
        s.title = c.title;
        s.summaryBullets = c.bullets;
        EXPECT_EQ(cardTitle(s), c.expected);
    }
}

// Compares each request in full, so that a stray query, another host or a missing token flag is
// noticed along with a wrong path.
TEST(WorkspaceRequests, MethodPathBodyAndQuery)
{
    struct Case {
        const char *name;
        EndpointBase endpoint;
        HTTPMethod method;
        QString path;
        std::optional<QByteArray> body;
    };
    // Keeps having no body apart from having an empty object: removing a member sends none, while
    // revoking an invitation sends "{}".
    const auto body = [](const EndpointBase &e) -> std::optional<QByteArray> {
        return e.body ? std::optional(e.body->toJson()) : std::nullopt;
    };
    // Ids are escaped so that each stays a single path segment. The slashes in "usr/../x" become
    // %2F, and in "u 1?#" the space, question mark and hash become %20, %3F and %23. Left as they
    // are, they would lead to another path or start a query or fragment.
    const QList<Case> cases{
        {"invite", Endpoints::inviteMember("a@b.org", "admin"), HTTPMethod::Post,
         QStringLiteral("/v1/workspaces/members/invite"), QByteArray(R"({"email":"a@b.org","role":"admin"})")},
        {"role", Endpoints::setMemberRole("usr/../x", "member"), HTTPMethod::Patch,
         QStringLiteral("/v1/workspaces/members/usr%2F..%2Fx/role"), QByteArray(R"({"role":"member"})")},
        {"remove", Endpoints::removeMember("u 1?#"), HTTPMethod::Delete,
         QStringLiteral("/v1/workspaces/members/u%201%3F%23"), std::nullopt},
        {"revoke", Endpoints::revokeInvitation("inv_1"), HTTPMethod::Post,
         QStringLiteral("/v1/workspaces/invitations/inv_1/revoke"), QByteArray("{}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.endpoint.method, c.method);
        EXPECT_EQ(c.endpoint.path, c.path);
        EXPECT_EQ(body(c.endpoint), c.body);
        EXPECT_TRUE(c.endpoint.query.isEmpty());
        EXPECT_EQ(c.endpoint.host, Backend::Host::Api);
        EXPECT_TRUE(c.endpoint.sendsToken);
    }
    // Checked apart from the table because it is the one request here with a query, where the
    // number 50 is sent as text.
    const auto notes = Endpoints::memberNotes<MemberNotes>(50);
    EXPECT_EQ(notes.method, HTTPMethod::Get);
    EXPECT_EQ(notes.path, QStringLiteral("/v1/workspaces/notes/member-notes"));
    EXPECT_EQ(notes.query, (QList<QueryItem>{{QStringLiteral("limit"), QStringLiteral("50")}}));
    EXPECT_FALSE(notes.body);
    // An id that names no single member is never sent.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        // Escaping cannot help with these ids: dots are left as they are, so "." and ".." would
        // still act as path steps, and an empty id would leave an empty segment. The builder
        // therefore throws before there is an endpoint to send.
        EXPECT_THROW(Endpoints::removeMember(bad), std::invalid_argument);
        EXPECT_THROW(Endpoints::revokeInvitation(bad), std::invalid_argument);
    }
}
