/*
 * Decides when to start the remote keyboard, and shows a line of text beforehand when the desktop
 * would ask the user. Each change of keyboard state, window focus or outside condition leads to
 * update(), which works the decision out afresh from current state. It then starts the keyboard
 * silently, begins announce(), or calls off an announcement under way. announce() waits, checks
 * that it is still the current one, and starts the keyboard itself.
 */
#include "Features/Dictation/Keys/TypingConsent.h"

#include "Core/Async/Tasks.h"
#include "Features/Shell/Navigation.h"
#include "Platform/Clock.h"
#include "Platform/Keys/RemoteKeyboard.h"

#include <QtCore/QPointer>

namespace Velto {

using Platform::Keys::RemoteKeyboard;

TypingConsent::TypingConsent(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    // Connected before the first update(), which may start the keyboard right here in the
    // constructor.
    connect(m_deps.keyboard, &RemoteKeyboard::stateChanged, this, &TypingConsent::update);
    update();
}

// A waiting announce() is not stopped here; its QPointer is null when it wakes, and it ends.
TypingConsent::~TypingConsent() = default;

QString TypingConsent::line() const
{
    if (m_announcing)
        return QStringLiteral("Your desktop is about to ask whether Velto may use its keyboard: that's how your words "
                              "reach other apps.");
    if (m_announced && m_deps.keyboard->state() == RemoteKeyboard::State::starting)
        return QStringLiteral("Your desktop is asking whether Velto may use its keyboard: that's how your words reach "
                              "other apps.");
    return {};
}

bool TypingConsent::canAskAgain() const
{
    const RemoteKeyboard &keyboard = *m_deps.keyboard;
    // While m_again is set a new request is already pending, so the offer is withdrawn until that
    // one has been made.
    return keyboard.state() == RemoteKeyboard::State::failed && keyboard.refusal() != RemoteKeyboard::Refusal::noPortal
           && !m_again;
}

TypingBlock TypingConsent::block() const
{
    const RemoteKeyboard &keyboard = *m_deps.keyboard;
    switch (keyboard.state()) {
    case RemoteKeyboard::State::ready: return TypingBlock::accessibility;
    case RemoteKeyboard::State::off:
    case RemoteKeyboard::State::starting: return TypingBlock::keyboardNotLent;
    case RemoteKeyboard::State::failed: break;
    }
    // The refusal is read only in the failed state. A failure with no stated refusal is reported
    // as portalFailing.
    switch (keyboard.refusal()) {
    case RemoteKeyboard::Refusal::noPortal: return TypingBlock::noPortal;
    case RemoteKeyboard::Refusal::declined: return TypingBlock::keyboardDeclined;
    case RemoteKeyboard::Refusal::none:
    case RemoteKeyboard::Refusal::failing: break;
    }
    return TypingBlock::portalFailing;
}

void TypingConsent::setWindowActive(bool active, const QString &parentWindow)
{
    // Stored before the early return, so a new identifier is kept even when the window was active
    // already; announce() reads it after its wait and gets the latest.
    m_parentWindow = active ? parentWindow : QString();
    if (m_windowActive == active)
        return;
    m_windowActive = active;
    update();
}

void TypingConsent::askAgain()
{
    const RemoteKeyboard::State state = m_deps.keyboard->state();
    if (state == RemoteKeyboard::State::starting || state == RemoteKeyboard::State::ready)
        return;
    // If the window is not active yet, this flag stays set and the update() from
    // setWindowActive(true) shows the line.
    m_again = true;
    // The desktop's dialog shows over Velto's window, after Velto's line.
    if (!m_windowActive && m_deps.navigation)
        m_deps.navigation->bringMainForward();
    update();
}

void TypingConsent::update()
{
    RemoteKeyboard &keyboard = *m_deps.keyboard;
    const RemoteKeyboard::State state = keyboard.state();
    if (state != RemoteKeyboard::State::starting)
        m_announced = false;
    const bool wanted = state == RemoteKeyboard::State::off || (state == RemoteKeyboard::State::failed && m_again);
    // A missing signedIn counts as nobody signed in, a missing dictating as no dictation under
    // way.
    const bool now = wanted && m_deps.signedIn && m_deps.signedIn() && !(m_deps.dictating && m_deps.dictating());
    // Unseen where the desktop kept the answer; else only over Velto's own
    // window, never over a field the user is in. Asked again after a no,
    // the desktop asks the user whatever it kept.
    const bool silent = now && !m_again && keyboard.remembersConsent();
    const bool announce = now && !silent && m_windowActive;
    if (!announce && m_announcing) {
        m_announcing = false;
        // A new number makes the sleeping announce() stale. Without it, losing and regaining focus
        // within 1500 ms would let the old wait finish early for the new line.
        ++m_generation;
    }
    if (silent) {
        keyboard.start(m_parentWindow);
        return;
    }
    if (announce && !m_announcing) {
        m_announcing = true;
        // The local bool announce hides the method of that name, hence this->.
        spawn(this->announce(++m_generation));
    }
    emit changed();
}

QCoro::Task<> TypingConsent::announce(int generation)
{
    QPointer<TypingConsent> self(this);
    // The object may be destroyed during the wait, so everything after it goes through self.
    co_await m_deps.clock->sleep(lineFirst);
    if (!self || generation != self->m_generation || !self->m_announcing)
        co_return;
    self->m_announcing = false;
    self->m_announced = true;
    // Used up before the start: if the user declines again, failed without m_again is not wanted,
    // and the desktop is not asked in a loop.
    self->m_again = false;
    // The keyboard's new state brings update() round again.
    self->m_deps.keyboard->start(self->m_parentWindow);
    emit self->changed();
}

} // namespace Velto

#include "moc_TypingConsent.cpp"
