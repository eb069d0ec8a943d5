#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform {

/// The one stored secret of the app: the session token. Calls are
/// serialised (a read never overlaps a save or a removal), never show a
/// prompt, and never fail to the caller: a read gives nullopt on any failure,
/// a save only answers whether the token was kept. The token is never logged.
class Keychain {
public:
    virtual ~Keychain() = default;
    /// The stored token; nullopt when there is none, the keyring is locked,
    /// or no secret service answers. Empty data reads as an empty string.
    virtual QCoro::Task<std::optional<QString>> readToken() = 0;
    /// Replaces the stored token (at most one item exists); false when it
    /// could not be stored (no secret service, a refused write).
    virtual QCoro::Task<bool> saveToken(QString token) = 0;
    virtual QCoro::Task<> deleteToken() = 0;
};

/// The item's identity: the app's id followed by ".session", account "token".
inline constexpr const char *kKeychainService = "app.velto.Velto.session";
inline constexpr const char *kKeychainAccount = "token";

} // namespace Velto::Platform
