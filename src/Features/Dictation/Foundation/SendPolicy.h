#pragma once

#include <QtCore/QString>

namespace Velto {

/// Clues for telling a spoken send word from a send command.
namespace SendPolicy {

/// Where and when the previous dictation landed.
struct Landing {
    qint32 pid = 0;
    QString appId;
    double at = 0; ///< wall clock, seconds since 2001-01-01 00:00 UTC

    /// The current wall-clock time on the same scale as `at`.
    static double now();

    bool operator==(const Landing &) const = default;
};

} // namespace SendPolicy

} // namespace Velto
