#include "Platform/Sim/FakeClock.h"

#include "Core/Async/Tasks.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Velto;
using Velto::Platform::Sim::FakeClock;

TEST(FakeClock, SleepsEndInDeadlineOrderAsTimeAdvances)
{
    FakeClock clock;
    QStringList order;
    auto sleeper = [&](QString name, std::chrono::milliseconds d) -> QCoro::Task<> {
        co_await clock.sleep(d);
        order << name + u'@' + QString::number(clock.uptimeMs() - 1'000'000);
    };
    spawn(sleeper(QStringLiteral("b"), 300ms));
    spawn(sleeper(QStringLiteral("a"), 100ms));
    spawn(sleeper(QStringLiteral("c"), 300ms));
    EXPECT_EQ(clock.pendingSleeps(), 3);
    clock.advance(99ms);
    EXPECT_TRUE(order.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(order, QStringList{QStringLiteral("a@100")});
    clock.advance(500ms);
    EXPECT_EQ(order, (QStringList{QStringLiteral("a@100"), QStringLiteral("b@300"), QStringLiteral("c@300")}));
    EXPECT_EQ(clock.uptimeMs() - 1'000'000, 600);
}

TEST(FakeClock, ARepeatingWaitSeesTheTimeOfEachWakeUp)
{
    FakeClock clock;
    QList<qint64> ticks;
    spawn([](FakeClock *c, QList<qint64> *out) -> QCoro::Task<> {
        for (int i = 0; i < 3; ++i) {
            co_await c->sleep(30s);
            *out << c->continuousMs() - 1'000'000;
        }
    }(&clock, &ticks));
    clock.advance(100s);
    EXPECT_EQ(ticks, (QList<qint64>{30'000, 60'000, 90'000}));
}

TEST(FakeClock, SystemSleepMovesContinuousTimeButNotUptimeAndCancelWorks)
{
    FakeClock clock;
    const QDateTime before = clock.now();
    bool woke = false;
    spawn([](FakeClock *c, bool *w) -> QCoro::Task<> {
        co_await c->sleep(10s);
        *w = true;
    }(&clock, &woke));
    clock.systemSleep(60s);
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.uptimeMs(), 1'000'000);
    EXPECT_EQ(before.msecsTo(clock.now()), 60'000);

    bool cancelled = false;
    TaskHandle handle = start([&](CancelToken token) -> QCoro::Task<> {
        try {
            co_await clock.sleep(1h, token);
        } catch (const Cancelled &) {
            cancelled = true;
        }
    });
    handle.cancel();
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return cancelled; }));
    EXPECT_EQ(clock.pendingSleeps(), 0);
}
