/*
 * Checks a fan-out that copies each yielded value into a separate bounded buffer per subscriber. A
 * value goes to the streams subscribed at that moment while the fan-out is open, and the reader
 * takes it by polling or by awaiting. Streams can end from either side, by finishing, cancelling
 * or going out of scope, and the tests check what can still be read afterwards.
 */
#include "Core/Async/Fanout.h"

#include "Core/Async/Tasks.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
// Stops at the first empty result, which an open stream with nothing buffered gives as well, so
// tests ask isFinished separately to learn whether a stream has ended.
template <typename T>
QList<T> readAll(Stream<T> &s)
{
    QList<T> out;
    while (auto v = s.tryNext())
        out.append(*v);
    return out;
}
} // namespace

TEST(Fanout, ClosedFanoutDropsValues)
{
    Fanout<int> f(false);
    // Subscribing works while closed, and the same stream receives values once the fan-out opens.
    auto s = f.subscribe(10);
    f.yield(1);
    f.setOpen(true);
    f.yield(2);
    EXPECT_EQ(readAll(s), QList<int>{2});
}

TEST(Fanout, EachSubscriberGetsEveryLaterValueAndLosesOnlyItsOwnOldest)
{
    Fanout<int> f(true);
    auto fast = f.subscribe(100);
    auto slow = f.subscribe(3);
    for (int i = 1; i <= 5; ++i)
        f.yield(i);
    EXPECT_EQ(readAll(fast), (QList<int>{1, 2, 3, 4, 5}));
    // Five values into a buffer of three push out 1 and 2.
    EXPECT_EQ(readAll(slow), (QList<int>{3, 4, 5}));
}

TEST(Fanout, PrimingComesFirstAndCountsAgainstTheBuffer)
{
    Fanout<QString> f(true);
    auto s = f.subscribe(10, {QStringLiteral("a"), QStringLiteral("b")});
    f.yield(QStringLiteral("c"));
    EXPECT_EQ(readAll(s), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    auto small = f.subscribe(1, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(readAll(small), QStringList{QStringLiteral("b")});
}

TEST(Fanout, CancelledOrDroppedSubscriberIsRemoved)
{
    Fanout<int> f(true);
    auto kept = f.subscribe(10);
    {
        auto dropped = f.subscribe(10);
        EXPECT_EQ(f.subscriberCount(), 2);
    }
    auto cancelled = f.subscribe(10);
    cancelled.cancel();
    // Three streams were made besides none removed; the count of 1 shows that leaving the scope
    // and calling cancel both took theirs out.
    EXPECT_EQ(f.subscriberCount(), 1);
    f.yield(7);
    EXPECT_TRUE(cancelled.isFinished());
    EXPECT_EQ(readAll(kept), QList<int>{7});
}

TEST(Fanout, FinishAllEndsCurrentStreamsOnly)
{
    Fanout<int> f(true);
    auto a = f.subscribe(10);
    f.yield(1);
    f.finishAll();
    auto b = f.subscribe(10);
    f.yield(2);
    // The value buffered before the end is still delivered, and the stream counts as finished
    // after it.
    EXPECT_EQ(readAll(a), QList<int>{1});
    EXPECT_TRUE(a.isFinished());
    EXPECT_FALSE(b.isFinished());
    EXPECT_EQ(readAll(b), QList<int>{2});
    EXPECT_TRUE(f.isOpen());
}

TEST(Fanout, StreamOutlivingItsFanoutEndsQuietly)
{
    Stream<int> s;
    {
        Fanout<int> f(true);
        s = f.subscribe(10);
        f.yield(1);
    }
    EXPECT_EQ(readAll(s), QList<int>{1});
    s.cancel(); // its handler finds no fan-out
    EXPECT_TRUE(s.isFinished());
}

TEST(Fanout, AwaitingReaderWakesForValuesAndEnd)
{
    Fanout<int> f(true);
    auto s = f.subscribe(10);
    // The coroutine reads its captures through the lambda object, so the lambda needs a name and
    // must outlive the task. The loop ends when next gives an empty value after finishAll.
    auto reader = [&]() -> QCoro::Task<QList<int>> {
        QList<int> got;
        while (auto v = co_await s.next())
            got.append(*v);
        co_return got;
    };
    QTimer::singleShot(10, [&] { f.yield(1); });
    QTimer::singleShot(20, [&] { f.yield(2); });
    QTimer::singleShot(30, [&] { f.finishAll(); });
    EXPECT_EQ(Testing::runTask(reader()), (QList<int>{1, 2}));
}

TEST(Fanout, CancelledReaderStopsWaiting)
{
    Fanout<int> f(true);
    auto s = f.subscribe(10);
    CancelSource source;
    auto reader = [&]() -> QCoro::Task<bool> {
        try {
            // Nothing is ever yielded here, so the token alone can end this wait.
            co_await s.next(source.token());
        } catch (const Cancelled &) {
            co_return true;
        }
        co_return false;
    };
    QTimer::singleShot(10, [&] { source.cancel(); });
    EXPECT_TRUE(Testing::runTask(reader()));
}
