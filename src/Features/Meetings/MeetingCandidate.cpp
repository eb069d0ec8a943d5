#include "Features/Meetings/MeetingCandidate.h"

namespace Velto {

QString MeetingCandidate::recordLabel() const
{
    if (platform == MeetingPlatform::slack)
        return QStringLiteral("Record this Slack huddle");
    if (const auto name = displayName(platform))
        return QStringLiteral("Record this ") + *name + QStringLiteral(" call");
    return QStringLiteral("Record this call in ") + appName;
}

QString MeetingCandidate::detectedTitle() const
{
    if (platform == MeetingPlatform::slack)
        return QStringLiteral("Slack huddle detected");
    if (const auto name = displayName(platform))
        return *name + QStringLiteral(" call detected");
    return QStringLiteral("Call in ") + appName + QStringLiteral(" detected");
}

QString MeetingCandidate::possessive() const
{
    if (platform == MeetingPlatform::slack)
        return QStringLiteral("your Slack huddle");
    if (const auto name = displayName(platform))
        return QStringLiteral("your ") + *name + QStringLiteral(" call");
    return QStringLiteral("your call in ") + appName;
}

QString MeetingCandidate::recordingTitle() const
{
    if (platform == MeetingPlatform::slack)
        return QStringLiteral("Slack huddle");
    if (const auto name = displayName(platform))
        return *name + QStringLiteral(" call");
    return QStringLiteral("Call in ") + appName;
}

} // namespace Velto
