#include "Features/Onboarding/FirstNoteStep.h"

#include "Core/Async/Tasks.h"
#include "Features/Settings/Store/Settings.h"

namespace Velto {

FirstNoteStep::FirstNoteStep(Deps deps, std::function<void()> test, std::function<void()> wait, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_test(std::move(test)), m_wait(std::move(wait))
{
    connect(m_deps.permissions.get(), &Permissions::grantsChanged, this, [this] {
        if (m_micAllowed == micAllowed())
            return;
        m_micAllowed = micAllowed();
        emit micAllowedChanged();
    });
    m_deps.permissions->startWatching(m_deps.clock);
}

FirstNoteStep::~FirstNoteStep()
{
    leave();
}

void FirstNoteStep::leave()
{
    m_deps.permissions->stopWatching();
}

void FirstNoteStep::allowMic()
{
    m_deps.permissions->requestMicrophone();
}

void FirstNoteStep::test()
{
    // The button is not offered without the microphone; a stray call (a
    // keyboard press racing the poll) must not start a silent test.
    if (!micAllowed())
        return;
    go(m_test);
}

void FirstNoteStep::wait()
{
    if (m_deps.settings && !m_deps.settings->noticeCalls())
        m_deps.settings->setNoticeCalls(true);
    go(m_wait);
}

void FirstNoteStep::go(const std::function<void()> &action)
{
    if (m_deps.askNotifications)
        spawn(m_deps.askNotifications());
    // The action may end this step (the flow moves on): copy it first.
    const std::function<void()> run = action;
    if (run)
        run();
}

} // namespace Velto

#include "moc_FirstNoteStep.cpp"
