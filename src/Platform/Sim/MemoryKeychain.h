#pragma once

#include "Platform/Keychain/Keychain.h"

namespace Velto::Platform::Sim {

/// The session token in memory, with the keyring's failures as switches.
class MemoryKeychain final : public Keychain {
public:
    std::optional<QByteArray> item; ///< the stored bytes; nullopt: no item
    bool locked = false;            ///< reads give nothing, as a locked keyring
    bool addFails = false;          ///< a save removes the old item, then fails
    int reads = 0;
    int saves = 0;
    int deletes = 0;

    QCoro::Task<std::optional<QString>> readToken() override;
    QCoro::Task<bool> saveToken(QString token) override;
    QCoro::Task<> deleteToken() override;
};

} // namespace Velto::Platform::Sim
