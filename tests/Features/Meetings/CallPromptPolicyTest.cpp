/*
 * Plays scripted detector ticks and card reactions into the policy that decides whether a call may
 * be offered. Each evaluation takes the current candidate, the two switches and the time, and
 * answers with an action and a reason, while the policy remembers the pending wait and the calls
 * already answered. Showing is a separate step: the caller records the visible card, and the
 * answers to it are passed back in. Times within one policy must not run backwards, since waits
 * and hold-backs are measured between calls.
 */
#include "Features/Meetings/CallPromptPolicy.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velto;
using Action = CallPromptPolicy::Action;
using Reason = CallPromptPolicy::Reason;

namespace {

// Without a url the call has no room, and can then be recognised only by its suppression id, which
// is the same as its id here.
MeetingCandidate call(const QString &id, std::optional<QString> url = std::nullopt)
{
    MeetingCandidate c;
    c.id = id;
    c.suppressionID = id;
    c.platform = MeetingPlatform::googleMeet;
    c.appName = QStringLiteral("Chrome");
    c.url = std::move(url);
    c.sourceAppId = QStringLiteral("com.google.Chrome");
    return c;
}

// Defined before the calls below because they are built from it, and globals in one source file
// are initialised in order.
const QString room = QStringLiteral("meet.google.com/abc-defg-hij");
const MeetingCandidate session = call(QStringLiteral("meeting-session:browser:com.google.Chrome:room:x:10"), room);
// The same room under a different session id, to tell holding back by room from holding back by
// id.
const MeetingCandidate laterSession =
    call(QStringLiteral("meeting-session:browser:com.google.Chrome:room:x:500"), room);
// Has a room but no "meeting-session:" id, which is what lets its time-out expire.
const MeetingCandidate untracked = call(QStringLiteral("googleMeet:") + room, room);
const MeetingCandidate app = call(QStringLiteral("meeting-session:app:us.zoom.xos:3"));

/// One tick of the detector, or one of its reactions to the card.
struct Step {
    enum Op { evaluate, shown, dismiss, record, timeOut } op = evaluate;
    double now = 0;
    const MeetingCandidate *candidate = nullptr;
    Action action = Action::none; ///< expected, for evaluate
    Reason reason = Reason::noCandidate;
    bool enabled = true;
    bool recording = false;
};

// Builds an evaluation with noticing on and no recording, which are the defaults. Only the
// candidate's address is kept, so it must outlive the run.
Step tick(double now, const MeetingCandidate *c, Action action, Reason reason)
{
    return {Step::evaluate, now, c, action, reason};
}
// The expected action and reason keep their defaults, as a reaction returns no decision to
// compare.
Step react(Step::Op op, double now, const MeetingCandidate &c)
{
    return {op, now, &c};
}

// Applies the steps in order to one policy, whose state carries over from step to step and into a
// later run. Decisions are compared by name so that a failure is readable, with the index of the
// step.
void run(CallPromptPolicy &policy, const std::vector<Step> &steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        const std::optional<MeetingCandidate> c = s.candidate ? std::optional(*s.candidate) : std::nullopt;
        switch (s.op) {
        case Step::evaluate: {
            const auto d = policy.evaluate(c, s.enabled, s.recording, s.now);
            EXPECT_EQ(CallPromptPolicy::name(d.action), CallPromptPolicy::name(s.action)) << "step " << i;
            EXPECT_EQ(CallPromptPolicy::name(d.reason), CallPromptPolicy::name(s.reason)) << "step " << i;
            break;
        }
        // Done by hand because a show decision does not mark the card as visible. This and the
        // three reactions below dereference the candidate, so they need one.
        case Step::shown: policy.visibleID = c->id; break;
        case Step::dismiss: policy.dismissedCall(*c, s.now); break;
        case Step::record: policy.recordingStarted(*c, s.now); break;
        case Step::timeOut: policy.timedOutCall(*c, s.now); break;
        }
    }
}

} // namespace

// The wait includes its end: 2.9 is still pending and 3 shows. When the call vanishes at 5 the
// policy asks for a hide, but keeps the visible id.
TEST(CallPromptPolicy, ShowsACallAfterThreeSecondsPendingAndThenKeepsIt)
{
    CallPromptPolicy policy;
    run(policy, {tick(0, &app, Action::none, Reason::pending), tick(1, &app, Action::none, Reason::pending),
                 tick(2.9, &app, Action::none, Reason::pending), tick(3, &app, Action::show, Reason::eligible),
                 react(Step::shown, 3, app), tick(4, &app, Action::none, Reason::visible),
                 tick(5, nullptr, Action::hide, Reason::noCandidate)});
    EXPECT_FALSE(policy.pendingID);
    EXPECT_EQ(policy.visibleID, app.id) << "only the detector clears what it shows";
}

// Each new id restarts the wait at its own tick, so ten seconds of changing ids never add up to
// the three that one id needs.
TEST(CallPromptPolicy, AnIdThatKeepsChangingIsNeverShown)
{
    CallPromptPolicy policy;
    std::vector<MeetingCandidate> calls;
    for (int t = 0; t < 10; ++t)
        calls.push_back(call(QStringLiteral("test:prompt:") + QString::number(t)));
    for (int t = 0; t < 10; ++t) {
        const auto d = policy.evaluate(calls[t], true, false, t);
        EXPECT_EQ(d.action, Action::none) << t;
        EXPECT_EQ(d.reason, Reason::pending) << t;
        EXPECT_EQ(policy.pendingSince, t);
    }
}

TEST(CallPromptPolicy, RecordingAndNoticingOffHideAVisibleCardAndDropThePending)
{
    CallPromptPolicy policy;
    policy.visibleID = app.id;
    auto d = policy.evaluate(app, true, true, 0);
    // While recording, the decision still carries the call; with noticing off, as below, it
    // carries none.
    EXPECT_EQ(d, (CallPromptPolicy::Decision{Action::hide, app, Reason::recording}));
    EXPECT_FALSE(d.offerable());
    d = policy.evaluate(app, false, false, 1);
    EXPECT_EQ(d, (CallPromptPolicy::Decision{Action::hide, std::nullopt, Reason::disabled}));

    // With nothing visible there is nothing to hide, so the same switch now gives none instead of
    // hide. The wait started at 2 must still be dropped: had it survived, the tick at 6 would
    // already show the card.
    policy.visibleID.reset();
    policy.evaluate(app, true, false, 2);
    ASSERT_EQ(policy.pendingID, app.id);
    d = policy.evaluate(app, false, false, 3);
    EXPECT_EQ(d, (CallPromptPolicy::Decision{Action::none, std::nullopt, Reason::disabled}));
    EXPECT_FALSE(policy.pendingID);
    EXPECT_FALSE(policy.pendingSince);
    // The wait starts again once noticing is back.
    run(policy, {tick(4, &app, Action::none, Reason::pending), tick(6, &app, Action::none, Reason::pending),
                 tick(7, &app, Action::show, Reason::eligible)});
}

// The room was last seen at 30, and at 60, exactly 30 seconds later, it is still held back. That
// sighting renews the hold, so it lasts until after 90 and the later session is pending at 91.
TEST(CallPromptPolicy, ADismissedCallIsHeldBackByIdForGoodAndByRoomWhileSeen)
{
    CallPromptPolicy policy;
    run(policy, {
                    tick(0, &session, Action::none, Reason::pending),
                    tick(3, &session, Action::show, Reason::eligible),
                    react(Step::shown, 3, session),
                    react(Step::dismiss, 4, session),
                    tick(5, &session, Action::none, Reason::dismissed),
                    // A new session of the same room is held back while the room keeps being seen...
                    tick(30, &laterSession, Action::none, Reason::dismissed),
                    tick(59, nullptr, Action::none, Reason::noCandidate),
                    tick(60, &laterSession, Action::none, Reason::dismissed),
                    // ...and until 30 seconds after it was last seen.
                    tick(90.5, nullptr, Action::none, Reason::noCandidate),
                    tick(91, &laterSession, Action::none, Reason::pending),
                    // The dismissed session itself stays held back.
                    tick(92, &session, Action::none, Reason::dismissed),
                });
    EXPECT_FALSE(policy.visibleID);
    EXPECT_TRUE(policy.dismissedRooms.isEmpty());
    // A dismissed call can still be offered, unlike a recorded one, which the next test checks.
    EXPECT_TRUE(CallPromptPolicy::Decision({Action::none, session, Reason::dismissed}).offerable());
}

// The time-out at 1 is replaced by the recording at 2, so the reason at 3 is recorded. The room is
// last seen at 20 and let go by 51, while the call's own id is still held at 52.
TEST(CallPromptPolicy, ARecordedCallIsHeldBackLikeADismissedOne)
{
    CallPromptPolicy policy;
    run(policy, {
                    tick(0, &untracked, Action::none, Reason::pending),
                    react(Step::timeOut, 1, untracked),
                    react(Step::record, 2, untracked),
                    tick(3, &untracked, Action::none, Reason::recorded),
                    tick(20, &session, Action::none, Reason::recorded), // same room
                    tick(50.1, &app, Action::none, Reason::pending),
                    tick(51, &session, Action::none, Reason::pending), // room unseen for over 30 s
                    tick(52, &untracked, Action::none, Reason::recorded),
                });
    EXPECT_FALSE(policy.timedOut.contains(untracked.suppressionID)) << "recording clears the time-out";
    EXPECT_FALSE(CallPromptPolicy::Decision({Action::none, untracked, Reason::recorded}).offerable());
}

// Timed out at 13, the untracked call is free again at 133, not at 132.9, and must then wait its
// three seconds once more before it shows at 136.
TEST(CallPromptPolicy, ATimedOutRoomComesBackAfter120SecondsButATrackedSessionNever)
{
    CallPromptPolicy policy;
    run(policy, {
                    tick(0, &untracked, Action::none, Reason::pending),
                    tick(3, &untracked, Action::show, Reason::eligible),
                    react(Step::shown, 3, untracked),
                    react(Step::timeOut, 13, untracked),
                    tick(14, &untracked, Action::none, Reason::timedOut),
                    tick(132.9, &untracked, Action::none, Reason::timedOut),
                    tick(133, &untracked, Action::none, Reason::pending),
                    tick(136, &untracked, Action::show, Reason::eligible),
                });
    // The time-out cleared it, and the show at 136 does not set it again.
    EXPECT_FALSE(policy.visibleID);

    CallPromptPolicy tracked;
    run(tracked, {
                     tick(0, &app, Action::none, Reason::pending),
                     tick(3, &app, Action::show, Reason::eligible),
                     react(Step::shown, 3, app),
                     react(Step::timeOut, 13, app),
                     tick(14, &app, Action::none, Reason::timedOut),
                     tick(100000, &app, Action::none, Reason::timedOut),
                     // A tracked session with a room is held back for good too.
                     react(Step::timeOut, 100001, session),
                     tick(200000, &session, Action::none, Reason::timedOut),
                 });
    // Held back for good is stored as an infinite end time, so that no later tick can reach it.
    EXPECT_TRUE(std::isinf(tracked.timedOut.value(app.suppressionID)));

    // An untracked call without a room: for good.
    CallPromptPolicy plain;
    const MeetingCandidate front = call(QStringLiteral("app:us.zoom.xos"));
    plain.timedOutCall(front, 5);
    EXPECT_TRUE(std::isinf(plain.timedOut.value(front.suppressionID)));
}

// An answer about one call leaves another call's visible card alone but drops the pending wait,
// even though that belongs to a different id. A call is in one state at a time: recording it takes
// it out of the dismissed ones.
TEST(CallPromptPolicy, AnswersClearOnlyTheirOwnCardAndAnyPendingWait)
{
    CallPromptPolicy policy;
    policy.visibleID = app.id;
    policy.evaluate(session, true, false, 0);
    ASSERT_EQ(policy.pendingID, session.id);
    policy.dismissedCall(untracked, 1);
    EXPECT_EQ(policy.visibleID, app.id);
    EXPECT_FALSE(policy.pendingID);
    EXPECT_TRUE(policy.dismissed.contains(untracked.suppressionID));
    policy.recordingStarted(untracked, 2);
    EXPECT_FALSE(policy.dismissed.contains(untracked.suppressionID));
    policy.recordingStarted(app, 3);
    EXPECT_FALSE(policy.visibleID);
}
