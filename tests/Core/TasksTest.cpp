/*
 * Checks how coroutine tasks start, sleep, fail and stop. A task from start belongs to its handle,
 * which cancels it through the token when asked to or when dropped, while a spawned task has no
 * owner and runs on. The tests wait by turning the event loop, since timers and resumed coroutines
 * need it.
 */
#include "Core/Async/Tasks.h"

#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

using namespace std::chrono_literals;
using namespace Velto;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

TEST(Tasks, CancellingAHandleEndsASleepAsCancelled)
{
    bool reachedEnd = false;
    bool sawCancel = false;
    TaskHandle handle = start([&](CancelToken token) -> QCoro::Task<> {
        try {
            co_await sleepFor(10s, token);
            reachedEnd = true;
        } catch (const Cancelled &) {
            sawCancel = true;
            // Passed on after being noted, so the task itself ends as cancelled instead of
            // completing normally.
            throw;
        }
    });
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(20, [&] { handle.cancel(); });
    ASSERT_TRUE(waitUntil([&] { return sawCancel; }));
    EXPECT_FALSE(reachedEnd);
    // Far below the 10 s sleep, so the wait was cut short and did not run out.
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST(Tasks, DroppingTheHandleCancelsAndASpawnedTaskRunsToItsEnd)
{
    bool cancelled = false;
    {
        TaskHandle handle = start([&](CancelToken token) -> QCoro::Task<> {
            try {
                co_await sleepFor(10s, token);
            } catch (const Cancelled &) {
                cancelled = true;
            }
        });
    }
    EXPECT_TRUE(waitUntil([&] { return cancelled; }));

    // Captured state lives as long as the task, not as long as the caller's scope.
    int finished = 0;
    {
        auto counter = std::make_shared<int>(41);
        // The lambda captures nothing; its arguments are copied into the coroutine frame, so the
        // counter outlives the block although the local pointer is gone. The sleep puts the
        // increment from 41 to 42 after the block's end.
        spawn([](std::shared_ptr<int> c, int *out) -> QCoro::Task<> {
            co_await sleepFor(10ms);
            *out = ++*c;
        }(counter, &finished));
    }
    EXPECT_TRUE(waitUntil([&] { return finished == 42; }));
}

TEST(Tasks, AFailingSpawnedTaskIsLoggedNotFatal)
{
    bool ran = false;
    spawn([](bool *r) -> QCoro::Task<> {
        *r = true;
        // Suspending first makes the throw happen in a later turn of the event loop, where no
        // caller is left on the stack to catch it.
        co_await sleepFor(1ms);
        throw std::runtime_error("boom");
    }(&ran));
    EXPECT_TRUE(waitUntil([&] { return ran; }));
    QCoreApplication::processEvents();
}

TEST(Tasks, RunTaskReturnsValuesRethrowsErrorsAndTimesOut)
{
    auto value = []() -> QCoro::Task<int> {
        co_await sleepFor(5ms);
        co_return 7;
    };
    EXPECT_EQ(runTask(value()), 7);
    auto failing = []() -> QCoro::Task<int> {
        co_await sleepFor(1ms);
        throw std::logic_error("nope");
    };
    // The exception keeps its own type on the way out of runTask.
    EXPECT_THROW(runTask(failing()), std::logic_error);
    // The 30 ms limit passes long before the 5 s sleep ends.
    EXPECT_THROW(runTask(sleepFor(5s), 30ms), Velto::Testing::TaskTimedOut);
}
