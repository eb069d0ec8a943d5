#pragma once

#include <QtCore/QtGlobal>

namespace Velto::Testing {

/// The keysyms of the letter keys the key tests press.
inline constexpr quint32 xkA = 0x61;
inline constexpr quint32 xkB = 0x62;

} // namespace Velto::Testing
