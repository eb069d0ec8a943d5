#pragma once

#include "Backend/APIWarmth.h"

namespace Velto::Testing {

/// A last-request time the test sets; none until it does.
struct FixedWarmth final : WarmthSource {
    std::optional<qint64> last;
    std::optional<qint64> lastMs() const override { return last; }
};

} // namespace Velto::Testing
