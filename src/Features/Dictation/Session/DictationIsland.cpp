/*
 * Carries out presses on the HUD's buttons: each callback set on the widget leads to one method
 * here. A method fetches what it needs afresh on each press, from the session view, the owner or
 * the widget, and leaves quietly when it is missing. Changes to typed text then go to the
 * take-back work, and the end of a session goes to the owner. Short messages about the outcome are
 * set on the widget directly.
 */
#include "Features/Dictation/Session/DictationIsland.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Session/DictationArming.h"
#include "Features/Dictation/Session/DictationReceipts.h"
#include "Features/Dictation/Session/SessionRecord.h"

#include <QtCore/QPointer>

namespace Velto {

// Work, typing and receipts may be null and are tested where they are used; widget is used
// untested, from the constructor on.
Hooks DictationIsland::Deps::hooks() const
{
    return {VELTO_HOOK(*this, widget), VELTO_HOOK(*this, work), VELTO_HOOK(*this, typing), VELTO_HOOK(*this, receipts)};
}

DictationIsland::DictationIsland(Deps deps, const SessionView &view, DictationArming &gesture, IslandOwner &owner,
                                 DictationLog &log, QObject *parent)
    : QObject(parent), m_deps(deps), m_view(view), m_gesture(gesture), m_owner(owner), m_log(log)
{
    // Comes after the references are set, and replaces whatever the widget's six callbacks held
    // before.
    bind();
}

DictationIsland::~DictationIsland() = default;

void DictationIsland::bind()
{
    // Each callback holds the stage weakly: the HUD may outlive it.
    QPointer<DictationIsland> me(this);
    // Each closure copies the weak pointer and the action, and tests the pointer at the press
    // itself, so a press after the stage is destroyed does nothing.
    const auto bound = [me](void (DictationIsland::*action)()) {
        return [me, action] {
            if (me)
                (me.data()->*action)();
        };
    };
    DictationWidget *widget = m_deps.widget;
    widget->onUndo = bound(&DictationIsland::undo);
    widget->onUseMyWords = bound(&DictationIsland::useMyWords);
    widget->onSwitchLetters = bound(&DictationIsland::switchLetters);
    widget->onStopHandsFree = bound(&DictationIsland::stopHandsFree);
    widget->onCopy = bound(&DictationIsland::copyLastResult);
    widget->onCancel = bound(&DictationIsland::cancelFromIsland);
}

void DictationIsland::undo()
{
    const std::shared_ptr<SessionRecord> s = m_view.currentSession();
    if (!s || !s->typed || s->typed->isEmpty() || !s->target)
        return;
    // A landing with no method noted is treated as a paste.
    const InsertMethod landedBy = s->landed.value_or(InsertMethod::paste);
    if (!m_deps.work) {
        m_deps.widget->set(WidgetState::Error{QStringLiteral("Undo isn't available for this text"), std::nullopt});
        return;
    }
    // Not among the session's tasks: a concluded session may still be undone.
    spawn(m_deps.work->undoTyped(*s->typed, *s->target, landedBy, s));
}

void DictationIsland::useMyWords()
{
    const std::shared_ptr<SessionRecord> s = m_view.currentSession();
    const std::optional<QString> asSaid = m_deps.widget->asSaid();
    if (!s || !asSaid || !s->typed || !s->target)
        return;
    const InsertMethod landedBy = s->landed.value_or(InsertMethod::paste);
    // The offer is taken once.
    m_deps.widget->takeAsSaid();
    // The offer is gone by now, so without the work a press ends in this message and a second
    // press finds nothing to put back.
    if (!m_deps.work) {
        m_deps.widget->set(WidgetState::Error{QStringLiteral("Couldn't put your words back"), std::nullopt});
        return;
    }
    spawn(m_deps.work->putBack(*s->target, *s->typed, *asSaid, s, landedBy));
}

void DictationIsland::switchLetters()
{
    if (m_deps.receipts)
        m_deps.receipts->switchLetters();
}

void DictationIsland::stopHandsFree()
{
    const std::shared_ptr<SessionRecord> s = m_view.currentSession();
    if (!s || !s->locked || !m_view.sessionListening())
        return;
    m_gesture.rest();
    m_owner.finishListening();
}

void DictationIsland::copyLastResult()
{
    // Asks for no live session, so the words can be copied after theirs has ended.
    const std::optional<QString> words = m_owner.lastWords();
    if (!words || words->isEmpty())
        return;
    copy(*words);
}

void DictationIsland::cancelFromIsland()
{
    m_gesture.rest();
    const std::shared_ptr<SessionRecord> s = m_view.currentSession();
    // The view may still return a concluded session, which undo relies on; here it counts as not
    // live.
    const bool live = s && !s->concluded;
    // Returns before the Cancelled state below, so what the HUD shows after this is up to the
    // owner.
    if (live && m_owner.keyDown()) {
        m_owner.cancelKeyDown();
        return;
    }
    if (live) {
        // Key up: the words are being finished, corrected or typed.
        m_log.append(
            QStringLiteral("session %1 dismissed from the island in %2").arg(s->clientKey, m_owner.phaseName()));
        // Dropped only after the log line, which has to name the phase as it was at the press.
        m_owner.dropSession(s);
    } else if (m_deps.widget->state().showsSession()) {
        // The HUD outlived its session.
        m_log.append(QStringLiteral("island dismissed with no live session (%1)").arg(m_owner.phaseName()));
        m_owner.dropToIdle();
    }
    // Also reached when there was nothing to end, so a dismiss clears a leftover message too.
    m_deps.widget->set(WidgetState::Cancelled{});
}

void DictationIsland::copy(const QString &text)
{
    if (m_deps.typing)
        m_deps.typing->copyOnly(text);
    // Sent as an Error state like the other short messages here; no failure is meant.
    m_deps.widget->set(WidgetState::Error{QStringLiteral("Copied"), std::nullopt});
}

} // namespace Velto

#include "moc_DictationIsland.cpp"
