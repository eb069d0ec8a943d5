#pragma once

#include <QtCore/QtGlobal>

#include <optional>

namespace Velto::APIWarmth {

/// Uptime in milliseconds at which the last request to the API host was
/// started; nullopt before the first. Read by the dictation warm-up.
std::optional<qint64> lastMs();
/// Records that a request to the API host starts now.
void stamp();

} // namespace Velto::APIWarmth
