#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QString>

namespace Velto::UpdateFormat {

/// A download's size in decimal megabytes with at most one decimal, a
/// whole number without one: "48.3 MB", "5 MB", "0.4 MB".
QString megabytes(qint64 bytes, const QLocale &locale = QLocale());

/// `then` relative to `now` in full units, the largest that fits: "5
/// minutes ago", "1 day ago", "in 2 hours"; under a second "now".
QString relative(const QDateTime &then, const QDateTime &now);

} // namespace Velto::UpdateFormat
