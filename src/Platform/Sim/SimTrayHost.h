#pragma once

#include "Platform/Tray/TrayHost.h"

namespace Velto::Platform::Sim {

/// A tray host the test puts up or takes down.
class SimTrayHost final : public TrayHost {
    Q_OBJECT
public:
    explicit SimTrayHost(bool present = true, QObject *parent = nullptr) : TrayHost(parent), m_present(present) {}
    bool present() const override { return m_present; }
    void set(bool present)
    {
        if (m_present == present)
            return;
        m_present = present;
        emit presentChanged(present);
    }

private:
    bool m_present;
};

} // namespace Velto::Platform::Sim
