#pragma once

#include "Platform/Keychain/Keychain.h"

#include <memory>

class QObject;
class QThreadPool;

namespace Velto::Platform {

/// The token in the desktop's Secret Service (GNOME Keyring, KWallet) over
/// libsecret. Every call runs on one worker thread of its own, so calls are
/// serialised and the GUI thread never waits on D-Bus. Built and awaited on
/// one thread with an event loop (the main thread). Reads never unlock a
/// keyring: a locked one reads as no token. There is no fallback store
/// (`HeldKeychain` keeps the token for the run in front of it).
class SecretServiceKeychain final : public Keychain {
public:
    SecretServiceKeychain();
    ~SecretServiceKeychain() override;

    QCoro::Task<std::optional<QString>> readToken() override;
    QCoro::Task<bool> saveToken(QString token) override;
    QCoro::Task<> deleteToken() override;

private:
    std::unique_ptr<QThreadPool> m_worker;
    std::unique_ptr<QObject> m_context; ///< where answers come back
};

} // namespace Velto::Platform
