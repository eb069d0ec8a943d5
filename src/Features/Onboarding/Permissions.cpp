#include "Features/Onboarding/Permissions.h"

#include "Core/Async/Tasks.h"
#include "Platform/Audio/MicPermission.h"

namespace Velto {

Permissions::Permissions(Platform::MicPermission *mic, QObject *parent) : QObject(parent), m_mic(mic) {}

void Permissions::requestMicrophone()
{
    if (m_mic && m_mic->status() == Platform::MicPermission::Status::notDetermined) {
        spawn([](Platform::MicPermission *mic) -> QCoro::Task<> { co_await mic->request(); }(m_mic));
        return;
    }
    openSettings(QStringLiteral("Privacy_Microphone"));
}

void Permissions::openSettings(const QString &pane) { emit settingsRequested(pane); }

} // namespace Velto
