#pragma once

#include "Features/Meetings/MeetingCandidate.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto::Design {
class PlatformIcons;
}

namespace Velto {

/// What the small icon at the corner of the call card's badge shows.
struct BadgeSource {
    enum class Kind { app, platform };
    Kind kind = Kind::platform;
    QString key; ///< the desktop-file id whose icon is shown, or the tile's platform ("zoom", "meet", "mic" ...)
    bool operator==(const BadgeSource &) const = default;
};

/// The call card's badge: the product's mark with the call's application
/// or service at its corner.
namespace CallSourceBadge {

/// Finds the desktop-file id of an installed application whose icon can
/// be shown, for a application id; none when it is not installed.
using IconLookup = std::function<std::optional<QString>(const QString &appId)>;

/// A call held by an application (or in a browser, on a service outside
/// the catalog) shows that application's icon when it has one; a meeting
/// in a browser, or an application without an icon, shows the service's
/// tile.
BadgeSource source(const MeetingCandidate &candidate, const IconLookup &icon);

/// The installed application for `appId` through the alias table: the
/// identifier itself, then each Linux identity the table knows for it, as a
/// desktop-file id whose entry names an icon that loads in `icons`.
std::optional<QString> installedIcon(Design::PlatformIcons &icons, const QString &appId);
/// installedIcon() over `icons`, as a lookup.
IconLookup installedIcons(Design::PlatformIcons &icons);

} // namespace CallSourceBadge

} // namespace Velto
