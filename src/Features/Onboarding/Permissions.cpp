#include "Features/Onboarding/Permissions.h"

#include "Core/Async/Tasks.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Keys/SessionKind.h"

namespace Velto {

namespace {

bool openDesktopPanel(Permissions::Panel panel)
{
    using Platform::Keys::SettingsPanel;
    return Platform::Keys::openDesktopSettings(panel == Permissions::Panel::microphone ? SettingsPanel::microphone
                                                                                        : SettingsPanel::accessibility);
}

} // namespace

Permissions::Permissions(Platform::MicPermission *mic, Opener opener, QObject *parent)
    : QObject(parent), m_mic(mic), m_opener(opener ? std::move(opener) : Opener(openDesktopPanel))
{
}

void Permissions::requestMicrophone()
{
    if (m_mic && m_mic->status() == Platform::MicPermission::Status::notDetermined) {
        spawn([](Platform::MicPermission *mic) -> QCoro::Task<> { co_await mic->request(); }(m_mic));
        return;
    }
    openSettings(QStringLiteral("Privacy_Microphone"));
}

bool Permissions::openSettings(const QString &pane)
{
    if (pane == QLatin1String("Privacy_Microphone")) {
        if (m_opener(Panel::microphone)) {
            setHelp({});
            return true;
        }
        setHelp(QStringLiteral("Open your desktop's Settings and allow the microphone under Privacy, "
                               "then check that it isn't muted in the sound settings."));
        return false;
    }
    if (pane == QLatin1String("Privacy_Accessibility")) {
        if (m_opener(Panel::accessibility)) {
            setHelp({});
            return true;
        }
        setHelp(QStringLiteral("Open your desktop's Settings and turn on an accessibility feature, such as the "
                               "screen reader, so Velto can read other applications."));
        return false;
    }
    setHelp(QStringLiteral("Open your desktop's Settings to allow this."));
    return false;
}

void Permissions::refresh()
{
    const auto read = [](const std::function<bool()> &check) { return check ? check() : false; };
    m_microphone = m_mic && m_mic->status() == Platform::MicPermission::Status::authorised;
    m_accessibility = read(m_checks.accessibility);
    m_postEvents = read(m_checks.postEvents);
    m_screenRecording = read(m_checks.screenRecording);
    m_systemAudio = read(m_checks.systemAudio);
}

QList<std::pair<QString, bool>> Permissions::asDictionary() const
{
    return {{QStringLiteral("microphone"), m_microphone},
            {QStringLiteral("accessibility"), m_accessibility},
            {QStringLiteral("postEvents"), m_postEvents},
            {QStringLiteral("screenRecording"), m_screenRecording}};
}

void Permissions::setHelp(const QString &help)
{
    if (m_help == help)
        return;
    m_help = help;
    emit helpChanged();
}

} // namespace Velto
