#pragma once

#include <QtCore/QString>

#include <optional>

// The letters in people's round avatars: members, invitations, note owners
// and the people a note is shared with.
namespace Velto::Initials {

/// The capitals of the first two words of the name, or of the e-mail when
/// the name is absent or empty (chosen before trimming, so a blank name
/// does not fall back). Words split at spaces, "@" and "."; "?" when
/// nothing is left.
QString of(const std::optional<QString> &name, const QString &email);

} // namespace Velto::Initials
