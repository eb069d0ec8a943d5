#include "Features/Dictation/Session/DictationController.h"

#include "Features/Dictation/Foundation/DictationFiles.h"

namespace Velto {

DictationController::DictationController(Settings *settings, AskStore *ask, SessionStore *session, QObject *parent)
    : QObject(parent), m_settings(settings), m_ask(ask), m_session(session), m_widget(new DictationWidget(this))
{
}

void DictationController::start()
{
    if (m_armed)
        return;
    DictationFiles::ensureRoot();
    setArmed(true);
}

void DictationController::stop() { setArmed(false); }

void DictationController::setArmed(bool armed)
{
    if (m_armed == armed)
        return;
    m_armed = armed;
    emit armedChanged();
}

} // namespace Velto
