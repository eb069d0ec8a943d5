#pragma once

#include <QtCore/QtGlobal>

// Lengths of time in milliseconds, as the service's dates count them.
namespace Velto::Standin {

inline constexpr qint64 kMinute = 60'000;
inline constexpr qint64 kHour = 60 * kMinute;
inline constexpr qint64 kDay = 24 * kHour;

} // namespace Velto::Standin
