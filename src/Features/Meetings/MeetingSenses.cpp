/*
 * Gathers what the platform can tell about running apps, the front window and browser windows, and
 * hands it to MeetingSensing, which builds the snapshot. A tick first takes the app list and front
 * identifier from runningApps, then passes both back in to one of the snapshot calls. The name and
 * directory caches are filled inside runningApps without a lock, so that method belongs on one
 * thread.
 */
#include "Features/Meetings/MeetingSenses.h"

#include "Features/Meetings/MeetingSensing.h"
#include "Platform/Accessibility/BrowserWindows.h"
#include "Platform/Accessibility/WindowTexts.h"
#include "Platform/Apps/AppIcons.h"
#include "Platform/Apps/DesktopEntries.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Processes/ProcessTree.h"

#include <algorithm>

namespace Velto {

// Both callbacks may be empty: runningApps tests each before calling it and then goes without a
// front window or without titles.
SystemMeetingSenses::SystemMeetingSenses(Platform::MeetingSensors &audio,
                                         Platform::Accessibility::BrowserWindows &browsers,
                                         Platform::MicPermission &mic, Front front, Windows windows)
    : m_sensing(std::make_unique<MeetingSensing>(audio, Platform::Processes::ProcessTree(), browsers)),
      m_browsers(browsers), m_mic(mic), m_front(std::move(front)), m_windows(std::move(windows))
{
}

// Defined here, where MeetingSensing is a complete type, as its unique_ptr needs in order to
// delete it.
SystemMeetingSenses::~SystemMeetingSenses() = default;

MeetingSenses::Running SystemMeetingSenses::runningApps()
{
    // Read once and used for both the app list and the returned identifier, so the two can't
    // disagree within a tick.
    const auto front = m_front ? m_front() : std::nullopt;
    // A browser is called what its desktop entry calls it (Chromium, not the
    // catalog's Chrome), found by its command once.
    const auto ownName = [this](const Platform::Processes::RunningApp &app) {
        // An empty name is a cached answer too: a command without a desktop entry is not searched
        // for again, and an entry added later goes unnoticed.
        if (const auto it = m_ownNames.constFind(app.name); it != m_ownNames.cend())
            return *it;
        if (m_dataDirs.isEmpty())
            m_dataDirs = Platform::Apps::DesktopEntryIcons::defaultDataDirs();
        // Built only on a cache miss, which keeps the desktop entry lookup out of the regular
        // ticks.
        const auto entry = Platform::Apps::DesktopEntries(m_dataDirs).forWindow({}, {}, {}, app.name);
        const QString name = entry ? entry->name : QString();
        m_ownNames.insert(app.name, name);
        return name;
    };
    QList<SensedApp> apps = MeetingSensing::watchedApps(m_processes.runningApps(), front, ownName);
    // Windows are listed only while a browser runs: their titles serve
    // nothing else here.
    const bool browser =
        std::any_of(apps.cbegin(), apps.cend(), [](const SensedApp &a) { return MeetingCatalog::isBrowser(a.appId); });
    if (browser && m_windows)
        MeetingSensing::addTitles(apps, m_windows());
    return {apps, MeetingSensing::frontIdentifier(front)};
}

MeetingSnapshot SystemMeetingSenses::snapshot(const QList<SensedApp> &apps, const std::optional<QString> &front,
                                              bool probeBrowsers, double now)
{
    return m_sensing->snapshot(apps, front, probeBrowsers, now);
}

std::optional<MeetingSnapshot> SystemMeetingSenses::snapshotAtHand(const QList<SensedApp> &apps,
                                                                   const std::optional<QString> &front,
                                                                   bool probeBrowsers, double now)
{
    return m_sensing->snapshotAtHand(apps, front, probeBrowsers, now);
}

bool SystemMeetingSenses::accessibilityOn()
{
    return m_browsers.accessibilityOn();
}

// Any status other than authorised counts as not allowed, one that is still undecided included.
bool SystemMeetingSenses::micAllowed()
{
    return m_mic.status() == Platform::MicPermission::Status::authorised;
}

} // namespace Velto
