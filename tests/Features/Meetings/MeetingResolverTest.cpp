/*
 * Feeds hand-built snapshots to the meeting resolver and session tracker and checks which call
 * they report, under which id and on what evidence. Time is the number given to `Snap`, so dwells
 * and gaps of many seconds run without waiting. Tests about a course of events send a series of
 * snapshots through one `Detection`, whose two halves remember earlier ticks, so times must go
 * forward and a new story needs a new `Detection`. Tests about a single moment ask a bare resolver
 * and see its answer before the tracker renames it.
 */
#include "Features/Meetings/MeetingResolver.h"
#include "Features/Meetings/MeetingSessionTracker.h"

#include "MeetingSnapshotBuilder.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using E = MeetingEvidence;

namespace {

/// The detector's per-tick pair: resolve, then stabilize.
struct Detection {
    // Both members carry state from tick to tick: the resolver remembers when input began and was
    // last held, the tracker which sessions are open.
    MeetingResolver resolver;
    MeetingSessionTracker tracker;
    // The resolver's answer to the latest tick, kept so a test can compare it with the stabilized
    // one. The next tick overwrites it, so copy it to keep it.
    std::optional<MeetingCandidate> raw;

    std::optional<MeetingCandidate> tick(const MeetingSnapshot &snapshot)
    {
        // The tracker gets the same snapshot the candidate came from, so both judge one moment.
        // When the resolver finds nothing, the tests expect nothing back here too, even while a
        // session could still be resumed.
        raw = resolver.resolve(snapshot);
        return tracker.stabilize(raw, snapshot);
    }
};

} // namespace

TEST(AudioFolding, FoldsProcessesIntoTheirApplicationsInFirstSeenOrder)
{
    // The WebKit GPU process plays and the WebContent process records, and both belong to Safari,
    // so they merge into one entry with both directions set. Velto's own input is dropped. Zoom is
    // absent from the applications, yet its helper still folds into Zoom under its proper name;
    // the unknown `proc:pipewire` keeps its identifier as its name.
    const MeetingSnapshot s = Snap(0)
                                  .app(safari)
                                  .app(QStringLiteral("org.gnome.Music"), false, QStringLiteral("Music"))
                                  .out(QStringLiteral("com.apple.WebKit.GPU"))
                                  .in(QStringLiteral("com.velto.Velto"))
                                  .in(QStringLiteral("com.apple.WebKit.WebContent"))
                                  .out(QStringLiteral("org.gnome.Music"))
                                  .in(QStringLiteral("us.zoom.xos.helper"))
                                  .out(QStringLiteral("proc:pipewire"));
    // The order is that of the processes: Safari stays first because its GPU process came first,
    // though its input turns up after Velto's.
    const QList<AppAudio> expected = {
        {safari, QStringLiteral("Safari"), true, true},
        {QStringLiteral("org.gnome.Music"), QStringLiteral("Music"), false, true},
        {zoom, QStringLiteral("Zoom"), true, false},
        {QStringLiteral("proc:pipewire"), QStringLiteral("proc:pipewire"), false, true},
    };
    EXPECT_EQ(AudioFolding::byApp(s.processes, s.apps), expected);
}

TEST(MeetingCandidate, ComparesEveryFieldEvidenceAndStartIncluded)
{
    Detection d;
    const auto a = d.tick(Snap(0).app(zoom).in(zoom));
    ASSERT_TRUE(a);
    MeetingCandidate b = *a;
    EXPECT_EQ(*a, b);
    b.evidence.insert(E::cameraActive);
    EXPECT_NE(*a, b);
    // Start again from the original, so that only the field changed next can make the two differ.
    b = *a;
    b.startedAt += 1;
    EXPECT_NE(*a, b);
    b = *a;
    b.suppressionID += u'x';
    EXPECT_NE(*a, b);
}

TEST(MeetingResolver, ZoomHoldingInputIsOneSessionWhileItLasts)
{
    Detection d;
    for (int t = 100; t <= 110; ++t) {
        // The fraction shows where times are rounded: a start at 100.4 gives ids ending in 100,
        // while `startedAt` keeps 100.4. The raw start moves with each tick, the stable one stays
        // at the first.
        const auto stable = d.tick(Snap(t + 0.4).app(zoom).in(zoom).out(zoom));
        ASSERT_TRUE(d.raw && stable) << t;
        EXPECT_EQ(d.raw->id, QStringLiteral("app:us.zoom.xos:session:100"));
        EXPECT_EQ(d.raw->platform, MeetingPlatform::zoom);
        EXPECT_EQ(d.raw->appName, QStringLiteral("Zoom"));
        EXPECT_EQ(d.raw->evidence, (MeetingEvidenceSet{E::audioProcess, E::dedicatedApp}));
        EXPECT_EQ(d.raw->startedAt, t + 0.4) << "a fresh candidate starts now";
        EXPECT_EQ(stable->id, QStringLiteral("meeting-session:app:us.zoom.xos:100"));
        EXPECT_EQ(stable->suppressionID, stable->id);
        EXPECT_EQ(stable->startedAt, 100.4);
        EXPECT_EQ(stable->sourceAppId, zoom);
        EXPECT_FALSE(stable->url);
    }
}

TEST(MeetingResolver, WeakApplicationsNeedADwellOrTwoWayAudio)
{
    Detection d;
    // Input alone is weak evidence for Slack. It is first held at 0, so 24 seconds have passed at
    // the last tick here and the call is due at 25.
    for (int t = 0; t < 25; ++t)
        EXPECT_FALSE(d.tick(Snap(t).app(slack).in(slack))) << t;
    auto c = d.tick(Snap(25).app(slack).in(slack));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->evidence, (MeetingEvidenceSet{E::audioProcess, E::dedicatedApp, E::micDwell}));
    EXPECT_EQ(c->recordLabel(), QStringLiteral("Record this Slack huddle"));

    // A break in the input starts the dwell again.
    Detection broken;
    for (int t = 0; t < 20; ++t)
        broken.tick(Snap(t).app(slack).in(slack));
    // Slack still runs but holds no input for this one tick. The dwell then counts from 21, so it
    // is complete at 21 + 25 = 46; had it gone on from 0, the tick at 25 would already report a
    // call.
    broken.tick(Snap(20).app(slack));
    for (int t = 21; t < 46; ++t)
        EXPECT_FALSE(broken.tick(Snap(t).app(slack).in(slack))) << t;
    EXPECT_TRUE(broken.tick(Snap(46).app(slack).in(slack)));

    // Input and output together count at once.
    Detection twoWay;
    // The output comes from Slack's helper process, so this passes only if audio is folded by
    // application before the two directions are compared.
    c = twoWay.tick(Snap(0).app(slack).in(slack).out(QStringLiteral("com.tinyspeck.slackmacgap.helper")));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->evidence.count(E::twoWayAudio));
    EXPECT_FALSE(c->evidence.count(E::micDwell));
}

TEST(MeetingResolver, AStrongApplicationWinsOverAWeakOneWhateverTheirNames)
{
    Detection d;
    // WhatsApp is listed first and has audio both ways, Zoom has input only, and Zoom is still
    // chosen.
    const auto c = d.tick(Snap(0).app(whatsApp).app(zoom).inOut(whatsApp).in(zoom));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->platform, MeetingPlatform::zoom);
}

TEST(MeetingResolver, AnApplicationStillPlayingAfterACallCountsFor300Seconds)
{
    Detection d;
    ASSERT_TRUE(d.tick(Snap(0).app(zoom).in(zoom)));
    auto c = d.tick(Snap(200).app(zoom).out(zoom));
    ASSERT_TRUE(c);
    EXPECT_EQ(d.raw->evidence, (MeetingEvidenceSet{E::audioProcess, E::dedicatedApp, E::stillPlaying}));
    // The limit includes 300 itself and is measured from the last input, at 0. Playing does not
    // extend it: if the ticks at 200 or 300 had renewed it, the one at 301 would still count.
    EXPECT_TRUE(d.tick(Snap(300).app(zoom).out(zoom)));
    EXPECT_FALSE(d.tick(Snap(301).app(zoom).out(zoom)));

    // Only playing, never in a call: not a call.
    Detection fresh;
    EXPECT_FALSE(fresh.tick(Snap(0).app(zoom).out(zoom)));
}

struct RoomRankCase {
    const char *name;
    MeetingSnapshot snapshot;
    // Null when no candidate is expected.
    const char *expectedID;
};

class MeetingRoomRanking : public ::testing::TestWithParam<RoomRankCase> {};

TEST_P(MeetingRoomRanking, PrefersFocusThenMeetThenTheBrowserName)
{
    // A new resolver for each case has no history, so the outcome depends on the one snapshot
    // alone.
    MeetingResolver resolver;
    const auto c = resolver.resolve(GetParam().snapshot);
    if (!GetParam().expectedID) {
        // The message is evaluated only when the check fails, which is when `c` holds a value, so
        // the dereference is sound. The return keeps a null `expectedID` from reaching the
        // comparison below.
        EXPECT_FALSE(c) << c->id.toStdString();
        return;
    }
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, QString::fromUtf8(GetParam().expectedID));
}

// The last argument of `room` marks it as focused. In the first case a focused Teams room beats an
// unfocused Meet one; in the second both are focused and Meet wins although Arc sorts before
// Safari; in the third neither is Meet, so Chrome goes before Safari although it was added later.
INSTANTIATE_TEST_SUITE_P(
    Table, MeetingRoomRanking,
    ::testing::Values(
        RoomRankCase{"focus first",
                     Snap(0).room(chrome, meetRoom).room(arc, QStringLiteral("teams.live.com/meet/1"), true),
                     "teams:teams.live.com/meet/1"},
        RoomRankCase{"Meet before a name that sorts first",
                     Snap(0).room(arc, QStringLiteral("teams.live.com/meet/1"), true).room(safari, meetRoom, true),
                     "googleMeet:meet.google.com/abc-defg-hij"},
        RoomRankCase{"then the browser name",
                     Snap(0)
                         .room(safari, QStringLiteral("zoom.us/j/1"), true)
                         .room(chrome, QStringLiteral("teams.live.com/meet/2"), true),
                     "teams:teams.live.com/meet/2"},
        RoomRankCase{"an unfocused room whose browser holds no input is ignored",
                     Snap(0).app(chrome).room(chrome, meetRoom).out(chrome), nullptr},
        RoomRankCase{"an unfocused room counts while its browser holds input",
                     Snap(0).app(chrome).room(chrome, meetRoom).in(chrome), "googleMeet:meet.google.com/abc-defg-hij"},
        RoomRankCase{"an ignored room lets the call application through",
                     Snap(0).app(zoom).app(chrome).room(chrome, meetRoom).in(zoom), "app:us.zoom.xos:session:0"}),
    [](const auto &info) {
        // Test names can't hold spaces, so "focus first" becomes "focus_first". Two case names
        // must not become equal this way, as the names have to be unique.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(MeetingResolver, ARoomCandidateCarriesWhatWasSensed)
{
    MeetingResolver resolver;
    const auto c = resolver.resolve(Snap(7.5).mic().cam().app(chrome, true).in(chrome).room(chrome, meetRoom, true));
    ASSERT_TRUE(c);
    // Comparing a whole candidate also catches a field that was filled in unexpectedly. With no
    // tracker involved, the suppression id is simply the room's id.
    MeetingCandidate expected;
    expected.id = QStringLiteral("googleMeet:") + meetRoom;
    expected.platform = MeetingPlatform::googleMeet;
    expected.appName = QStringLiteral("Chrome");
    expected.url = meetRoom;
    expected.evidence = {E::micActive, E::cameraActive, E::browserURL, E::foregroundApp, E::audioProcess};
    expected.startedAt = 7.5;
    expected.sourceAppId = chrome;
    expected.suppressionID = expected.id;
    EXPECT_EQ(*c, expected);
    EXPECT_TRUE(c->isBrowser());
}

TEST(MeetingResolver, ABrowserHoldingTheMicrophoneIsACallOfUnknownService)
{
    Detection d;
    // Safari is in front and Chrome is not, but both hold input and the name decides. The evidence
    // therefore lacks `foregroundApp`: it describes the chosen browser, not the front one.
    const auto c = d.tick(Snap(3).mic().app(safari, true).app(chrome).front(safari).in(safari).in(chrome));
    ASSERT_TRUE(d.raw && c);
    EXPECT_EQ(d.raw->id, QStringLiteral("browser:com.google.Chrome:session:3")) << "Chrome sorts before Safari";
    EXPECT_EQ(d.raw->platform, MeetingPlatform::unknown);
    EXPECT_EQ(d.raw->appName, QStringLiteral("Chrome"));
    EXPECT_EQ(d.raw->evidence, (MeetingEvidenceSet{E::micActive, E::audioProcess}));
    EXPECT_EQ(c->recordLabel(), QStringLiteral("Record this call in Chrome"));
    EXPECT_EQ(c->id, QStringLiteral("meeting-session:browser:com.google.Chrome:media:3"));
}

TEST(MeetingSessionTracker, ABrowserCallKeepsItsIdWhenItsRoomBecomesReadableAndAfter)
{
    Detection d;
    const QString id = QStringLiteral("meeting-session:browser:com.google.Chrome:media:10");
    for (int t = 10; t < 13; ++t) {
        const auto c = d.tick(Snap(t).app(chrome, true).in(chrome));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->id, id);
        EXPECT_EQ(c->platform, MeetingPlatform::unknown);
    }
    // The room is read now: same session, now named by the room.
    auto c = d.tick(Snap(13).app(chrome, true).in(chrome).room(chrome, meetRoom, true));
    ASSERT_TRUE(c);
    EXPECT_EQ(d.raw->id, QStringLiteral("googleMeet:") + meetRoom);
    EXPECT_EQ(c->id, id);
    EXPECT_EQ(c->suppressionID, id);
    EXPECT_EQ(c->startedAt, 10);
    EXPECT_EQ(c->platform, MeetingPlatform::googleMeet);
    EXPECT_EQ(c->url, meetRoom);
    // The session moved to a key made from the room, while the id handed out still ends in
    // `media:10`. The key serves to find the session; the id must not change under a user who
    // already saw it.
    EXPECT_EQ(d.tracker.sessions.firstKey(), QStringLiteral("browser:com.google.Chrome:room:") + meetRoom);

    // The room can't be read for a while: the microphone keeps the room's session.
    c = d.tick(Snap(14).app(chrome).in(chrome));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, id);
    EXPECT_EQ(c->platform, MeetingPlatform::googleMeet);
    EXPECT_EQ(c->url, meetRoom);
    // The tick without a room joined the existing session instead of opening a second one for the
    // microphone.
    EXPECT_EQ(d.tracker.sessions.size(), 1);
}

TEST(MeetingSessionTracker, ARoomSeenWithoutAnySignIsNotTracked)
{
    Detection d;
    const auto c = d.tick(Snap(5).app(chrome, true).room(chrome, meetRoom, true));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, QStringLiteral("googleMeet:meet.google.com/abc-defg-hij"));
    EXPECT_EQ(c->suppressionID, c->id);
    EXPECT_EQ(c->evidence, (MeetingEvidenceSet{E::browserURL, E::foregroundApp}));
    // With no microphone, camera or audio, the tracker passes the candidate through unchanged and
    // opens no session.
    EXPECT_EQ(c, d.raw);
    EXPECT_TRUE(d.tracker.sessions.isEmpty());
}

TEST(MeetingSessionTracker, EvidenceGrowsOverASession)
{
    Detection d;
    d.tick(Snap(0).app(zoom).in(zoom));
    auto c = d.tick(Snap(1).cam().app(zoom).in(zoom));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->evidence.count(E::cameraActive));
    // The camera was on at 1 only. The raw evidence drops it at once, while the session keeps the
    // union of what its ticks have shown.
    for (int t = 2; t < 6; ++t) {
        c = d.tick(Snap(t).app(zoom).in(zoom));
        ASSERT_TRUE(c);
        EXPECT_FALSE(d.raw->evidence.count(E::cameraActive));
        EXPECT_EQ(c->evidence, (MeetingEvidenceSet{E::audioProcess, E::cameraActive, E::dedicatedApp})) << t;
    }
}

TEST(MeetingResolver, ACallAppInFrontWithCameraAndMicrophoneIsACall)
{
    Detection d;
    // Zoom holds no audio stream here, and the only sound is another application's. Camera,
    // microphone and an active call application in front make the call instead, and the raw id has
    // no session part.
    const auto c = d.tick(Snap(42.9).mic().cam().front(zoom).app(zoom, true).out(QStringLiteral("org.gnome.Music")));
    ASSERT_TRUE(d.raw && c);
    EXPECT_EQ(d.raw->id, QStringLiteral("app:us.zoom.xos"));
    EXPECT_EQ(d.raw->evidence, (MeetingEvidenceSet{E::micActive, E::cameraActive, E::dedicatedApp, E::foregroundApp}));
    EXPECT_EQ(c->id, QStringLiteral("meeting-session:app:us.zoom.xos:42"));

    MeetingResolver resolver;
    // Each of these three takes away one condition of the call above and leaves the others in
    // place.
    EXPECT_FALSE(resolver.resolve(Snap(0).mic().cam().front(zoom).app(zoom, false))) << "not active";
    EXPECT_FALSE(resolver.resolve(Snap(0).mic().front(zoom).app(zoom, true))) << "no camera";
    EXPECT_FALSE(resolver.resolve(Snap(0).mic().cam().front(chrome).app(chrome, true))) << "not a call app";
}

struct GapCase {
    int gap;             ///< seconds without Zoom between two stretches of input
    bool sameResolverID; ///< kept for gaps of up to 10 seconds
    bool sameSessionID;  ///< kept for gaps of up to 30 seconds
};

class MeetingSessionGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(MeetingSessionGaps, IdsAreReusedWithinTheirGapsAndRenewedAfter)
{
    Detection d;
    for (int t = 100; t <= 103; ++t)
        d.tick(Snap(t).app(zoom).in(zoom));
    // Copied, because later ticks replace `raw`.
    const MeetingCandidate before = *d.raw;
    const auto beforeStable = d.tick(Snap(103).app(zoom).in(zoom));
    // Zoom runs without input during the gap, which counts from the last input at 103. A gap of 1
    // skips this loop; a gap of 11 ticks from 104 to 113 and comes back at 114.
    for (int t = 104; t < 103 + GetParam().gap; ++t)
        EXPECT_FALSE(d.tick(Snap(t).app(zoom)));
    const double back = 103 + GetParam().gap;
    const auto after = d.tick(Snap(back).app(zoom).in(zoom));
    ASSERT_TRUE(after);
    EXPECT_EQ(d.raw->id == before.id, GetParam().sameResolverID) << d.raw->id.toStdString();
    EXPECT_EQ(after->id == beforeStable->id, GetParam().sameSessionID) << after->id.toStdString();
    if (!GetParam().sameSessionID) {
        EXPECT_EQ(after->id, QStringLiteral("meeting-session:app:us.zoom.xos:") + QString::number(back));
        EXPECT_EQ(after->startedAt, back);
    }
    // The two ids expire separately: after a gap of 11 the resolver's id ends in 114, while the
    // tracker's still ends in 100.
    if (!GetParam().sameResolverID) {
        EXPECT_EQ(d.raw->id, QStringLiteral("app:us.zoom.xos:session:") + QString::number(back));
    }
}

// The values lie on both sides of each limit: 10 and 11 for the resolver's id, 30 and 31 for the
// session's.
INSTANTIATE_TEST_SUITE_P(Table, MeetingSessionGaps,
                         ::testing::Values(GapCase{1, true, true}, GapCase{10, true, true}, GapCase{11, false, true},
                                           GapCase{30, false, true}, GapCase{31, false, false}));
