/*
 * Checks how share links, note grants and note participants come out of JSON, and how an invitee's
 * initials are chosen. Records are decoded from literal text by one helper, so a check covers the
 * decoder and the record's own methods together, such as a link's live state or a grant's display
 * name. Liveness is judged against a fixed moment passed in as an argument, so the results don't
 * depend on the day the tests run. A missing required key throws, while an unreadable date leaves
 * a link as live as no date would.
 */
#include "Models/Initials.h"
#include "Models/Sharing.h"

#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
// The zone has to be given: the same wall time in the machine's own zone could be another instant
// than the milliseconds below, and the cases one second either side of it would stop holding.
const QDateTime kNowAt(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
constexpr qint64 kNowMs = 1772712000000; // kNowAt in milliseconds

// A failed decoding leaves this helper as Json::DecodingError, so EXPECT_THROW can wrap the call
// directly.
template <typename T>
T decode(const char *json)
{
    return Json::decode<T>(QByteArray(json));
}
} // namespace

// Whether a link works, read through the decoder so every date form the
// service may send is covered.
struct LiveCase {
    const char *name;
    const char *json;
    bool live;
    friend void PrintTo(const LiveCase &c, std::ostream *os) { *os << c.name; }
};

class ShareLinkLive : public ::testing::TestWithParam<LiveCase> {};

// A readable revocation date turns the link off without being compared with now, so one in 2027
// already counts. Expiry is compared, and its own instant is already too late: 1772712000000 is
// off, 1772712001000 is live.
TEST_P(ShareLinkLive, FollowsRevocationThenExpiry)
{
    const ShareLink link = decode<ShareLink>(GetParam().json);
    EXPECT_EQ(link.live(kNowAt), GetParam().live) << GetParam().json;
}

// A time without a zone is read as UTC, so 12:00:01 is one second after now. An offset is applied
// first: 13:59:59+02:00 is 11:59:59 UTC, one second before it. The case names become test names,
// so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Dates, ShareLinkLive,
    ::testing::Values(
        LiveCase{"no_dates", R"({"token":"t"})", true},
        LiveCase{"revoked_null", R"({"token":"t","revokedAt":null})", true},
        LiveCase{"revoked_unreadable", R"({"token":"t","revokedAt":"soon"})", true},
        LiveCase{"revoked_object", R"({"token":"t","revokedAt":{}})", true},
        LiveCase{"revoked_past_iso", R"({"token":"t","revokedAt":"2026-03-01T08:00:00.123456Z"})", false},
        LiveCase{"revoked_future_still_off", R"({"token":"t","revokedAt":"2027-01-01T00:00:00Z"})", false},
        LiveCase{"revoked_beats_future_expiry",
                 R"({"token":"t","revokedAt":1700000000000,"expiresAt":"2030-01-01T00:00:00+02:00"})", false},
        LiveCase{"expires_now_ms", R"({"token":"t","expiresAt":1772712000000})", false},
        LiveCase{"expires_second_later_ms", R"({"token":"t","expiresAt":1772712001000})", true},
        LiveCase{"expires_iso_no_zone_later", R"({"token":"t","expiresAt":"2026-03-05T12:00:01"})", true},
        LiveCase{"expires_iso_offset_earlier", R"({"token":"t","expiresAt":"2026-03-05T13:59:59+02:00"})", false},
        LiveCase{"expires_iso_padded_later", R"({"token":"t","expiresAt":"  2026-03-06T00:00:00.5Z "})", true},
        LiveCase{"expires_null", R"({"token":"t","expiresAt":null})", true},
        LiveCase{"expires_unreadable", R"({"token":"t","expiresAt":"next week"})", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SharingRecords, DecodeRequiredAndOptionalKeys)
{
    const ShareLinks links = decode<ShareLinks>(
        R"({"items":[{"token":"a","includeAudio":true,"extra":1},{"token":"b","includeAudio":null}]})");
    ASSERT_EQ(links.items.size(), 2);
    EXPECT_EQ(links.items.at(0).includeAudio, true);
    // Null in an optional field reads like an absent key: no value, not false.
    EXPECT_FALSE(links.items.at(1).includeAudio.has_value());
    EXPECT_FALSE(links.items.at(1).expiresAt.has_value());
    // One item without its token fails the whole list.
    EXPECT_THROW(decode<ShareLinks>(R"({"items":[{"token":"a"},{"includeAudio":true}]})"), Json::DecodingError);
    EXPECT_THROW(decode<ShareLinks>(R"({"items":[{"token":7}]})"), Json::DecodingError);
    EXPECT_THROW(decode<ShareLinks>(R"({})"), Json::DecodingError);

    const MintedShare minted = decode<MintedShare>(R"({"token":"m","expiresAt":1772712000000})");
    EXPECT_EQ(minted.token, "m");
    // An assertion, because the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(minted.expiresAt && minted.expiresAt->isValid());
    EXPECT_EQ(minted.expiresAt->date().toMSecsSinceEpoch(), kNowMs);

    const NoteGrants grants = decode<NoteGrants>(
        R"({"items":[{"id":"g1","email":"a@b.co","name":"","role":"viewer","hasAccount":false},
                     {"id":"g2","email":"c@d.co","role":"viewer"}]})");
    ASSERT_EQ(grants.items.size(), 2);
    EXPECT_EQ(grants.items.at(0).displayName(), "a@b.co"); // an empty name shows the address
    EXPECT_EQ(grants.items.at(1).displayName(), "c@d.co");
    EXPECT_EQ(decode<NoteGrant>(R"({"id":"g","email":"e@f.co","name":"Eve","role":"viewer"})").displayName(), "Eve");
    EXPECT_THROW(decode<NoteGrant>(R"({"id":"g","email":"e@f.co"})"), Json::DecodingError); // no role
    // hasAccount may be left out, as in g2, but once present it must be a boolean.
    EXPECT_THROW(decode<NoteGrant>(R"({"id":"g","email":"e@f.co","role":"viewer","hasAccount":"no"})"),
                 Json::DecodingError);

    // Absent keys stay distinct from false and from 0.
    EXPECT_FALSE(decode<CreatedGrant>(R"({"email":"x@y.co"})").isNew.has_value());
    EXPECT_EQ(decode<CreatedGrant>(R"({"email":"x@y.co","isNew":false})").isNew, false);
    EXPECT_FALSE(decode<SentSummary>("{}").sent.has_value());
    EXPECT_EQ(decode<SentSummary>(R"({"sent":3})").sent, 3);

    const NoteParticipants people =
        decode<NoteParticipants>(R"({"participants":[{"name":"Ada","suggestedEmails":[]}]})");
    ASSERT_EQ(people.participants.size(), 1);
    EXPECT_TRUE(people.participants.at(0).suggestedEmails.isEmpty());
    EXPECT_THROW(decode<NoteParticipants>(R"({"participants":[{"name":"Ada"}]})"), Json::DecodingError);
}

struct InviteeInitialsCase {
    std::optional<QString> name;
    QString email;
    QString initials;
};

TEST(Initials, FromTheNameElseTheAddress)
{
    const QList<InviteeInitialsCase> cases{
        {QStringLiteral("Ada Lovelace"), QStringLiteral("ada@x.io"), QStringLiteral("AL")},
        {QStringLiteral("grace brewster hopper"), QStringLiteral("g@x.io"), QStringLiteral("GB")},
        {QStringLiteral("Charles"), QStringLiteral("c@x.io"), QStringLiteral("C")},
        {std::nullopt, QStringLiteral("mary.somerville@x.io"), QStringLiteral("MS")},
        {QString(), QStringLiteral("caroline@herschel.org"), QStringLiteral("CH")},
        {QStringLiteral("   "), QStringLiteral("blank@x.io"), QStringLiteral("?")}, // no fall back to the address
        {QStringLiteral("..@."), QStringLiteral("dots@x.io"), QStringLiteral("?")},
        {QStringLiteral("\tÉmile  zola\u00A0"), QStringLiteral("e@x.io"), QStringLiteral("ÉZ")},
        {QStringLiteral("ßen Ölz"), QStringLiteral("s@x.io"), QStringLiteral("SSÖ")},
        {std::nullopt, QString(), QStringLiteral("?")},
    };
    for (const InviteeInitialsCase &c : cases)
        EXPECT_EQ(Initials::of(c.name, c.email), c.initials) << c.name.value_or(QStringLiteral("<none>")).toStdString();
}
