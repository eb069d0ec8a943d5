#pragma once

#include "Features/Dictation/Keys/DictationKey.h"

#include <functional>
#include <memory>

namespace Velto {

namespace Platform::Keys {
class LocalKeyMonitor;
}

/// The dictation key inside the app's own windows, for when it cannot be
/// sensed system-wide: watches the key events sent to the app and reports
/// the key's down and up edges once each (repeated downs report nothing).
/// Alt+Space is swallowed so no space is typed while it dictates; every
/// other event passes on. Main thread only.
class LocalHold {
public:
    explicit LocalHold(Platform::Keys::LocalKeyMonitor &monitor);
    /// Removes the watcher.
    ~LocalHold();
    LocalHold(const LocalHold &) = delete;
    LocalHold &operator=(const LocalHold &) = delete;

    /// Watches `key` from now on, reporting edges to `onChange` (true: down);
    /// any earlier watcher is removed first.
    void install(DictationKey key, std::function<void(bool)> onChange);
    /// Removes the watcher, if any, and forgets a held key.
    void remove();
    /// Whether a watcher is installed (false too when the monitor gave none).
    bool installed() const { return m_token != 0; }
    bool down() const { return m_state && m_state->down; }

private:
    struct State {
        bool down = false;
    };
    Platform::Keys::LocalKeyMonitor &m_monitor;
    // The watcher holds the state weakly: an event after the holder went
    // passes on untouched.
    std::shared_ptr<State> m_state;
    int m_token = 0;
};

} // namespace Velto
