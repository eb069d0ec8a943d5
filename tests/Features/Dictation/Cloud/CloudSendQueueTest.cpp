/*
 * Drives the send queue through a sink that records what it is handed. The queue calls the sink
 * once for an item and awaits its Boolean answer; that coroutine can be parked halfway, which lets
 * a test look at the queue with a delivery open. The main thread's event loop has to turn for
 * deliveries to happen, so the tests wait through Testing::waitUntil or runTask before they read
 * the recorder. Between them they cover batch order under two producer threads, stopping after a
 * false answer, and the time limit of drained().
 */
#include "Features/Dictation/Cloud/CloudSendQueue.h"
#include "Platform/Clock.h"
#include "Core/Async/Tasks.h"
#include "Support/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <coroutine>
#include <thread>

using namespace Velto;
using namespace Velto::Cloud;
using Item = CloudSendQueue::Item;

namespace {

Item audio(const QByteArray &b)
{
    return CloudSendQueue::Audio{b};
}

// A sink on the main thread that records what it was given and can hold a
// delivery open until the test lets it go.
struct Recorder {
    QList<Item> delivered;
    int inFlight = 0;
    int maxInFlight = 0;
    bool answer = true;
    bool hold = false;
    std::coroutine_handle<> held;

    // Awaiter that lets deliver() run straight on while hold is false and otherwise parks its
    // handle in the recorder. There is room for one handle, so a second parked delivery would
    // overwrite the first.
    struct Hold {
        Recorder *r;
        bool await_ready() const noexcept { return !r->hold; }
        void await_suspend(std::coroutine_handle<> h) { r->held = h; }
        void await_resume() const noexcept {}
    };

    // The item counts as in flight before the possible suspension and is appended after it, so a
    // held delivery shows in inFlight but not yet in delivered.
    QCoro::Task<bool> deliver(Item item)
    {
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        co_await Hold{this};
        delivered.append(std::move(item));
        --inFlight;
        co_return answer;
    }
    // The lambda keeps a pointer to this recorder, so the tests declare the recorder ahead of the
    // queue and it is destroyed later.
    CloudSendQueue::Sink sink()
    {
        return [this](Item item) { return deliver(std::move(item)); };
    }
    void release()
    {
        // Cleared first so that later deliveries do not park. The exchange empties held before
        // resuming, because resume() runs the rest of deliver() inside this call.
        hold = false;
        if (auto h = std::exchange(held, nullptr))
            h.resume();
    }
};

TEST(CloudSendQueueTest, TwoProducersKeepTheirBatchesWholeAndInOrder)
{
    Recorder sink;
    QObject home;
    auto queue = CloudSendQueue::create(sink.sink(), &home);
    constexpr int batches = 300;
    auto produce = [&](char who) {
        for (int i = 0; i < batches; ++i) {
            const QByteArray tag = QByteArray(1, who) + QByteArray::number(i);
            queue->send({audio(tag + "-a"), audio(tag + "-b"), audio(tag + "-c")});
        }
    };
    // The pump delivers on this thread while both producers are still sending.
    std::thread a(produce, 'a'), b(produce, 'b');
    const bool all = Testing::waitUntil([&] { return sink.delivered.size() == 2 * batches * 3; });
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a
    // joinable std::thread terminates the program.
    a.join();
    b.join();
    ASSERT_TRUE(all);
    // An empty batch must add nothing: sent() stays at 2 × 300 × 3 = 1800.
    queue->send({});
    EXPECT_EQ(sink.maxInFlight, 1);
    EXPECT_EQ(queue->sent(), 2 * batches * 3);
    // Each batch in one piece; each producer's batches in the order sent.
    int next[2] = {0, 0};
    for (int i = 0; i < sink.delivered.size(); i += 3) {
        const QByteArray first = std::get<CloudSendQueue::Audio>(sink.delivered[i]).bytes;
        const QByteArray tag = first.left(first.indexOf('-'));
        const int who = tag[0] == 'a' ? 0 : 1;
        // For "a12-a" the tag is "a12", so 12 must equal next[0], which then moves to 13. A batch
        // split by the other producer would fail the two checks below.
        EXPECT_EQ(tag.mid(1).toInt(), next[who]++);
        EXPECT_EQ(std::get<CloudSendQueue::Audio>(sink.delivered[i + 1]).bytes, tag + "-b");
        EXPECT_EQ(std::get<CloudSendQueue::Audio>(sink.delivered[i + 2]).bytes, tag + "-c");
    }
    Platform::SystemClock clock;
    EXPECT_TRUE(Testing::runTask(queue->drained(std::chrono::milliseconds(0), std::chrono::milliseconds(5), clock)));
}

TEST(CloudSendQueueTest, AFailedSendStopsEverything)
{
    Recorder sink;
    sink.answer = false;
    QObject home;
    auto queue = CloudSendQueue::create(sink.sink(), &home);
    queue->send({audio("1"), audio("2"), CloudSendQueue::Control{"x"}});
    ASSERT_TRUE(Testing::waitUntil([&] { return queue->isStopped(); }));
    // The recorder appends before it answers false, so the failed item is listed while "2" and the
    // control message never reach the sink.
    EXPECT_EQ(sink.delivered, QList<Item>{audio("1")});
    EXPECT_EQ(queue->sent(), 1); // the failed delivery counts
    queue->send({audio("3")});
    queue->send({});
    // Turns the event loop so that a delivery wrongly started after the stop would show up in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.delivered.size(), 1);
    Platform::SystemClock clock;
    EXPECT_TRUE(Testing::runTask(queue->drained(std::chrono::milliseconds(200), std::chrono::milliseconds(5), clock)));
}

TEST(CloudSendQueueTest, DrainedIsBoundedAndSeesTheDeliveryInFlight)
{
    Platform::SystemClock clock;
    Recorder sink;
    sink.hold = true;
    QObject home;
    auto queue = CloudSendQueue::create(sink.sink(), &home);
    queue->send({audio("1"), audio("2")});
    ASSERT_TRUE(Testing::waitUntil([&] { return sink.inFlight == 1; }));

    EXPECT_FALSE(Testing::runTask(queue->drained(std::chrono::milliseconds(0), std::chrono::milliseconds(5), clock)));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(Testing::runTask(queue->drained(std::chrono::milliseconds(200), std::chrono::milliseconds(5), clock)));
    EXPECT_GE(timer.elapsed(), 195);
    EXPECT_LT(timer.elapsed(), 2000);

    // Stopping by the owner drops the queued item; drained waits only for
    // the delivery in flight, and answers as soon as it returns.
    queue->stop();
    // Fires from the event loop while drained() is waiting. Answering well under the 5 s limit
    // shows that it noticed the delivery's return and did not sit out its time.
    QTimer::singleShot(50, [&] { sink.release(); });
    timer.start();
    EXPECT_TRUE(Testing::runTask(queue->drained(std::chrono::milliseconds(5000), std::chrono::milliseconds(5), clock)));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(sink.delivered, QList<Item>{audio("1")});
    EXPECT_EQ(queue->sent(), 1);
}

} // namespace
