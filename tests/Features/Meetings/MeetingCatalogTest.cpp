/*
 * Pins down three lookups: which application a process belongs to, which identifiers count as call
 * apps or browsers, and which room an address leads to. The first and last are table-driven: a row
 * struct holds the input with the expected result, and one test body is run against the rows given
 * to it. Rows hold UTF-8 C strings, which the bodies convert to QString before comparing. Room
 * rows are grouped by service into separate instantiations that share one body, so a change to
 * address reading can be traced to the service it affects.
 */
#include "Models/Meetings/MeetingCatalog.h"

#include "Platform/Apps/AppAliases.h"

#include "MeetingSnapshotBuilder.h"

#include <gtest/gtest.h>

using namespace Velto;
using Velto::Testing::safari;

namespace {
const QString faceTime = QStringLiteral("com.apple.FaceTime");
} // namespace

// One lookup: the identifier asked about, the applications running at that moment and the expected
// owner. A row whose owner repeats its id expects the identifier back unchanged, either because it
// is itself the known one, as com.microsoft.teams2 is, or because nothing matched, as with
// com.microsoft.teamsx.
struct OwnerCase {
    const char *id;
    QSet<QString> running;
    const char *owner;
};

class MeetingOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(MeetingOwner, FindsTheApplicationAProcessBelongsTo)
{
    const auto &c = GetParam();
    // The id is streamed so that a failing row can be found by name, since the generated test
    // names carry just an index.
    EXPECT_EQ(MeetingCatalog::owner(QString::fromUtf8(c.id), c.running), QString::fromUtf8(c.owner)) << c.id;
}

// com.microsoft.teams2.helper begins with com.microsoft.teams as well, but the character after
// that prefix is 2 and not a dot, so the owner is com.microsoft.teams2. With both Safari and
// FaceTime running, a WebKit helper still goes to Safari. The last row checks that an empty
// identifier comes back empty and does not match an entry.
INSTANTIATE_TEST_SUITE_P(
    Table, MeetingOwner,
    ::testing::Values(
        // WebKit helpers and the FaceTime daemon belong to their app only while it runs.
        OwnerCase{"com.apple.WebKit.WebContent", {safari}, "com.apple.Safari"},
        OwnerCase{"com.apple.WebKit.GPU", {safari, faceTime}, "com.apple.Safari"},
        OwnerCase{"com.apple.WebKit.WebContent", {faceTime}, "com.apple.WebKit.WebContent"},
        OwnerCase{"com.apple.avconferenced", {faceTime}, "com.apple.FaceTime"},
        OwnerCase{"com.apple.avconferenced", {safari}, "com.apple.avconferenced"},
        // Named under a known identifier and a dot, whatever runs; letter case ignored, table spelling kept.
        OwnerCase{"us.zoom.xos.helper", {}, "us.zoom.xos"}, OwnerCase{"US.ZOOM.XOS", {}, "us.zoom.xos"},
        OwnerCase{"com.google.Chrome.helper.Renderer", {}, "com.google.Chrome"}, OwnerCase{"whatsapp", {}, "WhatsApp"},
        OwnerCase{"net.whatsapp.whatsapp.helper", {}, "net.whatsapp.WhatsApp"},
        // The longest match wins, and a longer name is not a dotted child.
        OwnerCase{"com.microsoft.teams2", {}, "com.microsoft.teams2"},
        OwnerCase{"com.microsoft.teams2.helper", {}, "com.microsoft.teams2"},
        OwnerCase{"com.microsoft.teams.helper", {}, "com.microsoft.teams"},
        OwnerCase{"com.microsoft.teamsx", {}, "com.microsoft.teamsx"},
        OwnerCase{"com.velto.velto.helper", {}, "com.velto.Velto"},
        OwnerCase{"org.gnome.Music", {safari}, "org.gnome.Music"}, OwnerCase{"", {}, ""}));

// The app's own identifier must be in one set and absent from the other. Both checks take it from
// Platform::Apps::ownAppId(), so a different identifier there fails this test until the catalog
// agrees.
TEST(MeetingCatalog, HoldsTheAppsOwnIdentifierFromThePlatformTable)
{
    EXPECT_TRUE(MeetingCatalog::selfAppIds().contains(Platform::Apps::ownAppId()));
    EXPECT_FALSE(MeetingCatalog::known().contains(Platform::Apps::ownAppId()));
}

// app() gives a result that can be empty, hence the ASSERT before each dereference. known() is
// expected to span both groups: it holds a browser such as Firefox as well as a call app such as
// WhatsApp.
TEST(MeetingCatalog, KnowsCallAppsAndBrowsersApart)
{
    const auto slack = MeetingCatalog::app(QStringLiteral("com.tinyspeck.slackmacgap"));
    ASSERT_TRUE(slack);
    EXPECT_EQ(slack->platform, MeetingPlatform::slack);
    EXPECT_TRUE(slack->weak);
    const auto zoom = MeetingCatalog::app(QStringLiteral("us.zoom.ZoomPhone"));
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->name, QStringLiteral("Zoom Phone"));
    EXPECT_FALSE(zoom->weak);
    EXPECT_EQ(MeetingCatalog::browserName(QStringLiteral("company.thebrowser.Browser")), QStringLiteral("Arc"));
    EXPECT_FALSE(MeetingCatalog::isCallApp(QStringLiteral("com.google.Chrome")));
    EXPECT_FALSE(MeetingCatalog::isBrowser(QStringLiteral("us.zoom.xos")));
    EXPECT_TRUE(MeetingCatalog::known().contains(QStringLiteral("org.mozilla.firefox")));
    EXPECT_TRUE(MeetingCatalog::known().contains(QStringLiteral("WhatsApp")));

    // Flattens the watched list into one string, so that the order, the ids and the browser flag
    // are compared together. An entry watched in a browser gets +web; slack and whatsApp are
    // expected without it. Adding or moving a watched entry means changing the expected string.
    QStringList order;
    for (const auto &w : MeetingCatalog::watched())
        order << w.id() + (w.inBrowser ? QStringLiteral("+web") : QString());
    EXPECT_EQ(order.join(u' '),
              QStringLiteral("zoom+web googleMeet+web teams+web slack whatsApp facetime+web webex+web"));
}

// An address and the room it should give. For refused addresses the body returns before it reads
// identity and host, so those rows leave them empty.
struct RoomCase {
    const char *text;
    std::optional<MeetingPlatform> platform; ///< nullopt: no room
    const char *identity;
    const char *host;
};

class MeetingAddress : public ::testing::TestWithParam<RoomCase> {};

TEST_P(MeetingAddress, ReadsARoomOrRefusesTheAddress)
{
    const auto &c = GetParam();
    const auto room = MeetingURL::room(QString::fromUtf8(c.text));
    if (!c.platform) {
        // gtest evaluates the streamed part just when the check fails, and then room holds a
        // value, so the dereference in the message is sound.
        EXPECT_FALSE(room) << c.text << " gave " << room->identity.toStdString();
        return;
    }
    ASSERT_TRUE(room) << c.text;
    EXPECT_EQ(room->platform, *c.platform) << c.text;
    EXPECT_EQ(room->identity, QString::fromUtf8(c.identity)) << c.text;
    EXPECT_EQ(room->host, QString::fromUtf8(c.host)) << c.text;
}

constexpr auto none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Zoom, MeetingAddress,
    ::testing::Values(RoomCase{"zoom.us/j/123456789", MeetingPlatform::zoom, "zoom.us/j/123456789", "zoom.us"},
                      RoomCase{"https://us02web.zoom.us/wc/123456789/join", MeetingPlatform::zoom,
                               "us02web.zoom.us/j/123456789", "us02web.zoom.us"},
                      RoomCase{"https://US02WEB.Zoom.US/j/123456789?pwd=abc#success", MeetingPlatform::zoom,
                               "us02web.zoom.us/j/123456789", "us02web.zoom.us"},
                      RoomCase{"https://zoom.us/s/42", MeetingPlatform::zoom, "zoom.us/j/42", "zoom.us"},
                      RoomCase{"https://zoom.us/my/Sales.Room", MeetingPlatform::zoom, "zoom.us/my/sales.room",
                               "zoom.us"},
                      RoomCase{"  zoom.us/j/123\n", MeetingPlatform::zoom, "zoom.us/j/123", "zoom.us"},
                      RoomCase{"zoom.us/j/abc", none, "", ""},
                      RoomCase{"zoom.us/J/123", none, "", ""}, // path pieces compare case-sensitively
                      RoomCase{"zoom.us/My/room", none, "", ""}, RoomCase{"zoom.us/j", none, "", ""},
                      RoomCase{"zoom.us/j/x/wc/123", none, "", ""}, // only the first j, wc or s piece counts
                      RoomCase{"notzoom.us/j/123", none, "", ""}, RoomCase{"zoom.us/my", none, "", ""}));

// A room code is three groups of three, four and three letters: abcd-efg-hij fails on the group
// lengths and abc-d3fg-hij on the digit. A doubled hyphen is accepted and stays in the identity.
// Letter case is folded, so ABC-DEFG-HIJ and abc-defg-hij are one room.
INSTANTIATE_TEST_SUITE_P(GoogleMeet, MeetingAddress,
                         ::testing::Values(RoomCase{"https://meet.google.com/abc-defg-hij?authuser=0",
                                                    MeetingPlatform::googleMeet, "meet.google.com/abc-defg-hij",
                                                    "meet.google.com"},
                                           RoomCase{"meet.google.com/ABC-DEFG-HIJ", MeetingPlatform::googleMeet,
                                                    "meet.google.com/abc-defg-hij", "meet.google.com"},
                                           RoomCase{"meet.google.com/abc--defg-hij", MeetingPlatform::googleMeet,
                                                    "meet.google.com/abc--defg-hij", "meet.google.com"},
                                           RoomCase{"meet.google.com/abc-d3fg-hij", none, "", ""},
                                           RoomCase{"meet.google.com/abcd-efg-hij", none, "", ""},
                                           RoomCase{"meet.google.com/landing", none, "", ""},
                                           RoomCase{"meet.google.com/", none, "", ""},
                                           RoomCase{"https://google.com/abc-defg-hij", none, "", ""}));

// Unlike Zoom and Meet codes, paths here keep their letter case, as Meetup-Join/19:Abc shows.
// Query and fragment are left out of the identity, so join#v=1&p=AbC gives
// facetime.apple.com/join. A bare FaceTime host is refused with or without the final slash. For
// Teams the known name must end the host: teams.live.com.evil.example merely begins with it and is
// refused.
INSTANTIATE_TEST_SUITE_P(
    TeamsWebexFaceTime, MeetingAddress,
    ::testing::Values(RoomCase{"https://teams.microsoft.com/_#/l/meetup-join/19:meeting_x@thread.v2/0",
                               MeetingPlatform::teams, "teams.microsoft.com/_", "teams.microsoft.com"},
                      RoomCase{"https://teams.microsoft.com/l/Meetup-Join/19:Abc", MeetingPlatform::teams,
                               "teams.microsoft.com/l/Meetup-Join/19:Abc", "teams.microsoft.com"},
                      RoomCase{"https://gov.teams.microsoft.com/light-meetings/launch", MeetingPlatform::teams,
                               "gov.teams.microsoft.com/light-meetings/launch", "gov.teams.microsoft.com"},
                      RoomCase{"teams.live.com/meet/9312345", MeetingPlatform::teams, "teams.live.com/meet/9312345",
                               "teams.live.com"},
                      RoomCase{"https://teams.microsoft.com/v2/", none, "", ""},
                      RoomCase{"https://teams.live.com.evil.example/meet/1", none, "", ""},
                      RoomCase{"https://acme.webex.com/meet/jane", MeetingPlatform::webex, "acme.webex.com/meet/jane",
                               "acme.webex.com"},
                      RoomCase{"https://acme.webex.com/acme/j.php?MTID=m1", MeetingPlatform::webex,
                               "acme.webex.com/acme/j.php", "acme.webex.com"},
                      RoomCase{"https://mywebex.com/wbxmjs/joinservice", MeetingPlatform::webex,
                               "mywebex.com/wbxmjs/joinservice", "mywebex.com"}, // a plain suffix test
                      RoomCase{"https://acme.webex.com/webappng/sites/acme/dashboard", none, "", ""},
                      RoomCase{"https://facetime.apple.com/join#v=1&p=AbC", MeetingPlatform::facetime,
                               "facetime.apple.com/join", "facetime.apple.com"},
                      RoomCase{"https://facetime.apple.com/", none, "", ""},
                      RoomCase{"https://facetime.apple.com", none, "", ""},
                      RoomCase{"https://facetime.apple.com/join here", MeetingPlatform::facetime,
                               "facetime.apple.com/join here", "facetime.apple.com"}));

INSTANTIATE_TEST_SUITE_P(Other, MeetingAddress,
                         ::testing::Values(RoomCase{"", none, "", ""}, RoomCase{"  \n ", none, "", ""},
                                           RoomCase{"https://example.com/j/123", none, "", ""},
                                           RoomCase{"not an address", none, "", ""},
                                           RoomCase{"file:///meet/abc-defg-hij", none, "", ""},
                                           RoomCase{"https:///j/123", none, "", ""}));

// The rows above are registered under prefixed suite names such as Zoom/MeetingAddress, so this
// plain test can use the bare name beside them.
TEST(MeetingAddress, SameRoomFromTwoPathsHasOneIdentity)
{
    const auto j = MeetingURL::room(QStringLiteral("zoom.us/j/987"));
    const auto wc = MeetingURL::room(QStringLiteral("https://zoom.us/wc/987/join"));
    ASSERT_TRUE(j && wc);
    // Compares whole rooms and not just the identity: both addresses must reduce to zoom.us/j/987
    // on the host zoom.us.
    EXPECT_EQ(*j, *wc);
}
