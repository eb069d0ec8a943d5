#pragma once

#include <QtCore/QString>

namespace Velto {

namespace Platform {
class Environment;
struct OsVersion;
} // namespace Platform

/// The switches read once from the environment at start-up (the root object
/// holds them), and the line that tells diagnostics what the running system
/// offers. A changed environment counts from the next process.
class Capabilities {
public:
    /// Reads the switches and the system's version from `environment`.
    static Capabilities read(const Platform::Environment &environment);

    /// VELTO_FORCE_LEGACY is exactly "1": the legacy variant and older looks.
    bool forceLegacy() const { return m_forceLegacy; }
    /// VELTO_SAMPLE_HISTORY is exactly "1": the dictation history shows samples.
    bool sampleHistory() const { return m_sampleHistory; }
    /// Whether the current variant (translucent look, newer speech drafting)
    /// runs: on Linux, whenever the legacy variant is not forced.
    bool current() const { return !m_forceLegacy; }
    /// "<system> <major>.<minor>: glass <b>, on-device speech <b>", with
    /// " (forced legacy)" when forced.
    QString line() const;

    /// A switch's reading: present and exactly "1" (no trimming, no case folding).
    static bool switchOn(const Platform::Environment &environment, const QString &name);
    static QString lineFor(const QString &system, int major, int minor, bool current, bool forced);

private:
    bool m_forceLegacy = false;
    bool m_sampleHistory = false;
    int m_osMajor = 0;
    int m_osMinor = 0;
};

} // namespace Velto
