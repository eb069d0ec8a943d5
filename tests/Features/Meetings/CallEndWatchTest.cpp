/*
 * Replays recorded calls against the watch that decides when a call is over, then checks
 * separately whether a call counts as live in a given snapshot. Time is passed in as plain
 * numbers, so no clock or event loop is involved. A watch begins with one call and is fed
 * observations in time order; a shared helper checks the phase and the changed flag after each
 * one. The liveness half keeps no state: each row of its table sets one call against one snapshot.
 */
#include "Features/Meetings/CallEndWatch.h"

#include "MeetingSnapshotBuilder.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using Phase = CallEndWatch::Phase;

namespace {

MeetingCandidate zoomCall()
{
    MeetingCandidate c;
    c.id = QStringLiteral("meeting-session:app:us.zoom.xos:0");
    c.suppressionID = c.id;
    c.platform = MeetingPlatform::zoom;
    c.appName = QStringLiteral("Zoom");
    c.sourceAppId = zoom;
    return c;
}

// Gives a phase a printable form, so that tables can state it and a failed check shows it. The
// seconds are included only while ending.
std::string text(const Phase &p)
{
    switch (p.kind) {
    case Phase::Kind::on: return "on";
    case Phase::Kind::ending: return "ending(" + std::to_string(p.seconds) + ")";
    case Phase::Kind::ended: return "ended";
    case Phase::Kind::stop: return "stop";
    }
    return "?";
}

/// One tick of a recorded call: is it live, does the resolver still name it.
struct Tick {
    double now;
    bool live;
    bool seen;
    const char *phase;
    bool changed;
};

// Feeds the ticks to the watch it is given and leaves its state in place, so a second run goes on
// where the first stopped. An unseen tick names another call rather than none. The watch must hold
// a call, because seen ticks dereference it.
void run(CallEndWatch &watch, const std::vector<Tick> &ticks, bool stops = true)
{
    const MeetingCandidate other = [] {
        MeetingCandidate c;
        c.id = c.suppressionID = QStringLiteral("app:other");
        return c;
    }();
    for (const Tick &t : ticks) {
        const auto named = t.seen ? std::optional(*watch.call) : std::optional(other);
        EXPECT_EQ(watch.observe(named, t.live, stops, t.now), t.changed) << "at " << t.now;
        EXPECT_EQ(text(watch.phase), t.phase) << "at " << t.now;
    }
}

} // namespace

// The quiet time counts from the last live tick, at 5. The first two seconds of it change nothing,
// so the countdown covers 7 to 17 and shows the seconds left rounded up: 9.5 left at 7.5 reads 10,
// and 8.4 left at 8.6 still reads 9, which is no change. Losing the name at 16.2 does not disturb
// the countdown of an armed call.
TEST(CallEndWatch, ArmsAfterFiveLiveSecondsThenCountsDownAndStops)
{
    auto watch = CallEndWatch::begin(zoomCall(), 0);
    run(watch, {
                   {0, true, true, "on", false},
                   {4, true, true, "on", false},
                   {5, true, true, "on", false},
                   {6, false, true, "on", false},
                   {6.9, false, true, "on", false},
                   {7.5, false, true, "ending(10)", true},
                   {8.5, false, true, "ending(9)", true},
                   {8.6, false, true, "ending(9)", false},
                   {16.2, false, false, "ending(1)", true},
                   {17, false, false, "stop", true},
                   {18, false, false, "stop", false},
               });
    EXPECT_TRUE(watch.armed);
}

// The countdown is reckoned from the last live tick, not from the tick that first notices the
// silence: at 9 the end is still 17, which leaves 8. The live tick at 10 moves the end to 22, so
// 12.5 has 9.5 left and reads 10.
TEST(CallEndWatch, TheCallComingBackStopsTheCountdown)
{
    auto watch = CallEndWatch::begin(zoomCall(), 0);
    run(watch, {
                   {0, true, true, "on", false},
                   {5, true, true, "on", false},
                   {9, false, true, "ending(8)", true},
                   {10, true, true, "on", true},
                   {11, false, true, "on", false},
                   {12.5, false, true, "ending(10)", true},
               });
}

TEST(CallEndWatch, KeptOrNotStoppingEndsWithoutACountdown)
{
    auto kept = CallEndWatch::begin(zoomCall(), 0);
    run(kept, {{0, true, true, "on", false}, {5, true, true, "on", false}});
    // Set between two runs of the same armed watch. The two quiet seconds after 5 are over by 8,
    // and the phase goes straight to ended. Ended is not final: the live tick at 31 turns it back
    // on.
    kept.kept = true;
    run(kept, {{8, false, true, "ended", true}, {30, false, true, "ended", false}, {31, true, true, "on", true}});

    auto noStop = CallEndWatch::begin(zoomCall(), 0);
    run(noStop,
        {{0, true, true, "on", false},
         {5, true, true, "on", false},
         {7, false, true, "ended", true},
         {20, false, true, "ended", false}},
        false);
}

// The ten seconds count from the last tick that named the call, at 14, so 23.9 is too early and 24
// ends it. There is no countdown here even though stopping is allowed.
TEST(CallEndWatch, AnUnarmedCallEndsOnlyWhenUnnamedForTenSeconds)
{
    auto watch = CallEndWatch::begin(zoomCall(), 0);
    run(watch, {
                   {0, true, true, "on", false},
                   {4, true, true, "on", false},
                   {5, false, true, "on", false},  // live for 4 seconds only: never armed
                   {14, false, true, "on", false}, // still named by the resolver
                   {20, false, false, "on", false},
                   {23.9, false, false, "on", false},
                   {24, false, false, "ended", true},
                   {40, false, false, "ended", false},
               });
    EXPECT_FALSE(watch.armed);
}

TEST(CallEndWatch, WithoutACallNothingHappens)
{
    CallEndWatch watch;
    EXPECT_FALSE(watch.observe(zoomCall(), false, true, 100));
    EXPECT_EQ(watch.phase, Phase::on());
}

// One match is enough. Before each positive check the other two properties are made to differ or
// left unset, so that only the one under test can give the answer.
TEST(CallEndWatch, SameCallBySuppressionIdRoomOrApplication)
{
    MeetingCandidate a = zoomCall();
    MeetingCandidate b;
    b.suppressionID = QStringLiteral("x");
    EXPECT_FALSE(CallEndWatch::sameCall(a, b));
    b.sourceAppId = zoom;
    EXPECT_TRUE(CallEndWatch::sameCall(a, b));
    b.sourceAppId.reset();
    b.suppressionID = a.suppressionID;
    EXPECT_TRUE(CallEndWatch::sameCall(a, b));
    b.suppressionID = QStringLiteral("x");
    a.url = b.url = QStringLiteral("zoom.us/j/1");
    EXPECT_TRUE(CallEndWatch::sameCall(a, b));
}

struct LiveCase {
    const char *name;
    MeetingCandidate call;
    MeetingSnapshot snapshot;
    bool live;
};

class CallLivenessTable : public ::testing::TestWithParam<LiveCase> {};

TEST_P(CallLivenessTable, Decides)
{
    EXPECT_EQ(CallLiveness::isLive(GetParam().call, GetParam().snapshot), GetParam().live) << GetParam().name;
}

namespace {
MeetingCandidate browserCall(std::optional<QString> url)
{
    MeetingCandidate c;
    c.id = c.suppressionID = QStringLiteral("meeting-session:browser:com.google.Chrome:media:0");
    c.appName = QStringLiteral("Chrome");
    c.url = std::move(url);
    c.sourceAppId = chrome;
    return c;
}
MeetingCandidate noSource()
{
    MeetingCandidate c;
    c.id = c.suppressionID = QStringLiteral("test:prompt:1");
    return c;
}
} // namespace

// An application is live while it holds input or plays, also through a process whose id extends
// its own, or while the microphone is busy and no holder is known. A browser that only plays needs
// the call's own room open in that same browser, since other pages make sound too.
INSTANTIATE_TEST_SUITE_P(
    Table, CallLivenessTable,
    ::testing::Values(
        LiveCase{"no source application", noSource(), Snap(0), true},
        LiveCase{"app holding input", zoomCall(), Snap(0).app(zoom).in(zoom), true},
        LiveCase{"app only playing", zoomCall(), Snap(0).app(zoom).out(QStringLiteral("us.zoom.xos.audio")), true},
        LiveCase{"app gone quiet", zoomCall(), Snap(0).app(zoom).inOut(slack), false},
        LiveCase{"busy microphone nobody is seen holding", zoomCall(), Snap(0).mic().app(zoom), true},
        LiveCase{"busy microphone held by another app", zoomCall(), Snap(0).mic().app(zoom).in(slack), false},
        LiveCase{"browser holding input", browserCall(std::nullopt), Snap(0).app(chrome).in(chrome), true},
        LiveCase{"browser playing without a room", browserCall(std::nullopt), Snap(0).app(chrome).out(chrome), false},
        LiveCase{"browser playing with its room open", browserCall(meetRoom),
                 Snap(0).app(chrome).out(chrome).room(chrome, meetRoom), true},
        LiveCase{"browser playing, room open in another browser", browserCall(meetRoom),
                 Snap(0).app(chrome).app(safari).out(chrome).room(safari, meetRoom), false},
        LiveCase{"browser playing, another room open", browserCall(meetRoom),
                 Snap(0).app(chrome).out(chrome).room(chrome, QStringLiteral("zoom.us/j/5")), false},
        LiveCase{"browser with its room open but silent", browserCall(meetRoom),
                 Snap(0).app(chrome).room(chrome, meetRoom), false}),
    [](const auto &info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores. The cast matters because
        // isalnum is undefined for negative char values.
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });
