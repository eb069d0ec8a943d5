#include "Features/Dictation/Session/ShortcutPresses.h"

#include "Auth/SessionStore.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Session/DictationArming.h"
#include "Features/Shell/Navigation.h"

#include <QtCore/QTimer>

#include <memory>
#include <utility>

namespace Velto {

ShortcutPresses::ShortcutPresses(SessionStore &session, DictationArming *arming, Navigation &navigation,
                                 DictationLog &log, QObject *parent)
    : QObject(parent), m_session(session), m_arming(arming), m_navigation(navigation), m_log(log)
{
}

bool ShortcutPresses::toggle()
{
    return m_arming && m_arming->toggle();
}

bool ShortcutPresses::press()
{
    if (toggle())
        return true;
    m_navigation.bringMainForward();
    return false;
}

bool ShortcutPresses::settle()
{
    if (toggle())
        return true;
    const SessionStore::State state = m_session.state();
    if (state != SessionStore::State::SignedOut && state != SessionStore::State::WaitingForBrowser)
        return false;
    m_navigation.bringMainForward();
    return true;
}

void ShortcutPresses::pressOnceReady(std::chrono::milliseconds patience)
{
    if (settle())
        return;
    // One object per waiting press: its connections and its timer go with it.
    auto *waiting = new QObject(this);
    auto done = std::make_shared<bool>(false);
    const auto again = [this, waiting, done] {
        if (*done || !settle())
            return;
        *done = true;
        waiting->deleteLater();
    };
    // Queued: the key is armed only once arming has finished.
    connect(&m_session, &SessionStore::stateChanged, waiting, again, Qt::QueuedConnection);
    if (m_arming)
        connect(m_arming, &DictationArming::armedChanged, waiting, again, Qt::QueuedConnection);
    // A dictation long after the press would start unasked.
    QTimer::singleShot(patience, waiting, [this, waiting, done] {
        if (std::exchange(*done, true))
            return;
        m_log.append(QStringLiteral("shortcut: the press that started Velto came before dictation was ready"));
        // The window was kept down for the dictation; without it the
        // launch would leave nothing on screen.
        m_navigation.bringMainForward();
        waiting->deleteLater();
    });
}

} // namespace Velto

#include "moc_ShortcutPresses.cpp"
