#include "Features/Meetings/MeetingCandidate.h"

#include "Models/Meetings/MeetingCatalog.h"
#include "Models/TextUnits.h"

#include <QtCore/QStringList>

namespace Velto {

QString rawValue(MeetingEvidence evidence)
{
    switch (evidence) {
    case MeetingEvidence::audioProcess: return QStringLiteral("audioProcess");
    case MeetingEvidence::browserURL: return QStringLiteral("browserURL");
    case MeetingEvidence::cameraActive: return QStringLiteral("cameraActive");
    case MeetingEvidence::dedicatedApp: return QStringLiteral("dedicatedApp");
    case MeetingEvidence::foregroundApp: return QStringLiteral("foregroundApp");
    case MeetingEvidence::micActive: return QStringLiteral("micActive");
    case MeetingEvidence::micDwell: return QStringLiteral("micDwell");
    case MeetingEvidence::stillPlaying: return QStringLiteral("stillPlaying");
    case MeetingEvidence::twoWayAudio: return QStringLiteral("twoWayAudio");
    }
    return {};
}

std::optional<MeetingEvidence> meetingEvidenceFromRaw(const QString &raw)
{
    for (auto e : {MeetingEvidence::audioProcess, MeetingEvidence::browserURL, MeetingEvidence::cameraActive,
                   MeetingEvidence::dedicatedApp, MeetingEvidence::foregroundApp, MeetingEvidence::micActive,
                   MeetingEvidence::micDwell, MeetingEvidence::stillPlaying, MeetingEvidence::twoWayAudio}) {
        if (rawValue(e) == raw)
            return e;
    }
    return std::nullopt;
}

bool MeetingCandidate::isBrowser() const
{
    return sourceAppId && MeetingCatalog::isBrowser(*sourceAppId);
}

QString MeetingCandidate::recordLabel() const
{
    if (platform == MeetingPlatform::slack)
        return QStringLiteral("Record this Slack huddle");
    if (const auto name = displayName(platform))
        return QStringLiteral("Record this ") + *name + QStringLiteral(" call");
    return QStringLiteral("Record this call in ") + TextUnits::isolated(appName);
}

QString MeetingCandidate::detectedTitle() const
{
    if (platform == MeetingPlatform::slack)
        return QStringLiteral("Slack huddle detected");
    if (const auto name = displayName(platform))
        return *name + QStringLiteral(" call detected");
    return QStringLiteral("Call in ") + TextUnits::isolated(appName) + QStringLiteral(" detected");
}

QString MeetingCandidate::possessive() const
{
    if (platform == MeetingPlatform::slack)
        return QStringLiteral("your Slack huddle");
    if (const auto name = displayName(platform))
        return QStringLiteral("your ") + *name + QStringLiteral(" call");
    return QStringLiteral("your call in ") + TextUnits::isolated(appName);
}

QString MeetingCandidate::recordingTitle() const
{
    if (platform == MeetingPlatform::slack)
        return QStringLiteral("Slack huddle");
    if (const auto name = displayName(platform))
        return *name + QStringLiteral(" call");
    return QStringLiteral("Call in ") + appName;
}

QString describe(const std::optional<MeetingCandidate> &candidate)
{
    if (!candidate)
        return QStringLiteral("none");

    QString id = candidate->id;
    // The log names the application as this system does.
    if (candidate->sourceAppId && !candidate->sourceAppId->isEmpty())
        id.replace(*candidate->sourceAppId, MeetingCatalog::linuxName(*candidate->sourceAppId));
    // An empty url would match between every character; it names nothing.
    if (candidate->url && !candidate->url->isEmpty()) {
        const QStringList parts = candidate->url->split(u'/', Qt::SkipEmptyParts);
        id.replace(*candidate->url, parts.isEmpty() ? QStringLiteral("-") : parts.first());
    }

    QStringList names;
    for (MeetingEvidence e : candidate->evidence)
        names.append(rawValue(e));
    names.sort(); // by the names as text, whatever order the cases have

    return rawValue(candidate->platform) + QStringLiteral(" in ") + candidate->appName + QStringLiteral(" id=") + id
           + QStringLiteral(" evidence=") + names.join(u',');
}

} // namespace Velto
