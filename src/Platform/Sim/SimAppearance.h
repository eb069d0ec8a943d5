#pragma once

#include "Platform/Appearance/Appearance.h"

namespace Velto::Platform::Sim {

/// A preference the test sets.
class SimAppearance final : public Appearance {
    Q_OBJECT
public:
    using Appearance::Appearance;
    using Appearance::setReduceMotion;
};

} // namespace Velto::Platform::Sim
