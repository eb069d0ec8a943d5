#include "Features/Meetings/CallSourceBadge.h"

#include "Design/PlatformIcons.h"
#include "Platform/Apps/AppAliases.h"

namespace Velto::CallSourceBadge {

BadgeSource source(const MeetingCandidate &candidate, const IconLookup &icon)
{
    const bool ownApp = !candidate.isBrowser() || candidate.platform == MeetingPlatform::unknown;
    if (ownApp && candidate.sourceBundleID && icon) {
        if (auto id = icon(*candidate.sourceBundleID))
            return {BadgeSource::Kind::app, *id};
    }
    return {BadgeSource::Kind::platform, tilePlatform(candidate.platform)};
}

QString tilePlatform(MeetingPlatform platform)
{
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

std::optional<QString> installedIcon(Design::PlatformIcons &icons, const QString &bundleID)
{
    QStringList ids{bundleID};
    ids += Platform::Apps::linuxIdsFor(bundleID);
    for (const QString &id : ids) {
        if (Platform::Apps::isSafeAppId(id) && icons.appIcon(id))
            return id;
    }
    return std::nullopt;
}

IconLookup installedIcons(Design::PlatformIcons &icons)
{
    return [&icons](const QString &bundleID) { return installedIcon(icons, bundleID); };
}

} // namespace Velto::CallSourceBadge
