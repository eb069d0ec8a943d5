// The record of posted keys: each matches once, by code and direction, for
// one second.

#include "Platform/Keys/PostedKeys.h"
#include "Platform/Sim/FakeClock.h"

#include <gtest/gtest.h>

using namespace Velto::Platform;
using Keys::PostedKeys;

// Keys are recorded and claimed against a fake clock that the test advances by hand, so ages are
// exact and nothing has to wait.
TEST(PostedKeys, EachKeyMatchesOnceByCodeAndDirection)
{
    Sim::FakeClock clock;
    PostedKeys posted(clock);
    posted.record(38, true);
    // Equal presses are kept as separate entries: two records allow two claims, and the third
    // fails.
    posted.record(38, true);
    posted.record(38, false);
    EXPECT_FALSE(posted.claim(39, true)) << "another key";
    EXPECT_TRUE(posted.claim(38, false));
    EXPECT_FALSE(posted.claim(38, false)) << "a release was recorded once";
    EXPECT_TRUE(posted.claim(38, true));
    EXPECT_TRUE(posted.claim(38, true));
    EXPECT_FALSE(posted.claim(38, true));
    EXPECT_EQ(posted.pending(), 0);
}

TEST(PostedKeys, AKeyIsForgottenOneSecondAfterItWasPosted)
{
    Sim::FakeClock clock;
    PostedKeys posted(clock);
    posted.record(38, true);
    clock.advance(std::chrono::milliseconds(600));
    posted.record(38, true);
    // The first press is now 600 + 400 = 1000 ms old and the second 400 ms; an age of exactly one
    // second already counts as expired.
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(posted.pending(), 1) << "the first is a second old";
    EXPECT_TRUE(posted.claim(38, true));
    EXPECT_FALSE(posted.claim(38, true));
}
