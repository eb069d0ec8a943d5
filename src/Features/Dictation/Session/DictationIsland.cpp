#include "Features/Dictation/Session/DictationIsland.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Session/SessionRecord.h"

namespace Velto {

Hooks DictationIsland::Deps::hooks() const
{
    return {VELTO_HOOK(*this, widget), VELTO_HOOK(*this, work), VELTO_HOOK(*this, typing)};
}

DictationIsland::DictationIsland(Deps deps, const SessionContext &owner, QObject *parent)
    : QObject(parent), m_deps(deps), m_owner(owner)
{
}

DictationIsland::~DictationIsland() = default;

void DictationIsland::undo()
{
    const std::shared_ptr<SessionRecord> s = m_owner.currentSession();
    if (!s || !s->typed || s->typed->isEmpty() || !s->target)
        return;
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
    const std::shared_ptr<SessionRecord> s = m_owner.currentSession();
    const std::optional<QString> asSaid = m_deps.widget->asSaid();
    if (!s || !asSaid || !s->typed || !s->target)
        return;
    const InsertMethod landedBy = s->landed.value_or(InsertMethod::paste);
    // The offer is taken once.
    m_deps.widget->takeAsSaid();
    if (!m_deps.work) {
        m_deps.widget->set(WidgetState::Error{QStringLiteral("Couldn't put your words back"), std::nullopt});
        return;
    }
    spawn(m_deps.work->putBack(*s->target, *s->typed, *asSaid, s, landedBy));
}

void DictationIsland::copy(const QString &text)
{
    if (m_deps.typing)
        m_deps.typing->copyOnly(text);
    m_deps.widget->set(WidgetState::Error{QStringLiteral("Copied"), std::nullopt});
}

} // namespace Velto
