#pragma once

#include "Features/Meetings/MeetingCandidate.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// Decides, once a tick, whether the call card shows, stays, hides or holds
/// back, and remembers the calls the user dismissed, recorded or let time
/// out so the same call isn't offered again. Times are the snapshots' `now`.
struct CallPromptPolicy {
    enum class Action { show, hide, none };
    enum class Reason { eligible, noCandidate, disabled, recording, visible, pending, timedOut, dismissed, recorded };

    struct Decision {
        Action action = Action::none;
        std::optional<MeetingCandidate> candidate;
        Reason reason = Reason::noCandidate;

        bool operator==(const Decision &) const = default;
        /// A call the user could still choose to record.
        bool offerable() const;
    };

    /// The card on screen; set by the detector, cleared by the answers below.
    std::optional<QString> visibleID;
    QSet<QString> dismissed;
    QSet<QString> recorded;
    /// Suppression id to the time its time-out ends (infinity: for good).
    QHash<QString, double> timedOut;
    /// Room identity of a dismissed or recorded call to when it was last seen.
    QHash<QString, double> dismissedRooms;
    QHash<QString, double> recordedRooms;
    std::optional<QString> pendingID;
    std::optional<double> pendingSince;

    Decision evaluate(const std::optional<MeetingCandidate> &candidate, bool enabled, bool recording, double now);
    void recordingStarted(const MeetingCandidate &candidate, double now);
    void dismissedCall(const MeetingCandidate &candidate, double now);
    void timedOutCall(const MeetingCandidate &candidate, double now);

    static QString name(Action action);
    static QString name(Reason reason);

    static constexpr double pendingSeconds = 3;
    static constexpr double roomMemorySeconds = 30;
    static constexpr double roomTimeOutSeconds = 120;

private:
    void clearPending();
    void clearVisible(const MeetingCandidate &candidate);
};

} // namespace Velto
