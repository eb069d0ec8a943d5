/*
 * Drives one in-memory keychain through saved, replaced, undecodable, empty, locked and failing
 * states, checking what a read returns after each.
 */
#include "Platform/Sim/MemoryKeychain.h"

#include "Support/RunTask.h"

#include <gtest/gtest.h>

using Velto::Platform::Sim::MemoryKeychain;
using Velto::Testing::runTask;

// The double keeps the keyring's rules, which the session's tests rely on.
TEST(MemoryKeychain, FollowsTheKeyringRules)
{
    MemoryKeychain keychain;
    EXPECT_EQ(runTask(keychain.readToken()), std::nullopt);
    runTask(keychain.saveToken(QStringLiteral("a")));
    runTask(keychain.saveToken(QStringLiteral("b")));
    EXPECT_EQ(runTask(keychain.readToken()), QStringLiteral("b"));
    // These bytes aren't valid UTF-8, so the stored item can't become a token.
    keychain.item = QByteArray("\xff\xfe");
    EXPECT_EQ(runTask(keychain.readToken()), std::nullopt);
    keychain.item = QByteArray();
    EXPECT_EQ(runTask(keychain.readToken()), std::optional<QString>(QString()));
    keychain.locked = true;
    EXPECT_EQ(runTask(keychain.readToken()), std::nullopt);
    keychain.locked = false;
    keychain.addFails = true;
    // The empty item is still stored here; reading nullopt afterwards shows a failed save drops it
    // too.
    runTask(keychain.saveToken(QStringLiteral("c")));
    EXPECT_EQ(runTask(keychain.readToken()), std::nullopt);
}
