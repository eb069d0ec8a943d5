#pragma once

#include <QtCore/QString>

#include <functional>
#include <mutex>
#include <optional>

namespace Velto {

/// Whether the upload queue may work: the network is up and someone is
/// signed in, and for a recording that names its account, that account. Each read or write of a flag takes the lock for
/// that access alone, so two reads may see a change in between.
class UploadGate {
public:
    struct State {
        bool online = true;
        bool signedIn = false;
        /// The id of the account signed in, when known.
        std::optional<QString> account;
        bool operator==(const State &) const = default;
    };

    /// A copy of the state, read under the lock.
    State state() const;
    bool online() const;
    bool signedIn() const;
    /// Runs `change` on the state under the lock.
    void withLock(const std::function<void(State &)> &change);
    /// Signed out also forgets the account.
    void setSignedIn(bool signedIn);
    /// Signed in as account `id`.
    void signIn(const QString &id);
    std::optional<QString> account() const;
    /// Whether a recording of account `owner` (none: of nobody in
    /// particular) may go up now as far as the sign-in goes.
    bool admits(const std::optional<QString> &owner) const;
    void setOnline(bool online);

private:
    mutable std::mutex m_lock;
    State m_state;
};

} // namespace Velto
