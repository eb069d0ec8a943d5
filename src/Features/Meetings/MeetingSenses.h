#pragma once

#include "Features/Meetings/MeetingSnapshot.h"
#include "Platform/Processes/ProcessTree.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class MeetingSensing;

namespace Platform {
class MeetingSensors;
class MicPermission;
namespace Accessibility {
class BrowserWindows;
struct Frontmost;
struct DesktopWindow;
} // namespace Accessibility
} // namespace Platform

/// What the meeting detector reads of the computer once a tick.
class MeetingSenses {
public:
    struct Running {
        QList<SensedApp> apps;
        std::optional<QString> front; ///< the front application's identifier
    };
    virtual ~MeetingSenses() = default;
    /// The watched running applications and the front one; main thread.
    virtual Running runningApps() = 0;
    /// One reading; called on a worker thread, one at a time.
    virtual MeetingSnapshot snapshot(const QList<SensedApp> &apps, const std::optional<QString> &front,
                                     bool probeBrowsers, double now) = 0;
    /// The reading snapshot() would give, when it waits on no other process
    /// (what it asks was kept, unchanged since); none otherwise. Main
    /// thread, never while a snapshot() runs.
    virtual std::optional<MeetingSnapshot>
    snapshotAtHand(const QList<SensedApp> &apps, const std::optional<QString> &front, bool probeBrowsers, double now)
    {
        Q_UNUSED(apps);
        Q_UNUSED(front);
        Q_UNUSED(probeBrowsers);
        Q_UNUSED(now);
        return std::nullopt;
    }
    /// Whether browsers' windows can be read (accessibility is on).
    virtual bool accessibilityOn() = 0;
    /// Whether the microphone may be recorded from.
    virtual bool micAllowed() = 0;
};

/// The desktop's senses: the sound server's clients, /proc, the front
/// window and browsers' windows over AT-SPI.
class SystemMeetingSenses final : public MeetingSenses {
public:
    using Front = std::function<std::optional<Platform::Accessibility::Frontmost>()>;
    /// The desktop's top-level windows (their titles); main thread.
    using Windows = std::function<QList<Platform::Accessibility::DesktopWindow>()>;
    SystemMeetingSenses(Platform::MeetingSensors &audio, Platform::Accessibility::BrowserWindows &browsers,
                        Platform::MicPermission &mic, Front front, Windows windows = {});
    ~SystemMeetingSenses() override;
    Running runningApps() override;
    MeetingSnapshot snapshot(const QList<SensedApp> &apps, const std::optional<QString> &front, bool probeBrowsers,
                             double now) override;
    std::optional<MeetingSnapshot> snapshotAtHand(const QList<SensedApp> &apps, const std::optional<QString> &front,
                                                  bool probeBrowsers, double now) override;
    bool accessibilityOn() override;
    bool micAllowed() override;

private:
    std::unique_ptr<MeetingSensing> m_sensing;
    /// Read on the main thread each tick; keeps what it learnt per process.
    Platform::Processes::ProcessTree m_processes;
    /// Each browser's own name by its command, looked up once.
    QHash<QString, QString> m_ownNames;
    QStringList m_dataDirs;
    Platform::Accessibility::BrowserWindows &m_browsers;
    Platform::MicPermission &m_mic;
    Front m_front;
    Windows m_windows;
};

} // namespace Velto
