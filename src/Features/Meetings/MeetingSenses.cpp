#include "Features/Meetings/MeetingSenses.h"

#include "Features/Meetings/MeetingSensing.h"
#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Processes/ProcessTree.h"

namespace Velto {

SystemMeetingSenses::SystemMeetingSenses(Platform::MeetingSensors &audio,
                                         Platform::Accessibility::BrowserWindows &browsers,
                                         Platform::MicPermission &mic, Front front)
    : m_sensing(std::make_unique<MeetingSensing>(audio, Platform::Processes::ProcessTree(), browsers)),
      m_browsers(browsers), m_mic(mic), m_front(std::move(front))
{
}

SystemMeetingSenses::~SystemMeetingSenses() = default;

MeetingSenses::Running SystemMeetingSenses::runningApps()
{
    const auto front = m_front ? m_front() : std::nullopt;
    return {MeetingSensing::watchedApps(m_processes.runningApps(), front), MeetingSensing::frontIdentifier(front)};
}

MeetingSnapshot SystemMeetingSenses::snapshot(const QList<SensedApp> &apps, const std::optional<QString> &front,
                                              bool probeBrowsers, double now)
{
    return m_sensing->snapshot(apps, front, probeBrowsers, now);
}

bool SystemMeetingSenses::axTrusted()
{
    return m_browsers.trusted();
}

bool SystemMeetingSenses::micAllowed()
{
    return m_mic.status() == Platform::MicPermission::Status::authorised;
}

} // namespace Velto
