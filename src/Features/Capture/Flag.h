#pragma once

#include <mutex>

namespace Velto {

/// A Bool behind its own lock, for one flag two threads share.
class Flag {
public:
    bool on() const
    {
        std::lock_guard g(m_lock);
        return m_on;
    }
    void set(bool on)
    {
        std::lock_guard g(m_lock);
        m_on = on;
    }

private:
    mutable std::mutex m_lock;
    bool m_on = false;
};

} // namespace Velto
