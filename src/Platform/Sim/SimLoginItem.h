/*
 * Keeps a login item's status in memory: registering and unregistering both go through change(),
 * which counts the call, then either returns the set refusal with the status untouched or stores
 * the new status.
 */
#pragma once

#include "Platform/LoginItem/LoginItem.h"

namespace Velto::Platform::Sim {

/// A login item whose state and refusals the test sets.
class SimLoginItem final : public LoginItem {
public:
    Status current = Status::notRegistered;
    std::optional<QString> refusal;
    int calls = 0;

    Status status() const override { return current; }
    std::optional<QString> registerItem() override { return change(Status::enabled); }
    std::optional<QString> unregisterItem() override { return change(Status::notRegistered); }

private:
    std::optional<QString> change(Status to)
    {
        ++calls;
        if (refusal)
            return refusal;
        current = to;
        return std::nullopt;
    }
};

} // namespace Velto::Platform::Sim
