#pragma once

#include "Models/Dictation/DictationRecords.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The one streaming token kept ready for the next press. Times are
/// milliseconds of system uptime. A token handed out from here has at least
/// 5 s to live when the press begins, and serves one press at most.
struct SttTokenCache {
    struct Held {
        QString token; ///< never written to any log
        bool onDeviceOnly = false;
        qint64 mintedAtMs = 0;
        qint64 expiresAtMs = 0;
        bool operator==(const Held &) const = default;
    };

    /// Shortest lifetime worth keeping, and the least a token must have left.
    static constexpr qint64 freshMs = 5000;

    std::optional<Held> held;

    /// True while no token is held or the held one has less than 5 s left.
    bool needsRefill(qint64 nowMs) const;
    /// Takes an answer of the token endpoint: kept when it is not on-device
    /// only, not empty and good for at least 5 s; otherwise the cache is left
    /// as it was. True when it was stored.
    bool store(const SttToken &answer, qint64 nowMs);
    /// Empties the cache and gives the token when it is still usable.
    std::optional<Held> take(qint64 nowMs);
    /// Whether `held` is usable by a press starting at `nowMs`.
    static bool usable(const Held &held, qint64 nowMs) { return held.expiresAtMs - nowMs > freshMs - 1; }

    bool operator==(const SttTokenCache &) const = default;
};

} // namespace Velto
