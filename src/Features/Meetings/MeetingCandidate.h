#pragma once

#include "Features/Capture/MeetingPlatform.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// A call the detector believes is going on, and the phrases that name it.
struct MeetingCandidate {
    QString id;
    MeetingPlatform platform = MeetingPlatform::unknown;
    QString appName; ///< the application's display name
    std::optional<QString> url;
    std::optional<QString> sourceBundleID;

    bool operator==(const MeetingCandidate &) const = default;

    /// "Record this Zoom call", "Record this Slack huddle", or for an
    /// unknown service "Record this call in <App>".
    QString recordLabel() const;
    /// "Zoom call detected", "Slack huddle detected", "Call in <App> detected".
    QString detectedTitle() const;
    /// "your Zoom call", "your Slack huddle", "your call in <App>".
    QString possessive() const;
    /// "Zoom call", "Slack huddle", "Call in <App>".
    QString recordingTitle() const;
};

} // namespace Velto
