#pragma once

#include "Core/Async/Tasks.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/WindowTexts.h"
#include "Platform/Clock.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>

#include <chrono>

namespace Velto {

/// Switches accessibility on so that Chromium-like and Electron
/// applications expose their trees, and back off three minutes after the
/// last dictation (at once when the app quits).
///
/// Linux has no per-application switch: the session-wide org.a11y.Status
/// flags stand in (IsEnabled, plus ScreenReaderEnabled for Electron). The
/// record per process is kept as the applications woken; a flag is put
/// back only when this object switched it on. Applications that read the
/// flags only at start-up stay dark until restarted.
class AccessibilityWake final : public QObject, public Platform::Accessibility::Waker {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds restDelay{180};

    AccessibilityWake(Platform::Accessibility::A11ySwitches &switches, Platform::Clock &clock, qint32 ownPid,
                      QObject *parent = nullptr);
    /// Puts everything back, as at termination.
    ~AccessibilityWake() override;

    /// Switches the tree of `pid` on; any thread (the focus probe's worker).
    void wake(qint32 pid, bool electron) override;
    /// Switches every recorded application back off and forgets them.
    void rest();
    /// Rests in 180 seconds unless a wake comes first; main thread.
    void restLater();

    /// Whether `pid` is recorded, and whether its record says the Electron
    /// switch was turned on for it.
    std::optional<bool> record(qint32 pid) const;

private:
    void cancelRest();

    Platform::Accessibility::A11ySwitches &m_switches;
    Platform::Clock &m_clock;
    const qint32 m_ownPid;

    mutable QMutex m_lock;
    QHash<qint32, bool> m_woken;
    quint64 m_generation = 0; // a wake or a new schedule makes older rests stale
    bool m_enabledByUs = false;
    bool m_readerByUs = false;
    TaskHandle m_pending; // main thread
};

} // namespace Velto
