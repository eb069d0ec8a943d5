#pragma once

#include <QtCore/QString>

namespace Velto {

namespace Platform {
class Environment;
struct OsVersion;
} // namespace Platform

/// Process-wide switches read once from the environment, and the line that
/// tells diagnostics what the running system offers.
class Capabilities {
public:
    /// Reads the switches from `environment` the first time; later calls keep
    /// the first answer, so a changed environment counts from the next process.
    static void load(const Platform::Environment &environment);

    /// VELTO_FORCE_LEGACY is exactly "1": the legacy variant and older looks.
    static bool forceLegacy();
    /// VELTO_SAMPLE_HISTORY is exactly "1": the dictation history shows samples.
    static bool sampleHistory();
    /// Whether the current variant (translucent look, newer speech drafting)
    /// runs: on Linux, whenever the legacy variant is not forced.
    static bool current();
    /// "<system> <major>.<minor>: glass <b>, on-device speech <b>", with
    /// " (forced legacy)" when forced.
    static QString line();

    /// A switch's reading: present and exactly "1" (no trimming, no case folding).
    static bool switchOn(const Platform::Environment &environment, const QString &name);
    static QString lineFor(const QString &system, int major, int minor, bool current, bool forced);

    /// Forgets the switches (tests only).
    static void resetForTesting();
};

} // namespace Velto
