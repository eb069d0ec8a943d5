// The deadline race on a fake clock: whichever ends first decides, and the
// loser is cancelled and awaited before the caller goes on.

#include "Core/Async/Deadline.h"
#include "Core/Async/Tasks.h"
#include "Features/Spotter/ProactiveLoop.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>

using namespace std::chrono_literals;
using namespace Velto;
using Velto::Testing::waitUntil;

namespace {

// Holds one race and what came of it. The lambdas below capture this object by pointer, so it has
// to outlive the tasks started from it. The deadline runs on the fake clock while the operation
// waits in real time, which lets a test choose the winner.
struct Race {
    Platform::Sim::FakeClock clock;
    bool operationEnded = false;
    bool operationSawCancel = false;
    std::optional<int> value;
    std::exception_ptr error;
    bool returned = false;

    DeadlineSleep sleep()
    {
        return [this](std::chrono::milliseconds d, CancelToken t) { return clock.sleep(d, t); };
    }

    // An operation that answers `answer` after `ms` of real time, or fails
    // with `failure` then, unless it is cancelled first.
    auto operation(int ms, int answer, bool failure = false)
    {
        // The coroutine reads ms, answer and failure from the lambda object itself, so the caller
        // must keep that object alive until the task has ended.
        return [this, ms, answer, failure](CancelToken token) -> QCoro::Task<int> {
            // Its destructor sets the flag on a return as well as on a throw, so the flag shows
            // that the coroutine body was really left.
            struct Ended {
                bool *flag;
                ~Ended() { *flag = true; }
            } ended{&operationEnded};
            try {
                QCoro::Task<> waiting = sleepFor(std::chrono::milliseconds(ms), token);
                co_await std::move(waiting);
            } catch (const Cancelled &) {
                operationSawCancel = true;
                // Passed on after being noted, so the race still sees a cancelled operation.
                throw;
            }
            if (failure)
                throw std::runtime_error("refused");
            co_return answer;
        };
    }

    void run(TaskHandle &handle, int ms, int answer, bool failure = false)
    {
        handle = start([this, ms, answer, failure](CancelToken caller) -> QCoro::Task<> {
            try {
                QCoro::Task<int> racing =
                    withDeadline<ProactiveTimeout, int>(sleep(), 4.0, operation(ms, answer, failure), caller);
                value = co_await std::move(racing);
            } catch (...) {
                // Kept as a pointer so that a test can ask for the type after the task has
                // finished.
                error = std::current_exception();
            }
            returned = true;
        });
    }
};

// Tells whether the stored exception is an E or derived from it. A null pointer gives false.
template <typename E>
bool holds(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

TEST(Deadline, AValueFirstCancelsAndAwaitsTheTimer)
{
    Race race;
    TaskHandle handle;
    race.run(handle, 10, 42);
    // The timer is already on the clock when run() returns, before the event loop has turned.
    EXPECT_EQ(race.clock.pendingSleeps(), 1);
    ASSERT_TRUE(waitUntil([&] { return race.returned; }));
    EXPECT_EQ(race.value, 42);
    EXPECT_FALSE(race.error);
    // The timer was taken off the clock before the caller went on.
    EXPECT_EQ(race.clock.pendingSleeps(), 0);
}

TEST(Deadline, AFailureFirstIsThrownAsItIs)
{
    Race race;
    TaskHandle handle;
    race.run(handle, 10, 0, true);
    ASSERT_TRUE(waitUntil([&] { return race.returned; }));
    EXPECT_TRUE(holds<std::runtime_error>(race.error));
    EXPECT_EQ(race.clock.pendingSleeps(), 0);
}

TEST(Deadline, TheTimerFirstThrowsTheTimeoutAfterTheOperationEnded)
{
    Race race;
    TaskHandle handle;
    // A minute of real time can't pass within the test, so the fake timer has to win.
    race.run(handle, 60'000, 42);
    // The limit is 4.0 seconds: at 3999 ms nothing may happen, and one more millisecond ends the
    // race.
    race.clock.advance(3999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(race.returned);
    race.clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return race.returned; }));
    EXPECT_TRUE(holds<ProactiveTimeout>(race.error));
    EXPECT_FALSE(race.value);
    // The loser heard its cancellation and had ended by then.
    EXPECT_TRUE(race.operationSawCancel);
    EXPECT_TRUE(race.operationEnded);
}

TEST(Deadline, CancellingTheCallerCancelsBoth)
{
    Race race;
    TaskHandle handle;
    race.run(handle, 60'000, 42);
    // Cancels from the event loop, when both sides of the race are already waiting.
    QTimer::singleShot(5, [&] { handle.cancel(); });
    ASSERT_TRUE(waitUntil([&] { return race.returned; }));
    EXPECT_TRUE(holds<Cancelled>(race.error));
    EXPECT_TRUE(race.operationSawCancel);
    EXPECT_TRUE(race.operationEnded);
    EXPECT_EQ(race.clock.pendingSleeps(), 0);
}
