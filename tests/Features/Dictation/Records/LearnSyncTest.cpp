// The learning sync on a fake send and a fake clock: trimming, the gate,
// pacing, the daily cap around UTC midnight, outcomes, log lines and the
// backfill.

#include "Backend/APIError.h"
#include "Features/Dictation/Records/LearnSync.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Testing::runTask;
using Outcome = LearnSync::Outcome;

namespace {

using Velto::Testing::u8;

// The hint defaults to "word", which is also what trimming puts in place of an unknown hint, so
// lessons built this way keep theirs.
LearnItem item(const QString &typed, const QString &kept, const char *hint = "word")
{
    return LearnItem{typed, kept, {}, {}, u8(hint), std::nullopt};
}

// Each lesson carries its index on both sides, as in "typed3" and "Kept3", so a test can tell
// which lessons reached the service and in which chunk.
QList<LearnItem> lessons(int count)
{
    QList<LearnItem> out;
    for (int i = 0; i < count; ++i)
        out << item(QStringLiteral("typed%1").arg(i), QStringLiteral("Kept%1").arg(i));
    return out;
}

// The flags stand for keep-text, signed in, cloud, auto-learn and verified, in that order. This is
// not the order they are checked in, so take care when closing a single one.
constexpr LearnSync::Gate openGate{true, true, true, true, true};

/// The service as the test scripts it: every body is recorded; a queued
/// answer (which may throw) is used once, else every lesson is accepted.
struct FakeLearnService {
    using Answer = std::function<LearnResponse(const LearnBody &)>;
    QList<LearnBody> bodies;
    std::deque<Answer> queued;
    /// When set, answers wait this long on the fake clock.
    Platform::Sim::FakeClock *slowClock = nullptr;

    // The id is made from the kept text, such as "id-Kept0", so an answer depends on nothing but
    // the body it replies to.
    static LearnResponse acceptAll(const LearnBody &body)
    {
        LearnResponse r;
        for (const LearnItem &i : body.items)
            r.accepted << LearnResponse::Accepted{i.typed, i.kept, i.hint, QStringLiteral("id-") + i.kept};
        return r;
    }
};

// The body is taken by value because the coroutine may be suspended in the sleep, when a reference
// to the caller's body could already be dangling. The service is only pointed to and has to
// outlive the call.
QCoro::Task<LearnResponse> answer(FakeLearnService *service, LearnBody body)
{
    // Recorded before the wait, so a test can see that a call has gone out while its answer is
    // still pending.
    service->bodies << body;
    if (service->slowClock)
        co_await service->slowClock->sleep(2s);
    FakeLearnService::Answer a = FakeLearnService::acceptAll;
    if (!service->queued.empty()) {
        // The answer is copied out and removed before it runs, so one that throws is used up as
        // well and does not fail the following call too.
        a = service->queued.front();
        service->queued.pop_front();
    }
    co_return a(body);
}

FakeLearnService::Answer throwing(APIError error)
{
    // The return type has to be spelled out: a lambda that only throws would be deduced as
    // returning void and would not fit `Answer`.
    return [error](const LearnBody &) -> LearnResponse { throw error; };
}

// Lets a test start a submit and go on while it is in flight. `out` stays empty until the submit
// has finished; both references are used after a suspension, so the sync and the optional must
// outlive the task.
QCoro::Task<> submitInto(LearnSync &sync, std::optional<Outcome> &out)
{
    // Built outside the co_await: GCC 12 cannot keep a braced list in a coroutine frame.
    QList<LearnItem> items;
    items << item(QString::fromLatin1("teh"), QString::fromLatin1("the"));
    out = co_await sync.submit(std::move(items), openGate);
}

// Tests drive `sync` and then look at what it left behind in three places: the bodies recorded by
// `service`, the keys in `defaults` and the lines in `log`.
class LearnSyncTest : public ::testing::Test {
protected:
    Outcome submit(QList<LearnItem> items, LearnSync::Gate gate = openGate)
    {
        return runTask(sync.submit(std::move(items), gate));
    }
    QList<Outcome> backfill(QList<LearnItem> items, LearnSync::Gate gate = openGate)
    {
        return runTask(sync.backfill(std::move(items), gate));
    }
    // A key that was never written reads as an empty string here; tests that care about the
    // difference ask `contains` instead.
    QString day() const { return defaults.stringValue(QStringLiteral("dictationLearnDay")).value_or(QString()); }
    qint64 count() const { return defaults.integerValue(QStringLiteral("dictationLearnCount")); }

    Platform::Sim::FakeClock clock; // 2026-01-15, morning UTC
    Platform::UserDefaults defaults;
    FakeLearnService service;
    QStringList log;
    // Declared last on purpose: it is built from the clock and defaults, and its callbacks reach
    // the service and the log through `this`, so those members must exist before it and be
    // destroyed after it.
    LearnSync sync{QStringLiteral("install-1"), [this](LearnBody b) { return answer(&service, std::move(b)); },
                   defaults, clock, [this](const QString &line) { log << line; }};
};

} // namespace

TEST(LearnSyncRules, GateOrder)
{
    struct Case {
        LearnSync::Gate gate;
        std::optional<QString> reason;
    };
    // Each row closes the expected step along with later ones, which pins the order: signed in,
    // cloud, keep-text, auto-learn, verified. In the third row the first flag is off, yet
    // keep-text is only the third check.
    const QList<Case> cases = {
        {{true, false, false, true, true}, u8("signed-out")}, // the first failing step wins
        {{true, true, false, false, false}, u8("cloud-off")},
        {{false, true, true, false, false}, u8("keep-text-off")},
        {{true, true, true, false, false}, u8("auto-learn-off")},
        {{true, true, true, true, false}, u8("unverified")},
        {openGate, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LearnSync::refusal(c.gate), c.reason) << c.reason.value_or(u8("-")).toStdString();
}

TEST(LearnSyncRules, TrimmingALesson)
{
    // The limits are 50 characters for the kept text and 150 for the typed one. Each is tested at
    // the limit, which passes, and one above, which drops the lesson.
    const QString k50(50, u'k'), k51(51, u'k'), t150(150, u't'), t151(151, u't');
    // 50 accented letters of two code units each are still 50 characters.
    QString accented50;
    for (int i = 0; i < 50; ++i)
        accented50 += u8("e\u0301");
    struct Case {
        LearnItem in;
        std::optional<LearnItem> out;
    };
    // A side that is empty after trimming, or two equal sides, drops the whole lesson. Context is
    // treated more gently: an empty or 51-character word leaves its list and the lesson stays. An
    // unknown or empty hint becomes "word", an app name of 200 characters is cut to 120, and an
    // empty one becomes unset.
    const QList<Case> cases = {
        {item(u8("  teh \n"), u8(" the ")), item(u8("teh"), u8("the"))},
        {item(u8(" "), u8("the")), std::nullopt},
        {item(u8("same"), u8(" same")), std::nullopt},
        {item(u8("x"), k50), item(u8("x"), k50)},
        {item(u8("x"), accented50), item(u8("x"), accented50)},
        {item(u8("x"), k51), std::nullopt},
        {item(t150, u8("x")), item(t150, u8("x"))},
        {item(t151, u8("x")), std::nullopt},
        {LearnItem{u8("a"), u8("b"), {u8("ok"), u8(""), k51, k50}, {k51, u8("end")}, u8("pair"), std::nullopt},
         LearnItem{u8("a"), u8("b"), {u8("ok"), k50}, {u8("end")}, u8("pair"), std::nullopt}},
        {LearnItem{u8("a"), u8("b"), {}, {}, u8("spelling"), QString(200, u'a')},
         LearnItem{u8("a"), u8("b"), {}, {}, u8("word"), QString(120, u'a')}},
        {LearnItem{u8("a"), u8("b"), {}, {}, u8(""), QString()},
         LearnItem{u8("a"), u8("b"), {}, {}, u8("word"), std::nullopt}},
    };
    for (const Case &c : cases) {
        const std::optional<LearnItem> got = LearnSync::capped(c.in);
        // This has to be a fatal check: the lines below dereference both optionals, and after it
        // `got` alone tells whether either is empty.
        ASSERT_EQ(got.has_value(), c.out.has_value()) << c.in.typed.left(20).toStdString();
        if (!got)
            continue;
        EXPECT_EQ(got->typed, c.out->typed);
        EXPECT_EQ(got->kept, c.out->kept);
        EXPECT_EQ(got->before, c.out->before);
        EXPECT_EQ(got->after, c.out->after);
        EXPECT_EQ(got->hint, c.out->hint);
        EXPECT_EQ(got->app, c.out->app);
    }
}

TEST(LearnSyncRules, BackfillItems)
{
    // Pairs come out ahead of terms although they are passed second. A term's typed side is its
    // lower-case form, so "lowercase" would teach nothing and is left out; "ÉCOLE" shows that
    // lowering also covers accented letters.
    const QList<LearnItem> items =
        LearnSync::backfillItems({u8("Velto"), u8("lowercase"), u8("ÉCOLE")}, {ReplacementPair{u8("teh"), u8("the")}});
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].typed, u8("teh"));
    EXPECT_EQ(items[0].kept, u8("the"));
    EXPECT_EQ(items[0].hint, u8("pair"));
    EXPECT_EQ(items[1].typed, u8("velto"));
    EXPECT_EQ(items[1].kept, u8("Velto"));
    EXPECT_EQ(items[1].hint, u8("word"));
    EXPECT_EQ(items[2].typed, u8("école"));
    for (const LearnItem &i : items) {
        EXPECT_TRUE(i.before.isEmpty() && i.after.isEmpty());
        EXPECT_FALSE(i.app.has_value());
    }
}

TEST_F(LearnSyncTest, SendsTheFirstFourLessonsAndResolvesTheAnswer)
{
    // The rejected entries name a lesson that was never sent and are still sorted, so the
    // resolution goes by the reason and does not match entries against the body.
    service.queued.push_back([](const LearnBody &body) {
        LearnResponse r;
        r.accepted << LearnResponse::Accepted{body.items[0].typed, body.items[0].kept, u8("pair"), u8("1")};
        for (const char *reason : {"llm", "dismissed", "exists_manual", "too_generic"})
            r.rejected << LearnResponse::Rejected{u8("t"), u8("k"), u8(reason)};
        return r;
    });
    // Six lessons go in and four go out, "typed0" to "typed3". The log line also counts the four
    // that were sent, not the six handed over.
    const Outcome outcome = submit(lessons(6));
    ASSERT_EQ(service.bodies.size(), 1);
    const LearnBody &body = service.bodies[0];
    EXPECT_EQ(body.installId, u8("install-1"));
    EXPECT_EQ(body.origin, u8("edit"));
    ASSERT_EQ(body.items.size(), 4);
    EXPECT_EQ(body.items[3].typed, u8("typed3"));

    LearnSync::Resolution expected;
    expected.promoted << LearnResponse::Accepted{u8("typed0"), u8("Kept0"), u8("pair"), u8("1")};
    expected.dropped << LearnResponse::Rejected{u8("t"), u8("k"), u8("llm")}
                     << LearnResponse::Rejected{u8("t"), u8("k"), u8("dismissed")}
                     << LearnResponse::Rejected{u8("t"), u8("k"), u8("exists_manual")};
    expected.kept << LearnResponse::Rejected{u8("t"), u8("k"), u8("too_generic")};
    EXPECT_EQ(outcome, Outcome::answered(expected));
    EXPECT_EQ(log, QStringList{u8("learn edit items=4 accepted=1 dropped=3 kept=1")});
    EXPECT_EQ(day(), u8("2026-01-15"));
    EXPECT_EQ(count(), 1);
    // The time of the last call is stored in seconds with a fraction, while the clock gives
    // milliseconds, hence the division.
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("dictationLearnLastAt")),
                     double(clock.now().toMSecsSinceEpoch()) / 1000.0);
}

TEST_F(LearnSyncTest, NothingToSendAsksNoGateAndCountsNothing)
{
    const LearnSync::Gate signedOut{false, false, false, false, false};
    // Trimming comes before the gate: with every step closed, lessons that trim to nothing still
    // report "nothing". A lesson worth sending then meets the gate and reports "signed-out".
    EXPECT_EQ(submit({item(u8(" "), u8(" ")), item(u8("same"), u8("same"))}, signedOut),
              Outcome::skipped(u8("nothing")));
    EXPECT_EQ(submit({item(u8("teh"), u8("the"))}, signedOut), Outcome::skipped(u8("signed-out")));
    EXPECT_EQ(submit({item(u8("teh"), u8("the"))}, {true, true, true, true, false}),
              Outcome::skipped(u8("unverified")));
    EXPECT_TRUE(service.bodies.isEmpty());
    // Asking whether the key exists is stricter than comparing the count with zero, since it also
    // rules out a zero having been written.
    EXPECT_FALSE(defaults.contains(QStringLiteral("dictationLearnCount")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("dictationLearnLastAt")));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(LearnSyncTest, PacesEditCallsTenSecondsApart)
{
    ASSERT_EQ(submit({item(u8("teh"), u8("the"))}).kind, Outcome::Kind::Answered);
    clock.advance(5s);
    EXPECT_EQ(sync.paced(), u8("too-soon"));
    EXPECT_EQ(submit({item(u8("fyle"), u8("file"))}), Outcome::skipped(u8("too-soon")));
    // A skipped submit neither counts nor restarts the pause. Had it moved the stamp, the five
    // seconds that follow would not be enough; as it is, exactly ten seconds after the first call
    // is allowed again.
    EXPECT_EQ(count(), 1);
    clock.advance(5s);
    EXPECT_EQ(sync.paced(), std::nullopt);
    EXPECT_EQ(submit({item(u8("fyle"), u8("file"))}).kind, Outcome::Kind::Answered);
    EXPECT_EQ(count(), 2);

    // A clock that went back is too soon as well.
    defaults.set(QStringLiteral("dictationLearnLastAt"), double(clock.now().toMSecsSinceEpoch()) / 1000.0 + 3600);
    EXPECT_EQ(submit({item(u8("a"), u8("b"))}), Outcome::skipped(u8("too-soon")));
    EXPECT_EQ(service.bodies.size(), 2);
}

TEST_F(LearnSyncTest, DailyCapRollsOverAtUtcMidnight)
{
    // The stored count only holds for the stored day, so the day must equal the fake clock's date
    // for the 30 calls to matter. No last-call stamp is set, which leaves the cap as the only
    // cause of the refusal.
    defaults.set(QStringLiteral("dictationLearnDay"), u8("2026-01-15"));
    defaults.set(QStringLiteral("dictationLearnCount"), qint64(30));
    EXPECT_EQ(sync.callsToday(), 30);
    EXPECT_EQ(submit({item(u8("teh"), u8("the"))}), Outcome::skipped(u8("daily-cap")));
    EXPECT_TRUE(service.bodies.isEmpty());

    const QDateTime midnight(clock.now().date().addDays(1), QTime(0, 0), Qt::UTC);
    // Stops one second short of midnight to show that the cap holds to the end of the day.
    clock.advance(std::chrono::milliseconds(clock.now().msecsTo(midnight)) - 1s); // 23:59:59 UTC
    EXPECT_EQ(submit({item(u8("teh"), u8("the"))}), Outcome::skipped(u8("daily-cap")));
    clock.advance(1s); // midnight UTC
    // The count already reads as zero on the new day, before any call is made. The submit that
    // follows then stores the new date with a count of 1, not 31.
    EXPECT_EQ(sync.callsToday(), 0);
    EXPECT_EQ(submit({item(u8("teh"), u8("the"))}).kind, Outcome::Kind::Answered);
    EXPECT_EQ(day(), u8("2026-01-16"));
    EXPECT_EQ(count(), 1);
}

TEST_F(LearnSyncTest, FailuresStayLocalWithTheirLogLines)
{
    struct Case {
        APIError error;
        Outcome outcome;
        QStringList lines;
    };
    // A missing route and a failed transport have outcomes of their own; everything else is
    // "error". The log shows a status only where the error carries one, with "?" for the
    // unauthorized and decoding cases, and a transport failure logs nothing.
    const QList<Case> cases = {
        {APIError::notDeployed(u8("/v1/dictation/dictionary/learn")),
         Outcome::keptLocal(u8("not-deployed")),
         {u8("learn edit route not on this server yet, kept on this computer")}},
        {APIError::transport(u8("refused")), Outcome::keptLocal(u8("offline")), {}},
        {APIError::server(500, u8("boom")),
         Outcome::keptLocal(u8("error")),
         {u8("learn edit failed (500), kept on this computer")}},
        {APIError::unauthorized(),
         Outcome::keptLocal(u8("error")),
         {u8("learn edit failed (?), kept on this computer")}},
        {APIError::decoding(u8("accepted: missing")),
         Outcome::keptLocal(u8("error")),
         {u8("learn edit failed (?), kept on this computer")}},
    };
    int calls = 0;
    for (const Case &c : cases) {
        log.clear();
        service.queued.push_back(throwing(c.error));
        EXPECT_EQ(submit({item(u8("teh"), u8("the"))}), c.outcome) << c.error.what();
        EXPECT_EQ(log, c.lines);
        // A failed call still counts.
        EXPECT_EQ(count(), ++calls);
        // A failed call starts the ten-second pause just like an answered one, so the clock has to
        // move on before the next case can reach the service.
        EXPECT_EQ(sync.paced(), u8("too-soon"));
        clock.advance(10s);
    }
}

TEST_F(LearnSyncTest, AnEditDuringACallInFlightIsTooSoon)
{
    // From here on an answer waits until the test moves the clock by two seconds, which holds the
    // first call in flight.
    service.slowClock = &clock;
    std::optional<Outcome> first;
    QCoro::Task<> running = submitInto(sync, first);
    // The recorded body shows that the submit has run as far as the service's sleep, and the empty
    // `first` that its answer is still outstanding.
    ASSERT_EQ(service.bodies.size(), 1);
    EXPECT_FALSE(first.has_value());
    // Refused although no answer has come yet: the sync has to take note of a call before it
    // awaits the reply, or two edits in quick succession would both be sent.
    EXPECT_EQ(submit({item(u8("fyle"), u8("file"))}), Outcome::skipped(u8("too-soon")));
    clock.advance(2s);
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first->kind, Outcome::Kind::Answered);
    EXPECT_EQ(service.bodies.size(), 1);
}

TEST_F(LearnSyncTest, BackfillSendsChunksOfTwentyThenMarksItselfDone)
{
    // The verified flag is off and the backfill still runs, whereas an edit with the same gate is
    // skipped as "unverified".
    const QList<Outcome> outcomes = backfill(lessons(45), {true, true, true, true, false});
    // 45 lessons split into 20, 20 and 5, so the last chunk starts at "typed40". All three go out
    // at the same clock time, so chunks are not paced, but each one counts towards the daily cap.
    ASSERT_EQ(service.bodies.size(), 3);
    EXPECT_EQ(service.bodies[0].items.size(), 20);
    EXPECT_EQ(service.bodies[1].items.size(), 20);
    EXPECT_EQ(service.bodies[2].items.size(), 5);
    EXPECT_EQ(service.bodies[2].items[0].typed, u8("typed40"));
    EXPECT_EQ(service.bodies[0].origin, u8("backfill"));
    ASSERT_EQ(outcomes.size(), 3);
    for (const Outcome &o : outcomes)
        EXPECT_EQ(o.kind, Outcome::Kind::Answered);
    EXPECT_EQ(log.last(), u8("learn backfill done items=45"));
    EXPECT_EQ(log.first(), u8("learn backfill items=20 accepted=20 dropped=0 kept=0"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));
    EXPECT_EQ(count(), 3);
    // Once done, never again.
    EXPECT_TRUE(backfill(lessons(3)).isEmpty());
    EXPECT_EQ(service.bodies.size(), 3);
}

TEST_F(LearnSyncTest, BackfillStopsAtTheDailyCapAndStaysUndone)
{
    defaults.set(QStringLiteral("dictationLearnDay"), u8("2026-01-15"));
    // One call is left under the cap of 30. The first chunk of 20 uses it, and the remaining five
    // lessons end in a skipped outcome, which keeps the backfill from being marked as done.
    defaults.set(QStringLiteral("dictationLearnCount"), qint64(29));
    const QList<Outcome> outcomes = backfill(lessons(25));
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::Answered);
    EXPECT_EQ(outcomes[1], Outcome::skipped(u8("daily-cap")));
    EXPECT_EQ(service.bodies.size(), 1);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));

    // Capped from the start: one skipped outcome, nothing sent.
    EXPECT_EQ(backfill(lessons(25)), QList<Outcome>{Outcome::skipped(u8("daily-cap"))});
    // The next day it starts over from the first lesson.
    clock.advance(24h);
    // 25 lessons make two chunks again. No progress is kept between runs, only the done mark, so
    // the 20 lessons answered the day before are sent a second time.
    EXPECT_EQ(backfill(lessons(25)).size(), 2);
    ASSERT_EQ(service.bodies.size(), 3);
    EXPECT_EQ(service.bodies[1].items[0].typed, u8("typed0"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));
}

TEST_F(LearnSyncTest, BackfillStopsOnAFailureAndOnTheGate)
{
    // 50 lessons would need three chunks. The first is accepted and the second throws, so the
    // third is never sent and there are two outcomes, not three.
    service.queued.push_back(FakeLearnService::acceptAll);
    service.queued.push_back(throwing(APIError::server(503, std::nullopt)));
    const QList<Outcome> outcomes = backfill(lessons(50));
    EXPECT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[1], Outcome::keptLocal(u8("error")));
    EXPECT_EQ(log.last(), u8("learn backfill failed (503), kept on this computer"));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));

    EXPECT_EQ(backfill(lessons(5), {true, true, true, false, true}),
              QList<Outcome>{Outcome::skipped(u8("auto-learn-off"))});
    // A refused or failed run leaves the mark unset, so a later run can still do the whole
    // backfill.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));
    EXPECT_EQ(service.bodies.size(), 2);

    // Nothing left after trimming: done at once, no call.
    EXPECT_TRUE(backfill({item(u8("same"), u8("same"))}).isEmpty());
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));
    EXPECT_EQ(service.bodies.size(), 2);
}
