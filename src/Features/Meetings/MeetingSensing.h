#pragma once

#include "Features/Meetings/MeetingSnapshot.h"
#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Processes/ProcessTree.h"

#include <QtCore/QSet>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace Velto::Platform {
namespace Accessibility {
class BrowserWindows;
struct Frontmost;
struct DesktopWindow;
} // namespace Accessibility
} // namespace Velto::Platform

namespace Velto {

/// Reads the computer into one MeetingSnapshot: the sound server's clients
/// (without this application and its descendants), the microphone, a
/// camera held open, and meeting rooms in browser windows when asked. Safe
/// to call from any thread; `snapshot` blocks while the platform answers
/// (well under a second, longer only when a peer stalls).
class MeetingSensing {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    MeetingSensing(Platform::MeetingSensors &audio, Platform::Processes::ProcessTree processes,
                   Platform::Accessibility::BrowserWindows &browsers, Clock clock = {});

    /// `apps` are the running applications the caller watches (never this
    /// one), `foreground` the front application's identifier; browsers'
    /// windows are read only when `probeBrowsers`.
    MeetingSnapshot snapshot(const QList<SensedApp> &apps, const std::optional<QString> &foreground, bool probeBrowsers,
                             double now);
    /// The same reading when it needs no other process's answer (the sound
    /// server's reading is at hand and browsers are not probed) and no scan
    /// of every process's descriptors (no video device for the camera's
    /// check); none otherwise. Reads only a few of this computer's files.
    std::optional<MeetingSnapshot> snapshotAtHand(const QList<SensedApp> &apps,
                                                  const std::optional<QString> &foreground, bool probeBrowsers,
                                                  double now);

    /// This process and its descendants, worked out again at most every 5 s.
    QSet<qint32> ownPIDs();

    /// The front application's identifier as the catalog keys it (a Linux
    /// identity mapped through the alias table); none without a front app.
    static std::optional<QString> frontIdentifier(const std::optional<Platform::Accessibility::Frontmost> &front);

    /// The applications the detector watches: the running call apps and
    /// browsers, and the front application, never this application; the
    /// front one is active and carries the front window's process. A
    /// browser is named by its own name (`ownName`: its desktop entry's, ""
    /// when unknown), not by the catalog's name for its kind: Chromium is
    /// not Chrome.
    using OwnName = std::function<QString(const Platform::Processes::RunningApp &)>;
    static QList<SensedApp> watchedApps(const QList<Platform::Processes::RunningApp> &running,
                                        const std::optional<Platform::Accessibility::Frontmost> &front,
                                        const OwnName &ownName = {});

    /// Gives each browser of `apps` the titles of its ordinary windows: those
    /// of its process, or whose application the alias table knows as it.
    static void addTitles(QList<SensedApp> &apps, const QList<Platform::Accessibility::DesktopWindow> &windows);

private:
    MeetingSnapshot build(const Platform::MeetingSensors::Reading &audio, const QList<SensedApp> &apps,
                          const std::optional<QString> &foreground, bool probeBrowsers, double now);

    Platform::MeetingSensors &m_audio;
    Platform::Processes::ProcessTree m_processes;
    Platform::Accessibility::BrowserWindows &m_browsers;
    Clock m_clock;
    std::mutex m_lock; // guards the two fields below
    QSet<qint32> m_selfPIDs;
    std::optional<std::chrono::steady_clock::time_point> m_selfPIDsAt;
};

} // namespace Velto
