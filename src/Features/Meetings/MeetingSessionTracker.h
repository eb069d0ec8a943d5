#pragma once

#include "Features/Meetings/MeetingCandidate.h"
#include "Features/Meetings/MeetingSnapshot.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// Folds successive candidates of one call into one session, so the call
/// keeps one id, one start and the union of its evidence while its signs
/// flicker. A call first seen as a browser holding the microphone keeps its
/// id when its room becomes readable. Times are the snapshots' `now`.
struct MeetingSessionTracker {
    struct Session {
        QString id;
        QString key;
        double startedAt = 0;
        double lastActive = 0;
        MeetingPlatform platform = MeetingPlatform::unknown;
        QString appName;
        std::optional<QString> url;
        MeetingEvidenceSet evidence;
    };

    /// By session key; ordered, so ties between keys resolve the same way
    /// on every run.
    QMap<QString, Session> sessions;

    std::optional<MeetingCandidate> stabilize(const std::optional<MeetingCandidate> &candidate,
                                              const MeetingSnapshot &snapshot);

    static constexpr double sessionGap = 30;

private:
    std::optional<QString> key(const MeetingCandidate &candidate, double now) const;
};

} // namespace Velto
