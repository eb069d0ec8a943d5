#include "Platform/Keychain/HeldKeychain.h"

#include "Platform/Http/Wakeup.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace Velto::Platform;
using Velto::Testing::runTask;

namespace {
/// A keyring whose read answers only when the test lets it.
class SlowKeyring final : public Keychain {
public:
    std::optional<QString> item;
    Wakeup answer;
    QCoro::Task<std::optional<QString>> readToken() override
    {
        const std::optional<QString> seen = item;
        co_await answer.wait();
        co_return seen;
    }
    QCoro::Task<bool> saveToken(QString token) override
    {
        item = token;
        co_return true;
    }
    QCoro::Task<> deleteToken() override
    {
        item.reset();
        co_return;
    }
};
} // namespace

TEST(HeldKeychain, TheTokenHoldsForTheRunWhateverTheKeyringDoes)
{
    auto owned = std::make_unique<Sim::MemoryKeychain>();
    Sim::MemoryKeychain *store = owned.get();
    auto keychain = std::make_unique<HeldKeychain>(std::move(owned));

    // No keyring keeps it: the save says so, and the run still has it.
    store->addFails = true;
    EXPECT_FALSE(runTask(keychain->saveToken(QStringLiteral("a"))));
    EXPECT_EQ(runTask(keychain->readToken()), QStringLiteral("a"));
    EXPECT_EQ(runTask(keychain->readToken()), QStringLiteral("a")) << "a read leaves the token held";
    EXPECT_FALSE(store->item);

    // A keyring that keeps it; locked later in the run, the token stays.
    store->addFails = false;
    EXPECT_TRUE(runTask(keychain->saveToken(QStringLiteral("b"))));
    store->locked = true;
    EXPECT_EQ(runTask(keychain->readToken()), QStringLiteral("b"));

    // Removal forgets both copies.
    runTask(keychain->deleteToken());
    store->locked = false;
    EXPECT_EQ(runTask(keychain->readToken()), std::nullopt);
    EXPECT_FALSE(store->item);

    // A token kept from an earlier launch is read once, then held.
    store->item = QByteArray("c");
    EXPECT_EQ(runTask(keychain->readToken()), QStringLiteral("c"));
    const int reads = store->reads;
    store->locked = true;
    EXPECT_EQ(runTask(keychain->readToken()), QStringLiteral("c"));
    EXPECT_EQ(store->reads, reads);
}

TEST(HeldKeychain, AKeyringReadUnderWayCannotBringBackARemovedToken)
{
    auto slow = std::make_unique<SlowKeyring>();
    SlowKeyring *keyring = slow.get();
    keyring->item = QStringLiteral("old");
    HeldKeychain keychain(std::move(slow));

    std::optional<std::optional<QString>> answered;
    auto reading = [](HeldKeychain &k, std::optional<std::optional<QString>> &out) -> QCoro::Task<> {
        out = co_await k.readToken();
    }(keychain, answered);
    ASSERT_TRUE(keyring->answer.hasWaiter());
    runTask(keychain.deleteToken()); // signed out while the read was out
    keyring->answer.wake();
    ASSERT_TRUE(answered);
    EXPECT_EQ(*answered, std::nullopt);
    EXPECT_FALSE(keyring->item);
}
