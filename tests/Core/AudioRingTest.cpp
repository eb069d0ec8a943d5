/*
 * Checks a byte ring that keeps the newest captured audio and hands it out in fixed chunks. A
 * press runs through mark, openGate, drain and seal: mark starts the keeping and sets how far back
 * the audio may reach, openGate hands out what is already stored, drain follows with chunks as
 * they fill, and seal sends the padded rest and ends the capture. Positions count bytes written
 * since the ring was made, so they run on past its size and across presses. The tests compare
 * bytes with a pattern that encodes those positions.
 */
#include "Core/Async/AudioRing.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velto;

namespace {
constexpr int chunk = 3200;

// Bytes whose value is their absolute position (mod 251), so any chunk shows
// where it came from.
QByteArray bytesFrom(qint64 start, int count)
{
    // Uninitialized is fine here because the loop writes every byte. 251 is prime and divides
    // neither the chunk nor the ring size: one chunk on, the pattern has shifted by 3200 % 251 =
    // 188, and one full ring on by 19200 % 251 = 124, so a chunk from the wrong place does not
    // compare equal.
    QByteArray b(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        b[i] = char((start + i) % 251);
    return b;
}

// Pairs a 600 ms ring with the count of bytes offered to it. The count also grows for bytes the
// ring drops before its first mark, so tests that compare content mark first, which keeps it equal
// to the ring's own position.
struct Fed {
    AudioRing ring{600};
    qint64 fed = 0;
    void feed(int count)
    {
        ring.write(bytesFrom(fed, count));
        fed += count;
    }
    std::vector<QByteArray> drain()
    {
        std::vector<QByteArray> out;
        ring.drain(chunk, [&](const QByteArray &c) { out.push_back(c); });
        return out;
    }
    QList<QByteArray> openGate()
    {
        // 16,000 bytes are 500 ms at 32 bytes a millisecond, the most the gate may reach back in
        // these tests.
        return ring.openGate(16000, chunk, [](const QList<QByteArray> &c) { return c; });
    }
    QList<QByteArray> replay()
    {
        return ring.replay(chunk, [](const QList<QByteArray> &c) { return c; });
    }
};
} // namespace

TEST(AudioRing, CapacityIsThirtyTwoBytesAMillisecondAndAtLeastOne)
{
    EXPECT_EQ(AudioRing(600).capacityBytes(), 19200);
    EXPECT_EQ(AudioRing(0).capacityBytes(), 32);
    EXPECT_EQ(AudioRing(-5).capacityBytes(), 32);
}

TEST(AudioRing, KeepsNothingUntilMarked)
{
    Fed f;
    f.feed(6400);
    EXPECT_EQ(f.ring.positions().written, 0);
    f.ring.mark(0);
    f.feed(6400);
    EXPECT_EQ(f.ring.positions().written, 6400);
}

TEST(AudioRing, OverLongWriteKeepsTheNewestBytes)
{
    Fed f;
    f.ring.mark(0);
    f.feed(20000);
    EXPECT_EQ(f.ring.positions().written, 20000);
    // Opening reaches back at most the ring; what is stored is the tail.
    const auto chunks = f.ring.openGate(19200, chunk, [](const QList<QByteArray> &c) { return c; });
    ASSERT_EQ(chunks.size(), 6);
    EXPECT_EQ(chunks.front(), bytesFrom(800, chunk));
    EXPECT_EQ(chunks.back(), bytesFrom(800 + 5 * chunk, chunk));
}

TEST(AudioRing, ChunkCopiedAcrossTheEndOfStorageKeepsItsOrder)
{
    Fed f;
    f.ring.mark(0);
    f.feed(1000);
    f.ring.mark(0); // the gate's grid now starts at 1,000
    f.openGate();
    f.feed(16000);
    EXPECT_EQ(f.drain().size(), 5u);
    // With 19,200 bytes of storage, 2,200 bytes of this chunk fit before the end and the other
    // 1,000 go to the front.
    f.feed(chunk); // the sixth chunk, 17,000 to 20,200, straddles the end
    const auto out = f.drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], bytesFrom(17000, chunk));
}

TEST(AudioRing, MarkReachesBackOnlyIntoTheCurrentPress)
{
    struct Row {
        int pressAgoMs;
        qint64 floor;
    };
    // 1,000 ms captured without a break, then marked again.
    for (const Row &row : {Row{300, 32000 - 9600}, Row{5000, 0}, Row{-40, 32000}, Row{0, 32000}}) {
        Fed f;
        f.ring.mark(0);
        f.feed(32000);
        f.ring.mark(row.pressAgoMs);
        EXPECT_EQ(f.ring.positions().floor, row.floor) << row.pressAgoMs;
    }
}

TEST(AudioRing, AudioOfAnAbandonedPressNeverOpensTheNextOne)
{
    Fed f;
    f.ring.mark(0);
    f.feed(9600); // a short tap: marked, never opened
    f.ring.stopCapturing();
    // 2,000 ms would cover the 9,600 bytes of the tap, but stopCapturing ended that press, so the
    // new floor stays at 9,600.
    f.ring.mark(2000);
    EXPECT_TRUE(f.openGate().isEmpty());
    f.feed(chunk);
    const auto out = f.drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], bytesFrom(9600, chunk));
}

TEST(AudioRing, SealedAudioIsNeverHandedOutAgain)
{
    Fed f;
    f.ring.mark(0);
    f.openGate();
    f.feed(5000);
    EXPECT_EQ(f.drain().size(), 1u);
    // One chunk went out by drain, so 5,000 - 3,200 = 1,800 bytes are left for seal to pad and
    // send.
    EXPECT_EQ(f.ring.seal(chunk, [](const QByteArray &) {}), 1);
    EXPECT_TRUE(f.drain().empty());
    f.ring.mark(10000);
    EXPECT_TRUE(f.openGate().isEmpty());
    EXPECT_TRUE(f.drain().empty());
}

TEST(AudioRing, OpenGateHandsOutAtMostFiveHundredMilliseconds)
{
    {
        Fed f;
        f.ring.mark(0);
        f.feed(32000); // 1,000 ms
        const auto chunks = f.openGate();
        ASSERT_EQ(chunks.size(), 5);
        EXPECT_EQ(chunks[0], bytesFrom(16000, chunk));
        EXPECT_EQ(chunks[4], bytesFrom(16000 + 4 * chunk, chunk));
        EXPECT_TRUE(f.drain().empty());
    }
    {
        Fed f;
        f.ring.mark(0);
        f.feed(8000); // 250 ms: two chunks, 1,600 bytes wait for the next drain
        const auto chunks = f.openGate();
        ASSERT_EQ(chunks.size(), 2);
        EXPECT_EQ(chunks[0], bytesFrom(0, chunk));
        f.feed(1600);
        const auto live = f.drain();
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0], bytesFrom(6400, chunk));
    }
}

TEST(AudioRing, ReplayGivesTheGatesChunksStillStoredOnItsGrid)
{
    Fed f;
    f.ring.mark(0);
    f.feed(8000);
    const auto first = f.openGate();
    EXPECT_EQ(f.replay(), first);

    // Two seconds later only the newest, fully stored chunks remain, still
    // on the grid that started at the gate.
    for (int i = 0; i < 20; ++i) {
        f.feed(chunk);
        f.drain();
    }
    const auto replayed = f.replay();
    // 8,000 + 20 * 3,200 gives 72,000 written and 70,400 sent. Storage begins at 52,800, so the
    // first whole chunk on the grid starts at 54,400 and five are replayed. The two bounds below
    // check that no older whole chunk was left out.
    const qint64 written = f.ring.positions().written;
    const qint64 emitted = f.ring.positions().emitted;
    ASSERT_FALSE(replayed.isEmpty());
    const qint64 start = emitted - qint64(replayed.size()) * chunk;
    EXPECT_EQ(start % chunk, 0);
    EXPECT_GE(start, written - 19200);
    EXPECT_LT(start - chunk, written - 19200);
    for (int i = 0; i < replayed.size(); ++i)
        EXPECT_EQ(replayed[i], bytesFrom(start + i * chunk, chunk));
}

TEST(AudioRing, SealPadsTheLastChunkAndCountsOnce)
{
    Fed f;
    f.ring.mark(0);
    f.openGate();
    f.feed(800);
    std::vector<QByteArray> out;
    EXPECT_EQ(f.ring.seal(chunk, [&](const QByteArray &c) { out.push_back(c); }), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], bytesFrom(0, 800) + QByteArray(2400, '\0'));
    EXPECT_EQ(f.ring.seal(chunk, [&](const QByteArray &c) { out.push_back(c); }), 0);
    EXPECT_FALSE(f.ring.capturing());

    Fed empty;
    empty.ring.mark(0);
    empty.openGate();
    EXPECT_EQ(empty.ring.seal(chunk, [](const QByteArray &) {}), 0);
}

TEST(AudioRing, DrainSkipsAudioOverwrittenBeforeItWentOut)
{
    Fed f;
    f.ring.mark(0);
    f.openGate();
    f.feed(40000); // more than the ring holds, without a drain
    // The oldest stored byte is 20,800, which is no multiple of 3,200, so drain resumes there and
    // not on the gate's grid.
    const auto out = f.drain();
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], bytesFrom(40000 - 19200, chunk));
}
