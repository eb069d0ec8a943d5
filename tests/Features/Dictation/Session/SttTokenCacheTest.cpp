/*
 * Pins down the two time rules of a one-slot token cache. An answer is stored only if it can live
 * at least five seconds, and a held token is used only while at least 5000 ms remain. Lifetimes
 * come in seconds, while the clock and the stored expiry are in milliseconds; each time is passed
 * in as a number, so no real clock takes part.
 */
#include "Features/Dictation/Session/SttTokenCache.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {

SttToken answer(QString token, qint64 expiresIn, bool onDeviceOnly = false)
{
    SttToken t;
    t.token = std::move(token);
    t.expiresIn = expiresIn;
    t.onDeviceOnly = onDeviceOnly;
    return t;
}

} // namespace

TEST(SttTokenCache, StoresOnlyNonEmptyCloudTokensGoodForFiveSeconds)
{
    struct Case {
        const char *name;
        SttToken answer;
        bool stored;
    };
    const Case cases[] = {
        {"5 s is enough", answer("t", 5), true},          {"4 s is too short", answer("t", 4), false},
        {"negative is none", answer("t", -3), false},     {"empty token", answer("", 60), false},
        {"on-device only", answer("t", 60, true), false},
    };
    for (const auto &c : cases) {
        SttTokenCache cache;
        // The slot starts filled, so that a refusal shows as "old" surviving.
        cache.held = SttTokenCache::Held{"old", false, 1, 100'000};
        const bool stored = cache.store(c.answer, 10'000);
        EXPECT_EQ(stored, c.stored) << c.name;
        // The 5 s answer stored at 10000 expires at 10000 + 5 * 1000 = 15000.
        if (c.stored)
            EXPECT_EQ(cache.held, (SttTokenCache::Held{"t", false, 10'000, 10'000 + c.answer.expiresIn * 1000}))
                << c.name;
        else
            EXPECT_EQ(cache.held->token, "old") << c.name << ": a refused answer leaves the held token";
    }
}

TEST(SttTokenCache, FreshWithFiveSecondsLeftStaleWithLess)
{
    SttTokenCache cache;
    cache.held = SttTokenCache::Held{"t", false, 0, 20'000};
    EXPECT_FALSE(cache.needsRefill(15'000)); // exactly 5000 ms left
    EXPECT_TRUE(cache.needsRefill(15'001));  // 4999 ms left
    EXPECT_TRUE(SttTokenCache{}.needsRefill(0));

    // take() empties the cache, so the fresh and the stale case each work on a copy.
    SttTokenCache fresh = cache;
    EXPECT_EQ(fresh.take(15'000)->token, "t");
    EXPECT_FALSE(fresh.held) << "every read for a press empties the cache";
    EXPECT_FALSE(fresh.take(15'000)) << "a second press finds nothing";

    SttTokenCache stale = cache;
    EXPECT_FALSE(stale.take(15'001)) << "a stale token is not used";
    EXPECT_FALSE(stale.held) << "nor put back";
}
