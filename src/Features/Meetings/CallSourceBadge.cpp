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
