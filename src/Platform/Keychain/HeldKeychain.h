#pragma once

#include "Platform/Keychain/Keychain.h"

#include <memory>

namespace Velto::Platform {

/// The session token held in memory for the run, in front of the keyring
/// that keeps it between launches. Without a keyring (none on the bus, a
/// refused write) a sign-in still holds for this run: every request reads
/// the token from here. A removal forgets both copies. Main thread only.
class HeldKeychain final : public Keychain {
public:
    explicit HeldKeychain(std::unique_ptr<Keychain> store);
    ~HeldKeychain() override;

    /// The held token, else what the keyring has (then held).
    QCoro::Task<std::optional<QString>> readToken() override;
    /// Holds the token, then stores it; false when the keyring didn't keep it.
    QCoro::Task<bool> saveToken(QString token) override;
    QCoro::Task<> deleteToken() override;

private:
    std::unique_ptr<Keychain> m_store;
    std::optional<QString> m_held;
    // Bumped by every save and removal, so a keyring read that was under
    // way meanwhile can't bring back what they replaced.
    quint64 m_generation = 0;
};

} // namespace Velto::Platform
