// The island's buttons on the controller's side: stop hands-free and
// dismiss end the session here; undo, "Use my words" and copy are the
// island stage's, the letters the receipts stage's. Each checks what it
// needs and changes the controller's state at once (a key press that
// follows sees it).

#include "Features/Dictation/Session/DictationController.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"

#include <QtCore/QMetaEnum>

namespace Velto {

namespace {

QString phaseName(DictationController::Phase phase)
{
    return QString::fromLatin1(QMetaEnum::fromType<DictationController::Phase>().valueToKey(int(phase)));
}

bool liveHud(const WidgetState &s)
{
    return s.is<WidgetState::Armed>() || s.is<WidgetState::Listening>() || s.is<WidgetState::Finishing>()
        || s.is<WidgetState::Drafted>() || s.is<WidgetState::Correcting>();
}

} // namespace

void DictationController::bindIslandActions()
{
    QPointer<DictationController> me(this);
    const auto bind = [me](void (DictationController::*action)()) {
        return [me, action] {
            if (me)
                (me.data()->*action)();
        };
    };
    m_widget->onUndo = bind(&DictationController::undo);
    m_widget->onUseMyWords = bind(&DictationController::useMyWords);
    m_widget->onSwitchLetters = bind(&DictationController::switchLetters);
    m_widget->onStopHandsFree = bind(&DictationController::stopHandsFree);
    m_widget->onCopy = bind(&DictationController::copyLastResult);
    m_widget->onCancel = bind(&DictationController::cancelFromIsland);
}

void DictationController::restMachine()
{
    m_arming->rest();
}

void DictationController::stopHandsFree()
{
    const SessionPtr s = m_session;
    if (!s || !s->locked || m_phase != Phase::listening)
        return;
    restMachine();
    finish();
}

void DictationController::copyLastResult()
{
    if (!m_lastResult || m_lastResult->text.isEmpty())
        return;
    m_island->copy(m_lastResult->text);
}

void DictationController::cancelFromIsland()
{
    restMachine();
    const SessionPtr s = m_session;
    const bool live = s && !s->concluded;
    if (live && (m_phase == Phase::armed || m_phase == Phase::listening)) {
        cancelSession();
        return;
    }
    if (live) {
        // Key up: the words are being finished, corrected or typed.
        log().append(QStringLiteral("session %1 dismissed from the island in %2").arg(s->clientKey, phaseName(m_phase)));
        m_listening->stopTrail();
        teardown(s, false);
        conclude(s, true);
    } else if (liveHud(m_widget->state())) {
        // The HUD outlived its session.
        log().append(QStringLiteral("island dismissed with no live session (%1)").arg(phaseName(m_phase)));
        m_listening->stopTrail();
        if (DictationMic *mic = m_deps.microphone) {
            mic->close();
            mic->idle();
        }
        if (m_phase != Phase::idle)
            setPhase(Phase::idle);
    }
    m_widget->set(WidgetState::Cancelled{});
}

} // namespace Velto
