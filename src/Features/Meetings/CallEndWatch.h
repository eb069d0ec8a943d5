#pragma once

#include "Features/Meetings/MeetingCandidate.h"
#include "Features/Meetings/MeetingSnapshot.h"

#include <optional>

namespace Velto {

/// Follows a call being recorded and decides when it has ended and whether
/// the recording counts down to a stop. Times are the snapshots' `now`.
struct CallEndWatch {
    /// on: the call goes on; ending(n): the recording stops in n seconds
    /// unless the call comes back; ended: over, but the recording goes on;
    /// stop: stop the recording now.
    struct Phase {
        enum class Kind { on, ending, ended, stop };
        Kind kind = Kind::on;
        int seconds = 0; ///< only for ending

        static Phase on() { return {Kind::on, 0}; }
        static Phase ending(int seconds) { return {Kind::ending, seconds}; }
        static Phase ended() { return {Kind::ended, 0}; }
        static Phase stop() { return {Kind::stop, 0}; }
        bool operator==(const Phase &) const = default;
    };

    std::optional<MeetingCandidate> call; ///< none: nothing to watch
    double lastSeen = 0;                  ///< last time the resolver named the call
    double lastLive = 0;
    std::optional<double> liveSince; ///< start of the current live stretch
    bool armed = false;              ///< live for 5 seconds without a break, at least once
    bool kept = false;               ///< the user keeps recording after the call ended
    Phase phase;

    /// The watch of a recording of `call` that starts at `now`.
    static CallEndWatch begin(const MeetingCandidate &call, double now);

    /// Feeds one tick; true when the phase or its countdown changed.
    bool observe(const std::optional<MeetingCandidate> &candidate, bool live, bool stops, double now);

    static bool sameCall(const MeetingCandidate &a, const MeetingCandidate &b);

    static constexpr double armSeconds = 5;
    static constexpr double graceSeconds = 2;
    static constexpr double stopSeconds = 12;
    static constexpr double unseenSeconds = 10;
};

namespace CallLiveness {

/// Whether the recorded call still carries audio in `snapshot`. A call in a
/// browser that only plays counts only while its room is still open there.
bool isLive(const MeetingCandidate &call, const MeetingSnapshot &snapshot);

} // namespace CallLiveness

} // namespace Velto
