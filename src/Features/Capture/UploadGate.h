#pragma once

#include <functional>
#include <mutex>

namespace Velto {

/// Whether the upload queue may work: the network is up and someone is
/// signed in. Read by the queue from its own thread and set from the main
/// thread, always under the gate's lock.
class UploadGate {
public:
    struct State {
        bool online = true;
        bool signedIn = false;
        bool operator==(const State &) const = default;
    };

    /// A copy of the state, read under the lock.
    State state() const;
    /// Runs `change` on the state under the lock.
    void withLock(const std::function<void(State &)> &change);
    void setSignedIn(bool signedIn);
    void setOnline(bool online);
    /// Online and signed in.
    bool isOpen() const;

private:
    mutable std::mutex m_lock;
    State m_state;
};

} // namespace Velto
