#pragma once

#include "Platform/Audio/InputDevice.h"

#include <QtCore/QSet>

namespace Velto {

/// Remembers which narrow-band inputs were already reported in this process.
struct NarrowbandNotices {
    QSet<QString> said;

    /// True once per device whose rate is 1 to 15,999 Hz. A rate of 0 (not
    /// readable) is never reported.
    bool shouldSay(const Platform::InputDevice &device);
};

} // namespace Velto
