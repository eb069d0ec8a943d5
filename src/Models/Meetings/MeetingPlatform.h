#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The service a call runs on.
enum class MeetingPlatform { googleMeet, zoom, teams, webex, facetime, slack, whatsApp, unknown };

QString rawValue(MeetingPlatform platform);
/// The case whose raw value is exactly `raw`, or nullopt.
std::optional<MeetingPlatform> meetingPlatformFromRaw(const QString &raw);
QList<MeetingPlatform> allMeetingPlatforms();
/// "Google Meet", "Zoom" ...; nullopt for slack (whose texts speak of a
/// huddle) and unknown (whose texts use the application's own name).
std::optional<QString> displayName(MeetingPlatform platform);
/// The tile's platform for a service: googleMeet shows "meet", unknown
/// shows "mic", the others their own name in lower case.
QString tilePlatform(MeetingPlatform platform);

} // namespace Velto
