#pragma once

#include <functional>
#include <mutex>

namespace Velto {

/// Whether the upload queue may work: the network is up and someone is
/// signed in. Each read or write of a flag takes the lock for that access
/// alone, so two reads may see a change in between.
class UploadGate {
public:
    struct State {
        bool online = true;
        bool signedIn = false;
        bool operator==(const State &) const = default;
    };

    /// A copy of the state, read under the lock.
    State state() const;
    bool online() const;
    bool signedIn() const;
    /// Runs `change` on the state under the lock.
    void withLock(const std::function<void(State &)> &change);
    void setSignedIn(bool signedIn);
    void setOnline(bool online);

private:
    mutable std::mutex m_lock;
    State m_state;
};

} // namespace Velto
