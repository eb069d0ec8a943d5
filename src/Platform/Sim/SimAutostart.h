/*
 * Answers autostart requests from memory: both directions go through one change, which either
 * stores the new state or returns the set refusal.
 */
#pragma once

#include "Platform/Autostart/Autostart.h"

namespace Velto::Platform::Sim {

/// An autostart entry whose state and refusals the test sets.
class SimAutostart final : public Autostart {
public:
    bool on = false;
    std::optional<QString> refusal;
    int calls = 0;

    bool enabled() const override { return on; }
    std::optional<QString> enable() override { return change(true); }
    std::optional<QString> disable() override { return change(false); }

private:
    std::optional<QString> change(bool to)
    {
        ++calls;
        // A refused call still counts, and leaves the state as it was.
        if (refusal)
            return refusal;
        on = to;
        return std::nullopt;
    }
};

} // namespace Velto::Platform::Sim
