/*
 * Carries out the voice commands that follow an insert, in the order given, on the target the
 * caller passes. An action whose conditions are not met is skipped and the next one still gets its
 * turn.
 */
#include "Features/Dictation/Session/DictationAfterInsert.h"

#include "Features/Dictation/Foundation/AppClass.h"
#include "Features/Dictation/Session/SessionRecord.h"

#include <QtCore/QPointer>

namespace Velto {

Hooks DictationAfterInsert::Deps::hooks() const
{
    return {VELTO_HOOK(*this, keys), VELTO_HOOK(*this, typing)};
}

DictationAfterInsert::DictationAfterInsert(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

DictationAfterInsert::~DictationAfterInsert() = default;

QCoro::Task<> DictationAfterInsert::run(SessionPtr s, FocusTarget target, QList<VoiceCommandAction> actions)
{
    if (!s->mode.rules.commands || AppClass::blocksActions(target.appClass, target.app.appId))
        co_return;
    // This object can be destroyed while a key press is awaited; the guard is tested before
    // members are used again.
    QPointer<DictationAfterInsert> self(this);
    for (const VoiceCommandAction action : actions) {
        if (!self)
            co_return;
        if (action == VoiceCommandAction::send) {
            if (!target.secure && m_deps.typing)
                co_await m_deps.typing->pressReturn(target);
        } else if (action == VoiceCommandAction::selectAll) {
            FrontWindowKeys *keys = m_deps.keys;
            if (!keys || !keys->canPostKeys())
                continue;
            const std::optional<qint64> front = co_await keys->frontmostPid();
            // postSelectAll takes no target, so the keys are posted only while the target's
            // process is still in front; after an app switch they could select text elsewhere.
            if (!self || !front || *front != target.app.pid)
                continue;
            co_await keys->postSelectAll(CancelToken());
        }
    }
}

} // namespace Velto

#include "moc_DictationAfterInsert.cpp"
