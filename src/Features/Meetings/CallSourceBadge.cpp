#include "Features/Meetings/CallSourceBadge.h"

#include "Design/PlatformIcons.h"
#include "Platform/Apps/AppAliases.h"

namespace Velto::CallSourceBadge {

BadgeSource source(const MeetingCandidate &candidate, const IconLookup &icon)
{
    const bool ownApp = !candidate.isBrowser() || candidate.platform == MeetingPlatform::unknown;
    if (ownApp && candidate.sourceAppId && icon) {
        if (auto id = icon(*candidate.sourceAppId))
            return {BadgeSource::Kind::app, *id};
    }
    return {BadgeSource::Kind::platform, tilePlatform(candidate.platform)};
}

std::optional<QString> installedIcon(Design::PlatformIcons &icons, const QString &appId)
{
    QStringList ids{appId};
    ids += Platform::Apps::linuxIdsFor(appId);
    for (const QString &id : ids) {
        if (Platform::Apps::isSafeAppId(id) && icons.appIcon(id))
            return id;
    }
    return std::nullopt;
}

IconLookup installedIcons(Design::PlatformIcons &icons)
{
    return [&icons](const QString &appId) { return installedIcon(icons, appId); };
}

} // namespace Velto::CallSourceBadge
