#pragma once

#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/FrontWindowKeys.h"
#include "Features/Dictation/Session/TypedTail.h"

#include <memory>

namespace Velto {

class AccessibilityWake;
class DictationLog;
class FocusProbe;
class Inserter;

namespace Platform {
class Clipboard;
namespace Accessibility {
class A11ySwitches;
class AtspiDesktop;
class AtspiWriter;
class OwnWriter;
} // namespace Accessibility
namespace Keys {
class KeyPoster;
}
} // namespace Platform

/// The desktop's typing stack for dictation: the accessibility desktop and
/// its focus probe, the session's accessibility switches woken by the probe,
/// the writers, the clipboard and the inserter over them, handed to the
/// dictation controller's seams; the typed words are taken back through
/// the same probe and inserter, and select-all is pressed on its key
/// poster. Main thread.
class DictationTyping : public TypedTail, public FrontWindowKeys {
public:
    /// `keys`, `clock` and `log` (the dictation log the inserter writes)
    /// must outlive this object; the accessibility rest after a dictation
    /// waits on `restClock` (`clock` when null).
    DictationTyping(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, DictationLog &log,
                    Platform::Clock *restClock = nullptr);
    ~DictationTyping() override;

    /// Fills the controller's focus, wake, insertion, Return, picture,
    /// take-back and select-all seams.
    void wire(DictationController::Deps &deps);

    QCoro::Task<std::optional<FieldRead>> readField(FocusTarget target) override;
    QCoro::Task<bool> sameTarget(FocusTarget target) override;
    QCoro::Task<ReplaceOutcome> replaceTail(TailReplacement replacement, FocusTarget target,
                                            InsertMethod landedBy) override;
    bool canPostKeys() const override;
    QCoro::Task<std::optional<qint64>> frontmostPid() override;
    QCoro::Task<bool> postSelectAll(CancelToken cancel) override;

    FocusProbe *probe() const { return m_probe.get(); }
    Inserter *inserter() const { return m_inserter.get(); }
    AccessibilityWake *wake() const { return m_wake.get(); }
    Platform::Clipboard &clipboard() const { return *m_clipboard; }
    /// Another probe on the same desktop and wake (the self-test's own).
    std::unique_ptr<FocusProbe> makeProbe() const;
    /// Another inserter on `probe` with the same desktop, writers, keys and
    /// clipboard; `probe` must outlive it.
    std::unique_ptr<Inserter> makeInserter(FocusProbe &probe, Platform::Clock &clock, DictationLog &log) const;

private:
    Platform::Keys::KeyPoster &m_keys;
    std::unique_ptr<Platform::Accessibility::AtspiDesktop> m_desktop;
    // The switches outlive the wake, which puts them back as it goes.
    std::unique_ptr<Platform::Accessibility::A11ySwitches> m_switches;
    std::unique_ptr<AccessibilityWake> m_wake;
    std::unique_ptr<FocusProbe> m_probe;
    std::unique_ptr<Platform::Accessibility::AtspiWriter> m_writer;
    std::unique_ptr<Platform::Accessibility::OwnWriter> m_own;
    std::unique_ptr<Platform::Clipboard> m_clipboard;
    std::unique_ptr<Inserter> m_inserter;
};

} // namespace Velto
