#pragma once

#include "Models/Meetings/MeetingPlatform.h"

#include <QtCore/QString>

#include <optional>
#include <set>

namespace Velto {

/// Why a candidate is taken for a call. The cases are declared in the order
/// of their names as text, so a set of them iterates as the log prints it.
enum class MeetingEvidence {
    audioProcess,  ///< it rests on audio processes (a browser or call app runs input, or was chosen by its audio)
    browserURL,    ///< a meeting address was read in a browser window
    cameraActive,  ///< a camera was on
    dedicatedApp,  ///< the application is a call application
    foregroundApp, ///< the application (or the room's browser) is in front
    micActive,     ///< the microphone was busy
    micDwell,      ///< a weak app has held input, without output, for 25 seconds
    stillPlaying,  ///< the app only plays, within 300 seconds of holding the microphone in a call
    twoWayAudio,   ///< a weak app runs input and output
};

using MeetingEvidenceSet = std::set<MeetingEvidence>;

QString rawValue(MeetingEvidence evidence);
std::optional<MeetingEvidence> meetingEvidenceFromRaw(const QString &raw);

/// One detected call. Two candidates are equal only when every field is,
/// evidence and start time included.
struct MeetingCandidate {
    QString id; ///< after stabilizing, the session's id
    MeetingPlatform platform = MeetingPlatform::unknown;
    QString appName;            ///< the application's display name, or the browser's short name
    std::optional<QString> url; ///< the room identity of a call in a browser
    MeetingEvidenceSet evidence;
    double startedAt = 0;               ///< seconds of uptime: first sight, or after stabilizing the session's start
    std::optional<QString> sourceAppId; ///< the application that holds the call
    /// The key under which dismissals, recordings and time-outs of the call
    /// are remembered.
    QString suppressionID;

    bool operator==(const MeetingCandidate &) const = default;

    /// Whether the call is held by a browser.
    bool isBrowser() const;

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

/// The candidate as the meetings log prints it: "zoom in Zoom id=<id>
/// evidence=audioProcess,dedicatedApp", or "none". A room address inside the
/// id is cut to its first "/"-part, so full meeting links stay out of the log.
QString describe(const std::optional<MeetingCandidate> &candidate);

} // namespace Velto
