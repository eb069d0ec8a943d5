/*
 * Keeps one token between presses: a good answer replaces the one held, and taking it always
 * empties the slot.
 */
#include "Features/Dictation/Session/SttTokenCache.h"

#include <algorithm>

namespace Velto {

bool SttTokenCache::needsRefill(qint64 nowMs) const
{
    return !held || !usable(*held, nowMs);
}

bool SttTokenCache::store(const SttToken &answer, qint64 nowMs)
{
    if (answer.onDeviceOnly)
        return false;
    // Seconds become milliseconds: 5 gives 5000 and is kept, 4 gives 4000 and is refused.
    const qint64 lifetime = std::max<qint64>(answer.expiresIn, 0) * 1000;
    if (answer.token.isEmpty() || lifetime < freshMs)
        return false;
    held = Held{answer.token, false, nowMs, nowMs + lifetime};
    return true;
}

std::optional<SttTokenCache::Held> SttTokenCache::take(qint64 nowMs)
{
    auto taken = std::exchange(held, std::nullopt);
    if (taken && usable(*taken, nowMs))
        return taken;
    return std::nullopt;
}

} // namespace Velto
