#pragma once

#include <QtCore/QString>

namespace Velto::Testing {

/// Text written in the source as UTF-8 (accents, scripts, emoji).
inline QString u8(const char *text) { return QString::fromUtf8(text); }

} // namespace Velto::Testing
