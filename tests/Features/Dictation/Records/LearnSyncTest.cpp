// The learning sync on a fake send and a fake clock: trimming, the gate,
// pacing, the daily cap around UTC midnight, outcomes, log lines and the
// backfill.

#include "Backend/APIError.h"
#include "Features/Dictation/Records/LearnSync.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Velto;
using namespace std::chrono_literals;
using Velto::Testing::runTask;
using Outcome = LearnSync::Outcome;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

LearnItem item(const QString &typed, const QString &kept, const char *hint = "word")
{
    return LearnItem{typed, kept, {}, {}, s(hint), std::nullopt};
}

QList<LearnItem> numbered(int count)
{
    QList<LearnItem> out;
    for (int i = 0; i < count; ++i)
        out << item(QStringLiteral("typed%1").arg(i), QStringLiteral("Kept%1").arg(i));
    return out;
}

constexpr LearnSync::Gate openGate{true, true, true, true, true};

/// The service as the test scripts it: every body is recorded; a queued
/// answer (which may throw) is used once, else every lesson is accepted.
struct FakeService {
    using Answer = std::function<LearnResponse(const LearnBody &)>;
    QList<LearnBody> bodies;
    std::deque<Answer> queued;
    /// When set, answers wait this long on the fake clock.
    Platform::Sim::FakeClock *slowClock = nullptr;

    static LearnResponse acceptAll(const LearnBody &body)
    {
        LearnResponse r;
        for (const LearnItem &i : body.items)
            r.accepted << LearnResponse::Accepted{i.typed, i.kept, i.hint, QStringLiteral("id-") + i.kept};
        return r;
    }
};

QCoro::Task<LearnResponse> answer(FakeService *service, LearnBody body)
{
    service->bodies << body;
    if (service->slowClock)
        co_await service->slowClock->sleep(2s);
    FakeService::Answer a = FakeService::acceptAll;
    if (!service->queued.empty()) {
        a = service->queued.front();
        service->queued.pop_front();
    }
    co_return a(body);
}

FakeService::Answer throwing(APIError error)
{
    return [error](const LearnBody &) -> LearnResponse { throw error; };
}

QCoro::Task<> submitInto(LearnSync &sync, std::optional<Outcome> &out)
{
    // Built outside the co_await: GCC 12 cannot keep a braced list in a coroutine frame.
    QList<LearnItem> items;
    items << item(QString::fromLatin1("teh"), QString::fromLatin1("the"));
    out = co_await sync.submit(std::move(items), openGate);
}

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
    QString day() const { return defaults.stringValue(QStringLiteral("dictationLearnDay")).value_or(QString()); }
    qint64 count() const { return defaults.integerValue(QStringLiteral("dictationLearnCount")); }

    Platform::Sim::FakeClock clock; // 2026-01-15, morning UTC
    Platform::UserDefaults defaults;
    FakeService service;
    QStringList log;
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
    const QList<Case> cases = {
        {{true, false, false, true, true}, s("signed-out")}, // the first failing step wins
        {{true, true, false, false, false}, s("cloud-off")},
        {{false, true, true, false, false}, s("keep-text-off")},
        {{true, true, true, false, false}, s("auto-learn-off")},
        {{true, true, true, true, false}, s("unverified")},
        {openGate, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LearnSync::refusal(c.gate), c.reason) << c.reason.value_or(s("-")).toStdString();
}

TEST(LearnSyncRules, TrimmingALesson)
{
    const QString k50(50, u'k'), k51(51, u'k'), t150(150, u't'), t151(151, u't');
    // 50 accented letters of two code units each are still 50 characters.
    QString accented50;
    for (int i = 0; i < 50; ++i)
        accented50 += s("e\u0301");
    struct Case {
        LearnItem in;
        std::optional<LearnItem> out;
    };
    const QList<Case> cases = {
        {item(s("  teh \n"), s(" the ")), item(s("teh"), s("the"))},
        {item(s(" "), s("the")), std::nullopt},
        {item(s("same"), s(" same")), std::nullopt},
        {item(s("x"), k50), item(s("x"), k50)},
        {item(s("x"), accented50), item(s("x"), accented50)},
        {item(s("x"), k51), std::nullopt},
        {item(t150, s("x")), item(t150, s("x"))},
        {item(t151, s("x")), std::nullopt},
        {LearnItem{s("a"), s("b"), {s("ok"), s(""), k51, k50}, {k51, s("end")}, s("pair"), std::nullopt},
         LearnItem{s("a"), s("b"), {s("ok"), k50}, {s("end")}, s("pair"), std::nullopt}},
        {LearnItem{s("a"), s("b"), {}, {}, s("spelling"), QString(200, u'a')},
         LearnItem{s("a"), s("b"), {}, {}, s("word"), QString(120, u'a')}},
        {LearnItem{s("a"), s("b"), {}, {}, s(""), QString()}, LearnItem{s("a"), s("b"), {}, {}, s("word"), std::nullopt}},
    };
    for (const Case &c : cases) {
        const std::optional<LearnItem> got = LearnSync::capped(c.in);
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
    const QList<LearnItem> items = LearnSync::backfillItems(
        {s("Velto"), s("lowercase"), s("ÉCOLE")}, {ReplacementPair{s("teh"), s("the")}});
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].typed, s("teh"));
    EXPECT_EQ(items[0].kept, s("the"));
    EXPECT_EQ(items[0].hint, s("pair"));
    EXPECT_EQ(items[1].typed, s("velto"));
    EXPECT_EQ(items[1].kept, s("Velto"));
    EXPECT_EQ(items[1].hint, s("word"));
    EXPECT_EQ(items[2].typed, s("école"));
    for (const LearnItem &i : items) {
        EXPECT_TRUE(i.before.isEmpty() && i.after.isEmpty());
        EXPECT_FALSE(i.app.has_value());
    }
}

TEST_F(LearnSyncTest, SendsTheFirstFourLessonsAndResolvesTheAnswer)
{
    service.queued.push_back([](const LearnBody &body) {
        LearnResponse r;
        r.accepted << LearnResponse::Accepted{body.items[0].typed, body.items[0].kept, s("pair"), s("1")};
        for (const char *reason : {"llm", "dismissed", "exists_manual", "too_generic"})
            r.rejected << LearnResponse::Rejected{s("t"), s("k"), s(reason)};
        return r;
    });
    const Outcome outcome = submit(numbered(6));
    ASSERT_EQ(service.bodies.size(), 1);
    const LearnBody &body = service.bodies[0];
    EXPECT_EQ(body.installId, s("install-1"));
    EXPECT_EQ(body.origin, s("edit"));
    ASSERT_EQ(body.items.size(), 4);
    EXPECT_EQ(body.items[3].typed, s("typed3"));

    LearnSync::Resolution expected;
    expected.promoted << LearnResponse::Accepted{s("typed0"), s("Kept0"), s("pair"), s("1")};
    expected.dropped << LearnResponse::Rejected{s("t"), s("k"), s("llm")}
                     << LearnResponse::Rejected{s("t"), s("k"), s("dismissed")}
                     << LearnResponse::Rejected{s("t"), s("k"), s("exists_manual")};
    expected.kept << LearnResponse::Rejected{s("t"), s("k"), s("too_generic")};
    EXPECT_EQ(outcome, Outcome::answered(expected));
    EXPECT_EQ(log, QStringList{s("learn edit items=4 accepted=1 dropped=3 kept=1")});
    EXPECT_EQ(day(), s("2026-01-15"));
    EXPECT_EQ(count(), 1);
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("dictationLearnLastAt")),
                     double(clock.now().toMSecsSinceEpoch()) / 1000.0);
}

TEST_F(LearnSyncTest, NothingToSendAsksNoGateAndCountsNothing)
{
    const LearnSync::Gate signedOut{false, false, false, false, false};
    EXPECT_EQ(submit({item(s(" "), s(" ")), item(s("same"), s("same"))}, signedOut), Outcome::skipped(s("nothing")));
    EXPECT_EQ(submit({item(s("teh"), s("the"))}, signedOut), Outcome::skipped(s("signed-out")));
    EXPECT_EQ(submit({item(s("teh"), s("the"))}, {true, true, true, true, false}), Outcome::skipped(s("unverified")));
    EXPECT_TRUE(service.bodies.isEmpty());
    EXPECT_FALSE(defaults.contains(QStringLiteral("dictationLearnCount")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("dictationLearnLastAt")));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(LearnSyncTest, PacesEditCallsTenSecondsApart)
{
    ASSERT_EQ(submit({item(s("teh"), s("the"))}).kind, Outcome::Kind::Answered);
    clock.advance(5s);
    EXPECT_EQ(sync.paced(), s("too-soon"));
    EXPECT_EQ(submit({item(s("fyle"), s("file"))}), Outcome::skipped(s("too-soon")));
    EXPECT_EQ(count(), 1);
    clock.advance(5s);
    EXPECT_EQ(sync.paced(), std::nullopt);
    EXPECT_EQ(submit({item(s("fyle"), s("file"))}).kind, Outcome::Kind::Answered);
    EXPECT_EQ(count(), 2);

    // A clock that went back is too soon as well.
    defaults.set(QStringLiteral("dictationLearnLastAt"), double(clock.now().toMSecsSinceEpoch()) / 1000.0 + 3600);
    EXPECT_EQ(submit({item(s("a"), s("b"))}), Outcome::skipped(s("too-soon")));
    EXPECT_EQ(service.bodies.size(), 2);
}

TEST_F(LearnSyncTest, DailyCapRollsOverAtUtcMidnight)
{
    defaults.set(QStringLiteral("dictationLearnDay"), s("2026-01-15"));
    defaults.set(QStringLiteral("dictationLearnCount"), qint64(30));
    EXPECT_EQ(sync.callsToday(), 30);
    EXPECT_EQ(submit({item(s("teh"), s("the"))}), Outcome::skipped(s("daily-cap")));
    EXPECT_TRUE(service.bodies.isEmpty());

    const QDateTime midnight(clock.now().date().addDays(1), QTime(0, 0), Qt::UTC);
    clock.advance(std::chrono::milliseconds(clock.now().msecsTo(midnight)) - 1s); // 23:59:59 UTC
    EXPECT_EQ(submit({item(s("teh"), s("the"))}), Outcome::skipped(s("daily-cap")));
    clock.advance(1s); // midnight UTC
    EXPECT_EQ(sync.callsToday(), 0);
    EXPECT_EQ(submit({item(s("teh"), s("the"))}).kind, Outcome::Kind::Answered);
    EXPECT_EQ(day(), s("2026-01-16"));
    EXPECT_EQ(count(), 1);
}

TEST_F(LearnSyncTest, FailuresStayLocalWithTheirLogLines)
{
    struct Case {
        APIError error;
        Outcome outcome;
        QStringList lines;
    };
    const QList<Case> cases = {
        {APIError::notDeployed(s("/v1/dictation/dictionary/learn")), Outcome::keptLocal(s("not-deployed")),
         {s("learn edit route not on this server yet, kept on this Mac")}},
        {APIError::transport(s("refused")), Outcome::keptLocal(s("offline")), {}},
        {APIError::server(500, s("boom")), Outcome::keptLocal(s("error")), {s("learn edit failed (500), kept on this Mac")}},
        {APIError::unauthorized(), Outcome::keptLocal(s("error")), {s("learn edit failed (?), kept on this Mac")}},
        {APIError::decoding(s("accepted: missing")), Outcome::keptLocal(s("error")),
         {s("learn edit failed (?), kept on this Mac")}},
    };
    int calls = 0;
    for (const Case &c : cases) {
        log.clear();
        service.queued.push_back(throwing(c.error));
        EXPECT_EQ(submit({item(s("teh"), s("the"))}), c.outcome) << c.error.what();
        EXPECT_EQ(log, c.lines);
        // A failed call still counts.
        EXPECT_EQ(count(), ++calls);
        EXPECT_EQ(sync.paced(), s("too-soon"));
        clock.advance(10s);
    }
}

TEST_F(LearnSyncTest, AnEditDuringACallInFlightIsTooSoon)
{
    service.slowClock = &clock;
    std::optional<Outcome> first;
    QCoro::Task<> running = submitInto(sync, first);
    ASSERT_EQ(service.bodies.size(), 1);
    EXPECT_FALSE(first.has_value());
    EXPECT_EQ(submit({item(s("fyle"), s("file"))}), Outcome::skipped(s("too-soon")));
    clock.advance(2s);
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first->kind, Outcome::Kind::Answered);
    EXPECT_EQ(service.bodies.size(), 1);
}

TEST_F(LearnSyncTest, BackfillSendsChunksOfTwentyThenMarksItselfDone)
{
    const QList<Outcome> outcomes = backfill(numbered(45), {true, true, true, true, false});
    ASSERT_EQ(service.bodies.size(), 3);
    EXPECT_EQ(service.bodies[0].items.size(), 20);
    EXPECT_EQ(service.bodies[1].items.size(), 20);
    EXPECT_EQ(service.bodies[2].items.size(), 5);
    EXPECT_EQ(service.bodies[2].items[0].typed, s("typed40"));
    EXPECT_EQ(service.bodies[0].origin, s("backfill"));
    ASSERT_EQ(outcomes.size(), 3);
    for (const Outcome &o : outcomes)
        EXPECT_EQ(o.kind, Outcome::Kind::Answered);
    EXPECT_EQ(log.last(), s("learn backfill done items=45"));
    EXPECT_EQ(log.first(), s("learn backfill items=20 accepted=20 dropped=0 kept=0"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));
    EXPECT_EQ(count(), 3);
    // Once done, never again.
    EXPECT_TRUE(backfill(numbered(3)).isEmpty());
    EXPECT_EQ(service.bodies.size(), 3);
}

TEST_F(LearnSyncTest, BackfillStopsAtTheDailyCapAndStaysUndone)
{
    defaults.set(QStringLiteral("dictationLearnDay"), s("2026-01-15"));
    defaults.set(QStringLiteral("dictationLearnCount"), qint64(29));
    const QList<Outcome> outcomes = backfill(numbered(25));
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::Answered);
    EXPECT_EQ(outcomes[1], Outcome::skipped(s("daily-cap")));
    EXPECT_EQ(service.bodies.size(), 1);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));

    // Capped from the start: one skipped outcome, nothing sent.
    EXPECT_EQ(backfill(numbered(25)), QList<Outcome>{Outcome::skipped(s("daily-cap"))});
    // The next day it starts over from the first lesson.
    clock.advance(24h);
    EXPECT_EQ(backfill(numbered(25)).size(), 2);
    ASSERT_EQ(service.bodies.size(), 3);
    EXPECT_EQ(service.bodies[1].items[0].typed, s("typed0"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));
}

TEST_F(LearnSyncTest, BackfillStopsOnAFailureAndOnTheGate)
{
    service.queued.push_back(FakeService::acceptAll);
    service.queued.push_back(throwing(APIError::server(503, std::nullopt)));
    const QList<Outcome> outcomes = backfill(numbered(50));
    EXPECT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[1], Outcome::keptLocal(s("error")));
    EXPECT_EQ(log.last(), s("learn backfill failed (503), kept on this Mac"));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));

    EXPECT_EQ(backfill(numbered(5), {true, true, true, false, true}),
              QList<Outcome>{Outcome::skipped(s("auto-learn-off"))});
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));
    EXPECT_EQ(service.bodies.size(), 2);

    // Nothing left after trimming: done at once, no call.
    EXPECT_TRUE(backfill({item(s("same"), s("same"))}).isEmpty());
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("dictationLearnBackfilled")));
    EXPECT_EQ(service.bodies.size(), 2);
}
