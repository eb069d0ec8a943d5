/*
 * Drives the writer with numbered system samples and constant microphone buffers, then checks what
 * landed in the pieces, ticks and feeds. Because each system sample is its own position, a test
 * can tell exactly which were taken, skipped or replaced by silence. Work is queued on the writer,
 * so results are read after drain or a finish. Time comes from the fake clock, which stands still
 * unless a test advances it, while piece lengths follow the frames pushed.
 */
#include "RecordingTestSupport.h"

#include "Support/RunTask.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {
const std::vector<float> zeros(size_t n)
{
    return std::vector<float>(n, 0.0f);
}
} // namespace

// At 48 kHz: 120 ms of lead is 5760 samples, the skip starts above 8640
// waiting and the jump above 29760.
TEST_F(WriterFixture, PairingPrimesThenTakesInOrder)
{
    auto w = makeWriter();
    // Priming needs 1000 + 5760 = 6760 waiting. With 6759 the first buffer gets silence and uses
    // up nothing, so the next one still starts at sample 1. By the third buffer 5760 are left,
    // which is enough because the threshold applies to priming alone.
    numbered(*w, 1, 6759); // one short of n + 120 ms
    mic(*w, 1000);
    numbered(*w, 6760, 1);
    mic(*w, 1000);
    mic(*w, 1000);
    w->drain();
    const auto ch1 = channel(1, 1);
    ASSERT_EQ(ch1.size(), 3000u);
    EXPECT_EQ(slice(ch1, 0, 1000), zeros(1000)) << "priming";
    EXPECT_EQ(slice(ch1, 1000, 1000), run(1, 1000));
    EXPECT_EQ(slice(ch1, 2000, 1000), run(1001, 1000));
    EXPECT_EQ(channel(1, 0), std::vector<float>(3000, 0.25f));
}

TEST_F(WriterFixture, PairingSkipsOnePercentJumpsAndPrimesAgainWhenDry)
{
    struct Case {
        const char *name;
        int waiting; // system samples queued before the buffer
        int n;       // the buffer's frames
        std::vector<float> expected;
    };
    // Expected runs start just after the dropped samples. With 10000 waiting, 1000 / 100 = 10 go,
    // so the run starts at 11; with 50 frames the share rounds to 0 and is raised to 1. Both
    // limits are exclusive: 8640 drops nothing and 29760 still gets the small skip. At 30000 the
    // oldest 24240 go, leaving 5760 that start at 24241.
    const Case cases[] = {
        {"skip n/100", 10000, 1000, run(11, 1000)},
        {"skip 1 below 100 frames", 8700, 50, run(2, 50)},
        {"no skip at 180 ms", 8640, 1000, run(1, 1000)},
        {"jump to the newest 120 ms", 30000, 1000, run(30000 - 5760 + 1, 1000)},
        {"no jump at 620 ms", 29760, 1000, run(11, 1000)},
    };
    for (const Case &c : cases) {
        // Each case needs its own writer, as priming and the samples left over carry on from
        // buffer to buffer.
        auto w = makeWriter();
        numbered(*w, 1, c.waiting);
        mic(*w, c.n);
        w->drain();
        EXPECT_EQ(channel(1, 1), c.expected) << c.name;
        w->finishBlocking();
    }

    // Running dry mid-buffer: the rest is silence and pairing primes again.
    auto w = makeWriter();
    // The first buffer leaves 5760 of the 6760, so the 6000-frame one takes those and is 240
    // short. The 6000 queued next would fill a 1000-frame buffer, but priming asks for 6760 again.
    numbered(*w, 1, 6760);
    mic(*w, 1000);
    mic(*w, 6000);
    numbered(*w, 6761, 6000); // less than n + 120 ms after the drought
    mic(*w, 1000);
    w->drain();
    const auto ch1 = channel(1, 1);
    ASSERT_EQ(ch1.size(), 8000u);
    EXPECT_EQ(slice(ch1, 1000, 5760), run(1001, 5760));
    EXPECT_EQ(slice(ch1, 6760, 240), zeros(240));
    EXPECT_EQ(slice(ch1, 7000, 1000), zeros(1000)) << "primes again";
}

TEST_F(WriterFixture, PairingStaysInStepAcrossCompactionAndConvertsOtherRates)
{
    auto w = makeWriter();
    // With this lead, 6760 samples wait before each buffer and 5760 after it: just enough to prime
    // at the first one and too few to start a skip. The output must therefore be an unbroken run
    // from 1.
    numbered(*w, 1, 5760);
    int next = 5761;
    for (int i = 0; i < 120; ++i) { // 2.5 s: the ring is compacted twice
        numbered(*w, next, 1000);
        next += 1000;
        mic(*w, 1000);
    }
    w->drain();
    EXPECT_EQ(channel(1, 1), run(1, 120000));

    // 44.1 kHz system audio is converted to the microphone's 48 kHz.
    auto c = makeWriter();
    // Both pushes last 100 ms, 4410 frames at 44.1 kHz and 4800 at 48 kHz. The level is constant,
    // so samples skipped on the way cannot disturb the check, and sample 60000 lies well beyond
    // the silence of priming.
    for (int i = 0; i < 20; ++i) {
        c->pushOthers(std::vector<float>(4410, 0.5f), 44100);
        mic(*c, 4800);
    }
    c->drain();
    const auto ch1 = files.file(piece(1))->planes[1];
    ASSERT_EQ(ch1.size(), 96000u);
    EXPECT_NEAR(ch1[60000], 0.5f, 0.01f);
}

TEST_F(WriterFixture, TicksComeAtMostEveryTenthOfASecond)
{
    auto w = makeWriter();
    // A hundred samples are far too few to prime, yet the first tick must already report the
    // system side as heard.
    numbered(*w, 1, 100);
    for (int i = 0; i < 5; ++i)
        mic(*w, 480);
    w->drain();
    auto t = takeTicks();
    ASSERT_EQ(t.size(), 1u) << "the first buffer ticks at once, the others within 0.1 s do not";
    EXPECT_EQ(t[0].ms, 10);
    EXPECT_FLOAT_EQ(t[0].you, 0.25f);
    EXPECT_TRUE(t[0].othersEverHeard);

    // Each buffer lasts 10 ms, but the clock decides when a tick is due. The sixth buffer at 99 ms
    // gives none; the seventh at 100 ms does, and reports all 70 ms recorded.
    clock.advance(std::chrono::milliseconds(99));
    mic(*w, 480);
    w->drain();
    EXPECT_TRUE(takeTicks().empty());
    clock.advance(std::chrono::milliseconds(1));
    mic(*w, 480);
    w->drain();
    t = takeTicks();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].ms, 70);

    const QStringList pieces = w->finishBlocking();
    t = takeTicks();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (WriterTick{70, 0, 0, 0, true})) << "the last tick has levels 0 and the final length";
    EXPECT_EQ(pieces, QStringList{piece(1)});
}

TEST_F(WriterFixture, LoudSystemAudioCountsAsHeard)
{
    auto w = makeWriter(1000);
    w->pushOthers(std::vector<float>(500, 0.0f), 1000);
    mic(*w, 100);
    w->drain();
    EXPECT_FALSE(takeTicks().at(0).othersEverHeard) << "exact zeros are not heard";
    w->finishBlocking();

    // At 1 kHz: 2 s waiting is cut to the newest 120 ms; two buffers of
    // 100 frames carry it (the second only a fifth full, level 0.0045),
    // then the ring is dry and primes.
    auto h = makeWriter(1000);
    h->pushOthers(std::vector<float>(2000, 0.01f), 1000);
    for (int i = 0; i < 6; ++i)
        mic(*h, 100);
    h->finishBlocking();
    const auto last = takeTicks().back();
    EXPECT_TRUE(last.othersEverHeard);
    // Both buffers last 100 ms at 1 kHz, and the partly filled one counts in full: 200 ms.
    EXPECT_EQ(last.othersHeardMs, 200);
}

TEST_F(WriterFixture, PauseRecordsNothingContinuesThePieceAndPrimesAgain)
{
    auto w = makeWriter();
    numbered(*w, 1, 6760);
    mic(*w, 1000);
    w->setPaused(true);
    numbered(*w, 1, 50000);
    mic(*w, 1000);
    mic(*w, 1000);
    w->setPaused(false);
    // The first buffer left 5760 samples. Had they survived the pause, these 1000 would bring the
    // total to exactly 6760 and pairing would prime, so the silence below also proves that the old
    // samples are gone.
    numbered(*w, 100, 1000); // not enough to prime again
    mic(*w, 1000);
    const QStringList pieces = w->finishBlocking();
    EXPECT_EQ(pieces, QStringList{piece(1)});
    const auto ch1 = channel(1, 1);
    ASSERT_EQ(ch1.size(), 2000u);
    EXPECT_EQ(slice(ch1, 0, 1000), run(1, 1000));
    EXPECT_EQ(slice(ch1, 1000, 1000), zeros(1000));
    // The two paused buffers add no length; integer division makes this 41 ms.
    EXPECT_EQ(takeTicks().back().ms, 2000 * 1000 / 48000);
}

TEST_F(WriterFixture, SilenceHasBoundsAndGoesInWhileHeld)
{
    // At 1 kHz one millisecond is one frame, so lengths and frame counts can be compared directly.
    auto w = makeWriter(1000);
    w->insertSilence(0);
    w->insertSilence(600'001); // over ten minutes: nothing
    w->drain();
    EXPECT_EQ(files.created(), 0);
    EXPECT_TRUE(takeTicks().empty());

    w->insertSilence(600'000);
    w->drain();
    EXPECT_EQ(files.file(piece(1))->frames(), 600'000) << "all of it in one piece, without the 30 s check";
    EXPECT_EQ(takeTicks(), (std::vector<WriterTick>{{600'000, 0, 0, 0, false}}));

    mic(*w, 100);
    w->drain();
    EXPECT_EQ(files.file(piece(2))->frames(), 100) << "a full piece turns over at the next buffer";

    // Held: the silence goes in a new piece, and the writer is still paused.
    w->setPaused(true);
    w->closeSegment();
    w->insertSilence(2000);
    // This buffer arrives while paused and is dropped, so the piece stays at 2000 frames until the
    // resumed one makes it 2100.
    mic(*w, 100);
    w->drain();
    EXPECT_EQ(files.file(piece(3))->frames(), 2000);
    w->setPaused(false);
    mic(*w, 100);
    w->drain();
    EXPECT_EQ(files.file(piece(3))->frames(), 2100);
}

TEST_F(WriterFixture, PiecesTurnOverEveryThirtySecondsAndAfterCloseOrFailure)
{
    auto w = makeWriter();
    for (int i = 0; i < 750; ++i) // 75 s in 4800-frame buffers
        mic(*w, 4800);
    w->drain();
    // 30 s at 48 kHz is 1,440,000 frames, or 300 of these buffers. The clock has not moved, so
    // turning over depends on frames alone.
    EXPECT_EQ(files.file(piece(1))->frames(), 1'440'000);
    EXPECT_EQ(files.file(piece(2))->frames(), 1'440'000);
    EXPECT_EQ(files.file(piece(3))->frames(), 720'000);
    EXPECT_TRUE(files.file(piece(2))->closed);
    EXPECT_FALSE(files.file(piece(3))->closed);

    w->closeSegment();
    files.failCreateOnce(piece(4));
    mic(*w, 100); // lost: seg-0004 cannot be made
    mic(*w, 100); // seg-0004, the same number
    // The queue must be empty before the write failure is armed, or it could hit the buffer meant
    // for seg-0004.
    w->drain();
    files.failNextWrite();
    mic(*w, 100); // lost, and the piece is dropped
    mic(*w, 100); // seg-0005
    const QStringList pieces = w->finishBlocking();
    EXPECT_EQ(pieces, (QStringList{piece(1), piece(2), piece(3), piece(4), piece(5)}));
    EXPECT_EQ(files.file(piece(4))->frames(), 100);
    EXPECT_EQ(files.file(piece(5))->frames(), 100);
    EXPECT_TRUE(files.file(piece(5))->closed);
    // The two lost buffers do not count, so 200 frames are added to the 75 s. The product exceeds
    // 32 bits, hence the qint64.
    EXPECT_EQ(takeTicks().back().ms, (qint64(3'600'000) + 200) * 1000 / 48000);
}

TEST_F(WriterFixture, ThePieceAfterTheNineThousandNineHundredNinetyNinthHasFiveDigits)
{
    auto w = makeWriter(1000);
    for (int i = 0; i < 10'000; ++i) {
        mic(*w, 1);
        w->closeSegment();
    }
    const QStringList pieces = w->finishBlocking();
    // Each piece was closed before the finish, which must not add an empty one.
    ASSERT_EQ(pieces.size(), 10'000);
    EXPECT_TRUE(pieces.last().endsWith(QStringLiteral("/seg-10000.m4a")));
    EXPECT_TRUE(pieces[9998].endsWith(QStringLiteral("/seg-9999.m4a")));
}

TEST_F(WriterFixture, FinishingRunsAfterEverythingQueuedAndEndsBothStreams)
{
    auto w = makeWriter();
    for (int i = 0; i < 200; ++i)
        mic(*w, 2048);
    // Blocking: returns only after all 200 buffers, with the open piece.
    const QStringList pieces = w->finishBlocking();
    EXPECT_EQ(pieces, QStringList{piece(1)});
    // 409,600 frames are about 8.5 s, too short to turn over, so they all belong in one piece.
    EXPECT_EQ(files.file(piece(1))->frames(), 200 * 2048);
    EXPECT_TRUE(files.file(piece(1))->closed);
    mic(*w, 2048);
    w->drain();
    EXPECT_EQ(files.file(piece(1))->frames(), 200 * 2048) << "nothing after the finish";

    // The awaited finish gives the same.
    auto v = makeWriter();
    mic(*v, 480);
    EXPECT_EQ(runTask(v->finish()), QStringList{piece(1)});
}

TEST_F(WriterFixture, FeedsCarryTenChunksASecondAndDropALastPartChunk)
{
    auto w = makeWriter();
    Stream<QByteArray> youStream(you), othersStream(others);
    for (int i = 0; i < 10; ++i)
        mic(*w, 4800); // 1 s
    mic(*w, 1000);     // a part-chunk, dropped at the finish
    w->finishBlocking();
    int chunks = 0;
    while (auto c = youStream.tryNext()) {
        // A chunk is 100 ms at 16 kHz: 1600 samples of two bytes.
        EXPECT_EQ(c->size(), 3200);
        const auto *s = reinterpret_cast<const qint16 *>(c->constData());
        if (chunks == 5) {
            EXPECT_NEAR(s[800], 8192, 40) << "0.25 in 16 bits";
        }
        ++chunks;
    }
    // One second should give ten chunks; the margin of one leaves room for what the rate
    // conversion holds back.
    EXPECT_GE(chunks, 9);
    EXPECT_LE(chunks, 11);
    EXPECT_TRUE(youStream.isFinished());
    int otherChunks = 0;
    while (othersStream.tryNext())
        ++otherChunks;
    EXPECT_EQ(otherChunks, chunks) << "the system side is fed the paired silence";
    EXPECT_TRUE(othersStream.isFinished());
}

TEST(Feed16k, KeepsOnlyTheNewestChunksForASlowReader)
{
    auto state = std::make_shared<StreamState<QByteArray>>(64);
    Feed16k feed(16000, state);
    std::vector<float> s(16000 * 10, 0.1f);
    feed.push(s.data(), int(s.size()));
    // Ten seconds make 100 chunks for a queue of 64, and push has to return although nobody reads.
    EXPECT_EQ(state->pending(), 64);
    feed.finish();
    EXPECT_FALSE(state->isFinished()) << "what is queued can still be read";
}
