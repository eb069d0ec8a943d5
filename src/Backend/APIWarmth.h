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

namespace Velto {

/// When the last request to the API host started, for the dictation
/// warm-up; tests hand in their own answer.
class WarmthSource {
public:
    virtual ~WarmthSource() = default;
    /// Uptime in milliseconds of that start; nullopt before the first.
    virtual std::optional<qint64> lastMs() const = 0;
};

/// This process's own record (APIWarmth::lastMs).
class ProcessWarmth final : public WarmthSource {
public:
    std::optional<qint64> lastMs() const override { return APIWarmth::lastMs(); }
};

} // namespace Velto
