#include "Features/Dictation/Session/DictationController.h"

namespace Velto {

DictationController::DictationController(DictationFiles files, Settings *settings, AskStore *ask,
                                         SessionStore *session, QObject *parent)
    : QObject(parent), m_files(std::move(files)), m_settings(settings), m_ask(ask), m_session(session),
      m_widget(new DictationWidget(this))
{
}

void DictationController::start()
{
    if (m_armed)
        return;
    m_files.ensureRoot();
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
