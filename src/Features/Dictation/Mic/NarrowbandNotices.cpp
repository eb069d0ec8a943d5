/*
 * Answers true and records the uid in one step, so asking already uses up the device's single
 * notice.
 */
#include "Features/Dictation/Mic/NarrowbandNotices.h"

namespace Velto {

bool NarrowbandNotices::shouldSay(const Platform::InputDevice &device)
{
    if (device.sampleRate < 1 || device.sampleRate > 15999 || said.contains(device.uid))
        return false;
    said.insert(device.uid);
    return true;
}

} // namespace Velto
