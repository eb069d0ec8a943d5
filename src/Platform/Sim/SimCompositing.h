/*
 * Holds one on/off state and signals when it flips.
 */
#pragma once

#include "Platform/Windows/Compositing.h"

namespace Velto::Platform::Sim {

/// A compositing manager a test starts and stops.
class SimCompositing final : public Compositing {
    Q_OBJECT
public:
    explicit SimCompositing(bool active = true, QObject *parent = nullptr) : Compositing(parent), m_active(active) {}
    bool active() const override { return m_active; }
    void set(bool active)
    {
        // Setting the same value again emits nothing.
        if (m_active == active)
            return;
        // Stored before the signal, so slots that call active() read the new value.
        m_active = active;
        emit activeChanged(active);
    }

private:
    bool m_active;
};

} // namespace Velto::Platform::Sim
