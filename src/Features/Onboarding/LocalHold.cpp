/*
 * Feeds the app's key events through DictationKeys::holdState and calls back when the result
 * differs from the stored State, which this object owns and the monitor's handler reaches through
 * a weak pointer.
 */
#include "Features/Onboarding/LocalHold.h"

#include "Platform/Keys/KeySource.h"

namespace Velto {

LocalHold::LocalHold(Platform::Keys::LocalKeyMonitor &monitor) : m_monitor(monitor) {}

LocalHold::~LocalHold()
{
    remove();
}

void LocalHold::install(DictationKey key, std::function<void(bool)> onChange)
{
    remove();
    m_state = std::make_shared<State>();
    std::weak_ptr<State> weak = m_state;
    m_token = m_monitor.installWithKeyUps(
        [weak, key, onChange = std::move(onChange)](const Platform::Keys::RawKeyEvent &event) {
            const auto state = weak.lock();
            if (!state)
                return true;
            const std::optional<bool> held = DictationKeys::holdState(key, event);
            if (!held)
                return true;
            if (*held != state->down) {
                state->down = *held;
                if (onChange)
                    onChange(*held);
            }
            // True passes the event on, false swallows it. Repeats of a held Alt+Space get here
            // too, so they type no spaces either.
            return key != DictationKey::altSpace;
        });
}

void LocalHold::remove()
{
    if (m_token)
        m_monitor.remove(m_token);
    m_token = 0;
    m_state.reset();
}

} // namespace Velto
