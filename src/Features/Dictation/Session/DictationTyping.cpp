/*
 * Builds the parts that read and write other programs' fields (desktop, wake, probe, writers,
 * clipboard, inserter) and lends them to the dictation controller. wire puts the probe, wake and
 * inserter into the controller's deps, and this object itself as the typed tail and the front
 * keys. The calls that then arrive are passed on to the probe, the inserter or the key poster.
 */
#include "Features/Dictation/Session/DictationTyping.h"

#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/AtspiWriter.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Keys/KeyPoster.h"

namespace Velto {

// The wake is built from the switches and the desktop, and the probe from the desktop and the
// wake, so the members must be declared in that order. `restClock` gives the wake a clock of its
// own; when null, it shares `clock`.
DictationTyping::DictationTyping(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, DictationLog &log,
                                 Platform::Clock *restClock)
    : m_keys(keys), m_desktop(std::make_unique<Platform::Accessibility::AtspiDesktop>()),
      m_switches(std::make_unique<Platform::Accessibility::StatusSwitches>()),
      m_wake(std::make_unique<AccessibilityWake>(*m_switches, restClock ? *restClock : clock, m_desktop->ownPid())),
      m_probe(std::make_unique<FocusProbe>(*m_desktop, m_wake.get())),
      m_writer(std::make_unique<Platform::Accessibility::AtspiWriter>()),
      m_own(std::make_unique<Platform::Accessibility::OwnWriter>()),
      m_clipboard(std::make_unique<Platform::SystemClipboard>())
{
    m_inserter = std::make_unique<Inserter>(Inserter::Services{*m_probe,
                                                               *m_desktop,
                                                               *m_writer,
                                                               *m_own,
                                                               keys,
                                                               *m_clipboard,
                                                               clock,
                                                               QStringLiteral("org.velto.Velto"),
                                                               {},
                                                               &log});
}

DictationTyping::~DictationTyping() = default;

// The new probe works on the desktop and wake owned here, so this object must outlive it.
std::unique_ptr<FocusProbe> DictationTyping::makeProbe() const
{
    return std::make_unique<FocusProbe>(*m_desktop, m_wake.get());
}

// The caller chooses the probe, clock and log; the keys, desktop, writers and clipboard are shared
// with the inserter built in the constructor.
std::unique_ptr<Inserter> DictationTyping::makeInserter(FocusProbe &probe, Platform::Clock &clock,
                                                        DictationLog &log) const
{
    return std::make_unique<Inserter>(Inserter::Services{probe,
                                                         *m_desktop,
                                                         *m_writer,
                                                         *m_own,
                                                         m_keys,
                                                         *m_clipboard,
                                                         clock,
                                                         QStringLiteral("org.velto.Velto"),
                                                         {},
                                                         &log});
}

// Only plain pointers are handed over and ownership stays here, so this object must outlive
// whatever uses `deps`.
void DictationTyping::wire(DictationController::Deps &deps)
{
    Inserter *inserter = m_inserter.get();
    deps.probe = m_probe.get();
    // The probe wakes the session's accessibility; the controller puts it to
    // rest three minutes after each dictation.
    deps.wake = m_wake.get();
    // The words, Return, the pictures and the island's copy all go through
    // the inserter (its clipboard carries the marker).
    deps.typing = inserter;
    deps.typedTail = this;
    deps.frontKeys = this;
}

// Not a coroutine itself: it returns the probe's own task, as the forwarding calls below do with
// theirs.
QCoro::Task<std::optional<FieldRead>> DictationTyping::readField(FocusTarget target)
{
    return m_probe->readField(std::move(target));
}

QCoro::Task<bool> DictationTyping::sameTarget(FocusTarget target)
{
    return m_probe->sameTarget(std::move(target));
}

QCoro::Task<ReplaceOutcome> DictationTyping::replaceTail(TailReplacement replacement, FocusTarget target,
                                                         InsertMethod landedBy)
{
    return m_inserter->replaceTail(std::move(replacement), std::move(target), landedBy);
}

bool DictationTyping::canPostKeys() const
{
    return m_keys.canPost();
}

// The probe answers at once, so nothing is awaited. The id is widened from 32 to 64 bits, and no
// frontmost process stays nullopt rather than becoming 0.
QCoro::Task<std::optional<qint64>> DictationTyping::frontmostPid()
{
    const std::optional<qint32> pid = m_probe->frontmostPid();
    co_return pid ? std::optional<qint64>(*pid) : std::nullopt;
}

QCoro::Task<bool> DictationTyping::postSelectAll(CancelToken cancel)
{
    return m_inserter->postSelectAll(cancel);
}

} // namespace Velto
