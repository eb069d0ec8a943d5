#include "Features/Capture/CaptureStore.h"

#include "Features/Capture/HandleController.h"
#include "Features/Settings/Store/Settings.h"

namespace Velto {

QString CaptureStore::unavailableMessage()
{
    return QStringLiteral("Velto can't record on this computer yet.");
}

CaptureStore::CaptureStore(Settings *settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_handle(new HandleController(this))
{
}

CaptureStore::~CaptureStore() = default;

QCoro::Task<> CaptureStore::recoverAtLaunch() { co_return; }

QCoro::Task<> CaptureStore::start(QString title, std::optional<MeetingPlatform> platform,
                                  std::optional<QString> appBundleID)
{
    Q_UNUSED(title);
    Q_UNUSED(platform);
    Q_UNUSED(appBundleID);
    if (m_state != State::idle)
        co_return;
    setError(QString()); // a start that begins forgets the last failure
    setError(unavailableMessage());
}

QCoro::Task<> CaptureStore::stop(StopReason reason)
{
    Q_UNUSED(reason);
    if (m_state != State::recording && m_state != State::paused)
        co_return;
    // Only reachable with an engine; without one there is nothing to save.
    m_handle->hide();
    setState(State::idle);
    setElapsedSeconds(0);
}

void CaptureStore::togglePause()
{
    if (m_state == State::recording)
        setState(State::paused);
    else if (m_state == State::paused)
        setState(State::recording);
}

void CaptureStore::stopForQuit()
{
    if (m_state != State::recording && m_state != State::paused)
        return;
    m_handle->hide();
    setState(State::idle);
}

void CaptureStore::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void CaptureStore::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void CaptureStore::setElapsedSeconds(int seconds)
{
    if (m_elapsedSeconds == seconds)
        return;
    m_elapsedSeconds = seconds;
    emit elapsedSecondsChanged();
}

QString rawValue(CaptureStore::StopReason reason)
{
    switch (reason) {
    case CaptureStore::StopReason::you: return QStringLiteral("you");
    case CaptureStore::StopReason::silence: return QStringLiteral("silence");
    case CaptureStore::StopReason::cap: return QStringLiteral("cap");
    case CaptureStore::StopReason::quit: return QStringLiteral("quit");
    case CaptureStore::StopReason::sleep: return QStringLiteral("sleep");
    case CaptureStore::StopReason::input: return QStringLiteral("input");
    case CaptureStore::StopReason::callEnded: return QStringLiteral("callEnded");
    }
    return QStringLiteral("you");
}

} // namespace Velto
