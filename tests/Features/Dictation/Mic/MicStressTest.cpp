// The capture thread, the listeners and replays share the ring and the
// fan-outs. Run under ThreadSanitizer to check for races; the checks below
// hold in any build: every listener sees one unbroken run of audio.

#include "MicTestSupport.h"

#include "Support/RunTask.h"

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using namespace Velto;
using namespace Velto::Testing;

namespace {
struct Listener {
    Stream<QByteArray> stream;
    QByteArray bytes;
    void read()
    {
        while (auto c = stream.tryNext())
            bytes += *c;
    }
    int firstSample() const { return bytes.size() < 2 ? -1 : *reinterpret_cast<const qint16 *>(bytes.constData()); }
};

// One unbroken run of counting samples, in whole chunks.
::testing::AssertionResult unbroken(const QByteArray &bytes)
{
    if (bytes.size() % 3200)
        return ::testing::AssertionFailure() << "size " << bytes.size() << " is not whole chunks";
    const auto *s = reinterpret_cast<const qint16 *>(bytes.constData());
    for (qsizetype i = 1; i < bytes.size() / 2; ++i)
        if (s[i] != qint16((s[i - 1] + 1) & 0x7fff))
            return ::testing::AssertionFailure() << "break at sample " << i << ": " << s[i - 1] << " then " << s[i];
    return ::testing::AssertionSuccess();
}
} // namespace

using MicStress = MicFixture;

TEST_F(MicStress, CaptureListenersAndReplaysNeverLoseOrRepeatAFrame)
{
    runTask(mic->warm(0));
    auto *eng = engine();
    std::atomic<bool> stop{false};
    std::atomic<int> produced{0};
    // A listener keeps the newest 100 chunks (10 s of speech, 150 ms at this
    // pace): a reader that falls further behind loses the oldest by design.
    // So the producer keeps at most 20 chunks ahead of what the main thread
    // has read, however long a loaded machine leaves that thread waiting.
    constexpr int lead = 20 * 1600;
    std::atomic<int> allowed{lead};
    std::thread producer([&] {
        // 1,024-sample buffers, fed about sixty times faster than real time
        // (slow enough for the listeners to keep up under a sanitizer), while
        // the session comes and goes on the main thread.
        for (int n = 0; !stop.load();) {
            if (n + 1024 <= allowed.load()) {
                eng->pushSamples(counting(n, 1024));
                n += 1024;
                produced.store(n);
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_TRUE(waitUntil([&] { return produced.load() > 6000; }));

    std::vector<std::unique_ptr<Listener>> listeners;
    listeners.push_back(std::make_unique<Listener>(Listener{runTask(mic->open()), {}}));
    auto level = mic->levelStream();
    std::vector<std::unique_ptr<Listener>> cancelled;
    for (int round = 0; round < 80; ++round) {
        QCoreApplication::processEvents();
        // What was pushed before the reads is in every listener's stream.
        const int pushed = produced.load();
        for (auto &l : listeners)
            l->read();
        allowed.store(pushed + lead);
        if (round % 4 == 1)
            listeners.push_back(std::make_unique<Listener>(Listener{mic->subscribe(), {}}));
        if (round % 9 == 8 && listeners.size() > 2) {
            listeners[1]->stream.cancel();
            cancelled.push_back(std::move(listeners[1]));
            listeners.erase(listeners.begin() + 1);
        }
        takeAll(level);
        std::this_thread::sleep_for(3ms);
    }
    stop.store(true);
    producer.join();
    runTask(mic->closeTail(0));
    for (auto &l : listeners)
        l->read();

    const QByteArray &all = listeners.front()->bytes;
    ASSERT_GT(all.size(), 3200 * 20);
    // The tail's last chunk may be padded; everything before it is audio.
    EXPECT_TRUE(unbroken(all.left(all.size() - 3200)));
    for (const auto *set : {&listeners, &cancelled})
        for (const auto &l : *set) {
            if (l->bytes.isEmpty())
                continue;
            const QByteArray &mine = l->bytes;
            // A later listener's run is a piece of the first's, on its grid
            // (the counting samples repeat every 65,536 bytes, so look on).
            bool found = false;
            for (qsizetype at = all.indexOf(mine.left(3200)); at >= 0 && !found;
                 at = all.indexOf(mine.left(3200), at + 1))
                found = at % 3200 == 0 && all.mid(at, mine.size()) == mine;
            EXPECT_TRUE(found) << "a listener's " << mine.size() << " bytes are not a piece of the first's";
        }
    for (const auto &l : listeners)
        EXPECT_TRUE(l->stream.isFinished());
}

TEST(FanoutStress, YieldsSubscribesCancelsAndFinishesFromManyThreads)
{
    Fanout<int> fanout(true);
    std::atomic<bool> stop{false};
    auto produce = [&](int base) {
        for (int i = 0; !stop.load(); ++i)
            fanout.yield(base + i);
    };
    std::thread a(produce, 0);
    std::thread b(produce, 1 << 30);
    std::thread churn([&] {
        for (int i = 0; !stop.load(); ++i) {
            auto s = fanout.subscribe(8);
            if (i % 5 == 0)
                fanout.finishAll();
        }
    });
    for (int round = 0; round < 50; ++round) {
        auto s = fanout.subscribe(64);
        std::this_thread::sleep_for(1ms);
        // Values of each producer arrive in order.
        int lastA = -1, lastB = -1;
        while (auto v = s.tryNext()) {
            int &last = *v >= (1 << 30) ? lastB : lastA;
            EXPECT_GT(*v, last);
            last = *v;
        }
    }
    stop.store(true);
    a.join();
    b.join();
    churn.join();
}
