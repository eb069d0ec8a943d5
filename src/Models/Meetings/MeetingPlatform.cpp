/*
 * Maps each meeting platform to three strings: a raw value that can be read back, a name for
 * display and a name for the tile. Reading back walks the full list of cases and compares raw
 * values, so rawValue and the list together define what can be parsed.
 */
#include "Models/Meetings/MeetingPlatform.h"

namespace Velto {

QString rawValue(MeetingPlatform platform)
{
    switch (platform) {
    case MeetingPlatform::googleMeet: return QStringLiteral("googleMeet");
    case MeetingPlatform::zoom: return QStringLiteral("zoom");
    case MeetingPlatform::teams: return QStringLiteral("teams");
    case MeetingPlatform::webex: return QStringLiteral("webex");
    case MeetingPlatform::facetime: return QStringLiteral("facetime");
    case MeetingPlatform::slack: return QStringLiteral("slack");
    case MeetingPlatform::whatsApp: return QStringLiteral("whatsApp");
    case MeetingPlatform::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; such a
    // value reads as unknown.
    return QStringLiteral("unknown");
}

QList<MeetingPlatform> allMeetingPlatforms()
{
    // meetingPlatformFromRaw searches only this list, so a case left out of it could be written
    // but never read back.
    return {MeetingPlatform::googleMeet, MeetingPlatform::zoom,  MeetingPlatform::teams,    MeetingPlatform::webex,
            MeetingPlatform::facetime,   MeetingPlatform::slack, MeetingPlatform::whatsApp, MeetingPlatform::unknown};
}

std::optional<MeetingPlatform> meetingPlatformFromRaw(const QString &raw)
{
    for (MeetingPlatform p : allMeetingPlatforms()) {
        // The comparison is case-sensitive: "zoom" matches and "Zoom" gives nullopt. The text
        // "unknown" gives the unknown case, not nullopt.
        if (rawValue(p) == raw)
            return p;
    }
    return std::nullopt;
}

std::optional<QString> displayName(MeetingPlatform platform)
{
    switch (platform) {
    case MeetingPlatform::googleMeet: return QStringLiteral("Google Meet");
    case MeetingPlatform::zoom: return QStringLiteral("Zoom");
    case MeetingPlatform::teams: return QStringLiteral("Teams");
    case MeetingPlatform::webex: return QStringLiteral("Webex");
    case MeetingPlatform::facetime: return QStringLiteral("FaceTime");
    case MeetingPlatform::whatsApp: return QStringLiteral("WhatsApp");
    case MeetingPlatform::slack:
    case MeetingPlatform::unknown: return std::nullopt;
    }
    return std::nullopt;
}

QString tilePlatform(MeetingPlatform platform)
{
    // These names differ from the raw values for googleMeet, whatsApp and unknown, so they cannot
    // be passed to meetingPlatformFromRaw.
    switch (platform) {
    case MeetingPlatform::googleMeet: return QStringLiteral("meet");
    case MeetingPlatform::zoom: return QStringLiteral("zoom");
    case MeetingPlatform::teams: return QStringLiteral("teams");
    case MeetingPlatform::webex: return QStringLiteral("webex");
    case MeetingPlatform::facetime: return QStringLiteral("facetime");
    case MeetingPlatform::slack: return QStringLiteral("slack");
    case MeetingPlatform::whatsApp: return QStringLiteral("whatsapp");
    case MeetingPlatform::unknown: return QStringLiteral("mic");
    }
    return QStringLiteral("mic");
}

} // namespace Velto
